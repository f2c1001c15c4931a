/*
 * RunMainLoop repeatedly picks an input file with ChooseInput, reads one packet, aligns and
 * corrects its timestamps and passes it to ProcessPacket. The loop stops on a stop request, a
 * frame, time or size limit, an input end under "shortest", or when no input is left to read.
 * OutputPositionSeconds supplies the per-stream position that both the input choice and the time
 * limit use. FinishRun ends a completed loop in a fixed order: decoders, then encoders, subtitle
 * endings, writers, trailers, and finally file closing. AbandonRun ends a run without draining
 * anything.
 */
#include "pipeline/main_loop.h"

#include <cmath>
#include <cstdlib>

#include "base/text.h"
#include "binding/error_text.h"
#include "binding/library_error_line.h"
#include "binding/log_level.h"
#include "binding/output_write_error.h"
#include "pipeline/process_packet.h"
#include "pipeline/progress.h"
#include "pipeline/stream_alignment.h"
#include "pipeline/subtitle_output.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/time.h>
}

namespace quorbel {

namespace {

// Larger than any position.
constexpr double kNoPosition = 1e100;

// Data and every other kind of stream share the maxDataFrames limit.
int32_t MaxFrames(const OptionState& s, AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      return s.maxVideoFrames;
    case AVMEDIA_TYPE_AUDIO:
      return s.maxAudioFrames;
    case AVMEDIA_TYPE_SUBTITLE:
      return s.maxSubtitleFrames;
    default:
      return s.maxDataFrames;
  }
}

// minOutputSeconds is the lowest output position among streams whose input file has not ended; it
// stays kNoPosition when there are none.
struct InputChoice {
  int32_t file = -1;  // none: nothing left to read, or a frame limit is reached
  double minOutputSeconds = kNoPosition;
};

// The file feeding the output stream that is furthest behind (by input position with "isync").
InputChoice ChooseInput(const TCustomFFmpeg& job, const RunTables& tables) {
  const OptionState& s = job.settings;
  InputChoice choice;
  double minInput = kNoPosition;
  for (const auto& ost : tables.OutputStreams) {
    // SourceIndex indexes the run's input-stream table, and FileIndex indexes its input-file
    // table.
    const TInputStreamState& ist = *tables.InputStreams[static_cast<size_t>(ost->SourceIndex)];
    const double outputPosition = OutputPositionSeconds(*ost);
    const auto inputPosition = static_cast<double>(ist.Pts);
    // Streams whose input file has ended no longer compete for the next read.
    if (!tables.InputFiles[static_cast<size_t>(ist.FileIndex)].EofReached) {
      if (inputPosition < minInput) {
        minInput = inputPosition;
        // With "isync" the file follows the lowest input Pts; otherwise it follows the lowest
        // output position. minOutputSeconds is tracked in both modes because the time limit uses
        // it. Example: outputs at 2.0 s (file 0) and 1.5 s (file 1) choose file 1.
        if (s.inputSync) choice.file = ist.FileIndex;
      }
      if (outputPosition < choice.minOutputSeconds) {
        choice.minOutputSeconds = outputPosition;
        if (!s.inputSync) choice.file = ist.FileIndex;
      }
    }
    // Any stream reaching its frame limit stops the whole loop, even if its own input has already
    // ended.
    if (ost->FrameNumber >= MaxFrames(s, ost->Encoder()->codec_type)) {
      choice.file = -1;
      break;
    }
  }
  return choice;
}

}  // namespace

bool OutputSizeReached(const TranscodeRun& run) {
  const int64_t limit = run.job.settings.outputSizeLimit;
  // A limit of 0 means no limit, and the size must strictly exceed the limit.
  return limit != 0 && run.state.OutputBytes > limit;
}

double OutputPositionSeconds(const TOutputStreamState& ost) {
  const AVCodecContext* enc = ost.Encoder();
  // Re-encoded video is measured by the frames handed to its encoder. Example: SyncPos 50 at 1/25
  // gives 2.0 s.
  if (ost.EncodingNeeded && enc->codec_type == AVMEDIA_TYPE_VIDEO) {
    return static_cast<double>(ost.SyncPos) * av_q2d(enc->time_base);
  }
  // A stream that has written nothing yet counts as position 0.
  if (ost.EndTs == AV_NOPTS_VALUE) return 0.0;
  return static_cast<double>(ost.EndTs) * av_q2d(ost.Stream->time_base);
}

void CorrectTimestamps(TranscodeRun& run, int32_t fileIndex, TInputStreamState& ist, AVPacket& packet) {
  TCustomFFmpeg& job = run.job;
  const OptionState& s = job.settings;
  InputFile& file = job.inputFiles[static_cast<size_t>(fileIndex)];
  const AVRational timeBase = ist.Stream->time_base;
  // The file offset is kept in µs and converted to the stream's time base. Example: 1,000,000 µs
  // at 1/90000 gives 90000.
  const int64_t offset = av_rescale_q(file.timestampOffsetUs, AV_TIME_BASE_Q, timeBase);
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += offset;
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += offset;

  // Streams beyond kMaxStreams get no scale, and a scale of 0 means none is set.
  const double scale =
      ist.StreamIndex < kMaxStreams
          ? s.timestampScales[static_cast<size_t>(fileIndex)][static_cast<size_t>(ist.StreamIndex)]
          : 0.0;
  if (scale != 0.0) {
    if (packet.pts != AV_NOPTS_VALUE) packet.pts = std::llrint(static_cast<double>(packet.pts) * scale);
    if (packet.dts != AV_NOPTS_VALUE) packet.dts = std::llrint(static_cast<double>(packet.dts) * scale);
  }

  // No discontinuity check without a dts, before the stream's clock exists, or with "copyts".
  if (packet.dts == AV_NOPTS_VALUE || ist.NextPts == AV_NOPTS_VALUE || s.copyTimestamps) return;
  const int64_t packetUs = av_rescale_q(packet.dts, timeBase, AV_TIME_BASE_Q);
  const int64_t deltaUs = packetUs - ist.NextPts;
  const double thresholdUs = static_cast<double>(s.dtsDeltaThreshold) * 1000000.0;
  // Two triggers: a jump beyond the threshold in either direction, or a dts more than 1 µs behind
  // the stream's Pts. Example: threshold 10 s, NextPts 5 s, dts 20 s gives a delta of 15 s, so the
  // offset drops by 15 s and the packet moves back to 5 s.
  if (static_cast<double>(std::llabs(deltaUs)) > thresholdUs || packetUs + 1 < ist.Pts) {
    // The new offset applies to every later packet of this file, on all of its streams.
    file.timestampOffsetUs -= deltaUs;
    if (job.Verbosity() > 2) {
      job.Log(1, StrPrintf("timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(deltaUs),
                           static_cast<long long>(file.timestampOffsetUs)));
    }
    const int64_t shift = av_rescale_q(deltaUs, AV_TIME_BASE_Q, timeBase);
    // The offset was already added to this packet above, so the same correction is subtracted here
    // directly.
    packet.dts -= shift;
    if (packet.pts != AV_NOPTS_VALUE) packet.pts -= shift;
  }
}

void RunMainLoop(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  const OptionState& s = job.settings;
  const double recordingSeconds = static_cast<double>(s.recordingTimeUs) / 1000000.0;
  // One packet is reused for every read, and PacketUnref releases its contents each turn.
  const PacketPtr packetOwner = MakePacket();
  if (!packetOwner) throw std::bad_alloc();
  AVPacket* packet = packetOwner.get();
  int64_t lastReportUs = run.state.TimerStart;
  while (true) {
    job.WaitWhilePaused();
    if (job.StopRequested()) break;
    const InputChoice choice = ChooseInput(job, tables);
    if (choice.file < 0) break;
    if (choice.minOutputSeconds >= recordingSeconds) break;
    if (OutputSizeReached(run)) break;

    TInputFileState& file = tables.InputFiles[static_cast<size_t>(choice.file)];
    AVFormatContext* context = job.inputFiles[static_cast<size_t>(choice.file)].Context();
    // Any read failure, not only end of file, marks the file as ended. With "shortest", the first
    // ending stops the run; otherwise the other files keep feeding.
    if (av_read_frame(context, packet) < 0) {
      file.EofReached = true;
      if (s.shortest) break;
      continue;
    }
    const PacketUnref release(packet);
    if (s.packetDump) {
      av_pkt_dump_log2(nullptr, binding::ToAvLogLevel(2), packet, s.hexDump ? 1 : 0,
                       context->streams[packet->stream_index]);
    }
    // Packets from streams beyond those known to the file are dropped.
    if (packet->stream_index < file.StreamCount) {
      const int32_t index = file.FirstStream + packet->stream_index;
      TInputStreamState& ist = *tables.InputStreams[static_cast<size_t>(index)];
      // Every stream counts in judging the others' alignment, whether converted or not.
      AlignFarApartStart(run, choice.file, ist, *packet);
      if (!ist.Discard) {
        CorrectTimestamps(run, choice.file, ist, *packet);
        // A decoding failure is logged and the loop moves on; that turn skips the progress check.
        if (ProcessPacket(run, index, packet) < 0) {
          if (job.Verbosity() >= 0) {
            job.Log(1, StrPrintf("Error while decoding stream #%d.%d", ist.FileIndex, ist.StreamIndex));
          }
          continue;
        }
      }
    }
    const int64_t nowUs = av_gettime();
    if (nowUs - lastReportUs > job.ProgressIntervalUs) {
      lastReportUs = nowUs;
      ReportProgress(run, false);
    }
  }
}

void AbandonRun(TranscodeRun& run) {
  // The stages are aborted first, so queued work is dropped rather than run.
  run.stages.Abort();
  ReportProgress(run, false);
  run.CloseCodecs();
}

void FinishRun(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  for (size_t i = 0; i < tables.InputStreams.size(); ++i) {
    // A null packet drains each stream that decodes, in input-stream order.
    if (tables.InputStreams[i]->DecodingNeeded) ProcessPacket(run, static_cast<int32_t>(i), nullptr);
  }
  // Runs after the decoders are drained, because draining them can still feed frames to the
  // encoders.
  run.stages.FinishEncoders();
  // A subtitle's last clearing page goes at the end of the other streams, now that they have ended.
  for (const auto& ost : tables.OutputStreams) {
    if (ost->EncodingNeeded && ost->Encoder()->codec_type == AVMEDIA_TYPE_SUBTITLE)
      FinishSubtitles(run, *ost);
  }
  run.stages.FinishWriters();
  for (OutputFile& file : job.outputFiles) {
    binding::TakeErrorLine(file.Context());
    const int written = av_write_trailer(file.Context());
    // An output without its trailer is not playable: the run has failed.
    ThrowOnWriteError(file.Context(), written);
    // A failed trailer is raised with the library's error text and the format's name.
    if (written < 0) {
      throw FFMpegException(binding::WithErrorLine(LibraryErrorText("av_write_trailer()", written),
                                                   file.Context(), file.Context()->oformat->name));
    }
  }
  ReportProgress(run, true);
  for (OutputFile& file : job.outputFiles) {
    // A file that fails to close raises OutputWriteError after the final report.
    if (const int closed = file.session.CloseFile(); closed < 0)
      throw OutputWriteError(file.fileName, closed);
  }
  run.CloseCodecs();
}

}  // namespace quorbel
