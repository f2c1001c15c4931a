// Opening the run's encoders and decoders. Each stays open until the run closes it or the job's
// files are released; their sessions free codecs before the containers they belong to, so a run
// that fails midway keeps no list of what it opened.
#include <algorithm>
#include <new>
#include <thread>

#include "base/text.h"
#include "job/recorded_options.h"
#include "pipeline/run_setup.h"
#include "quorbel/exceptions.h"

namespace quorbel {

namespace {

constexpr int kAudioFifoBytes = 1024;

// Whole encoder frames are cut from this FIFO, made for the format, rate and channels the opened
// encoder takes (so a channel count the encoder refused never sizes it).
void MakeAudioFifo(TOutputStreamState& ost) {
  const AVCodecContext* enc = ost.Encoder();
  const int channels = std::max(enc->ch_layout.nb_channels, 1);
  const int bytes = std::max(av_get_bytes_per_sample(enc->sample_fmt), 1);
  ost.AudioFifo.reset(
      av_audio_fifo_alloc(enc->sample_fmt, channels, std::max(kAudioFifoBytes / (bytes * channels), 1)));
  if (!ost.AudioFifo) throw FFMpegException("av_fifo_init fail");
}

// CodecThreads 0 leaves the count to the engine. A codec whose own library runs its threads
// (libx264) keeps that library's choice; libavcodec's frame and slice threads get one per core:
// the run's stages already work beside them, and libavcodec's own choice (one more than the
// cores) measured slower.
int ThreadsFor(const TCustomFFmpeg& job, const AVCodec* codec) {
  if (job.CodecThreads > 0) return job.CodecThreads;
  if ((codec->capabilities & AV_CODEC_CAP_OTHER_THREADS) != 0) return 0;
  return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace

void OpenEncoders(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  for (const auto& ost : tables.OutputStreams) {
    if (!ost->EncodingNeeded) continue;
    media::Encoder& encoder = *ost->Output->encoder;
    if (encoder.Codec() == nullptr) {
      throw FFMpegException(
          StrPrintf("Unsupported codec for output stream #%d.%d", ost->FileIndex, ost->StreamIndex));
    }
    AVDictionary* options = CopyOptions(ost->Output->encoderOptions.get()).release();
    const int opened = encoder.Open(ThreadsFor(job, encoder.Codec()), &options);
    const DictionaryPtr unused(options);
    if (opened < 0) {
      throw FFMpegException(StrPrintf(
          "Error while opening codec for output stream #%d.%d - maybe incorrect parameters such as bit_rate, "
          "rate, width or height",
          ost->FileIndex, ost->StreamIndex));
    }
    LogUnusedOptions(job, unused.get(),
                     StrPrintf("the encoder of output stream #%d.%d", ost->FileIndex, ost->StreamIndex));
    if (encoder.DescribeStream(*ost->Stream) < 0) throw std::bad_alloc();
    run.state.HeaderBytes += encoder.Context()->extradata_size;
    if (encoder.Context()->codec_type == AVMEDIA_TYPE_AUDIO) MakeAudioFifo(*ost);
  }
}

void OpenDecoders(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  for (const auto& ist : tables.InputStreams) {
    if (!ist->DecodingNeeded) continue;
    media::Decoder& decoder = *ist->Input->decoder;
    if (decoder.Codec() == nullptr) {
      throw FFMpegException(StrPrintf("Unsupported codec (id=%d) for input stream #%d.%d",
                                      static_cast<int>(decoder.Context()->codec_id), ist->FileIndex,
                                      ist->StreamIndex));
    }
    if (decoder.Open(ThreadsFor(job, decoder.Codec())) < 0) {
      throw FFMpegException(
          StrPrintf("Error while opening codec for input stream #%d.%d", ist->FileIndex, ist->StreamIndex));
    }
  }
}

}  // namespace quorbel
