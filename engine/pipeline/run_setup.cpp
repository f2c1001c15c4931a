/*
 * Builds a run's stream tables, binds each output stream to an input, opens the codecs and then
 * starts the outputs. Input states are laid out flat, each file's streams starting at its
 * FirstStream. Each output takes its source either from the stream map at its own position or from
 * the first input of its media type whose Discard flag is still set; choosing a source clears that
 * flag. PrepareRun needs the input tables before the output table, because map checks and source
 * choice index them. StartOutputs then writes every header and starts the timer the progress
 * reports measure from.
 */
#include "pipeline/run_setup.h"

#include <cstring>
#include <new>

#include "base/text.h"
#include "binding/library_error_line.h"
#include "binding/output_write_error.h"
#include "job/recorded_options.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/time.h>
}

namespace quorbel {

namespace {

// The tables are the run's first allocations; running out of memory there has its own text.
template <typename Build>
void AllocateTable(Build build) {
  // Only bad_alloc is translated; any other exception from build passes through unchanged, and
  // entries pushed before the failure stay in the tables.
  try {
    build();
  } catch (const std::bad_alloc&) {
    throw FFMpegException("av_mallocz fail");
  }
}

AVMediaType InputType(const TInputStreamState& ist) {
  return ist.Stream->codecpar->codec_type;
}

AVMediaType OutputType(const TOutputStreamState& ost) {
  return ost.Encoder()->codec_type;
}

// Dumps the output file's format as an output (last argument 1) before throwing, so the failure is
// logged alongside that file's stream layout.
[[noreturn]] void FailWithOutputDescription(TranscodeRun& run, const TOutputStreamState& ost,
                                            const std::string& message) {
  TCustomFFmpeg& job = run.job;
  const OutputFile& file = job.outputFiles[static_cast<size_t>(ost.FileIndex)];
  av_dump_format(file.Context(), ost.FileIndex, file.fileName.c_str(), 1);
  throw FFMpegException(message);
}

// Rejects negative indices and streams past the file's count: for a file with 2 streams, #f.0 and
// #f.1 pass and #f.2 fails.
bool InsideFile(const RunTables& tables, int32_t file, int32_t stream) {
  return file >= 0 && static_cast<size_t>(file) < tables.InputFiles.size() && stream >= 0 &&
         stream < tables.InputFiles[static_cast<size_t>(file)].StreamCount;
}

// Expects indices already checked by InsideFile. With files of 2 and 3 streams, FirstStream is 0
// and 2, so #1.2 is flat index 4.
TInputStreamState* StreamOf(RunTables& tables, int32_t file, int32_t stream) {
  const size_t index = static_cast<size_t>(tables.InputFiles[static_cast<size_t>(file)].FirstStream + stream);
  return tables.InputStreams[index].get();
}

// With maps there must be exactly one per output stream, because ChooseSource reads
// maps[position]. Both the source and the sync stream are range-checked here, before any map is
// used. An empty map list passes.
void CheckStreamMaps(const TCustomFFmpeg& job, const RunTables& tables, size_t outputCount) {
  const std::vector<TStreamMap>& maps = job.settings.streamMaps;
  if (!maps.empty() && maps.size() != outputCount) {
    throw FFMpegException("Number of stream maps must match number of output streams");
  }
  for (const TStreamMap& map : maps) {
    if (!InsideFile(tables, map.file, map.stream)) {
      throw FFMpegException(StrPrintf("Could not find input stream #%d.%d", map.file, map.stream));
    }
    if (!InsideFile(tables, map.syncFile, map.syncStream)) {
      throw FFMpegException(StrPrintf("Could not find sync stream #%d.%d", map.syncFile, map.syncStream));
    }
  }
}

// The first unclaimed stream of the wanted kind in the program of the given id, searching the
// files in order.
int32_t SourceInProgram(const TCustomFFmpeg& job, const RunTables& tables, int32_t programId,
                        AVMediaType type) {
  for (size_t f = 0; f < job.inputFiles.size(); ++f) {
    const AVFormatContext* context = job.inputFiles[f].Context();
    const TInputFileState& file = tables.InputFiles[f];
    for (unsigned p = 0; p < context->nb_programs; ++p) {
      const AVProgram* program = context->programs[p];
      if (program->id != programId) continue;
      for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
        const int32_t stream = static_cast<int32_t>(program->stream_index[i]);
        // A program may list a stream index beyond the file's count; it is skipped so the flat
        // index stays inside this file.
        if (stream >= file.StreamCount) continue;
        const int32_t index = file.FirstStream + stream;
        const TInputStreamState& candidate = *tables.InputStreams[static_cast<size_t>(index)];
        // Unlike FirstFreeOrLastOfType there is no fallback: when every matching stream is
        // claimed, the result is -1 and ChooseSource fails.
        if (candidate.Discard && InputType(candidate) == type) return index;
      }
    }
  }
  return -1;
}

// The first unclaimed stream of the wanted kind; when all are claimed, the last of that kind.
int32_t FirstFreeOrLastOfType(const RunTables& tables, AVMediaType type) {
  int32_t last = -1;
  for (size_t i = 0; i < tables.InputStreams.size(); ++i) {
    const TInputStreamState& candidate = *tables.InputStreams[i];
    if (InputType(candidate) != type) continue;
    // With audio inputs 0, 1 and 2, where 0 and 1 are claimed, 2 is returned. Once all are
    // claimed, 2 is returned again, so one input then feeds several outputs. With no input of the
    // type the result is -1.
    if (candidate.Discard) return static_cast<int32_t>(i);
    last = static_cast<int32_t>(i);
  }
  return last;
}

// position is the output's index in the output table, matching maps[position]. A map may name a
// sync stream other than the source; without maps the source is its own sync stream.
void ChooseSource(TranscodeRun& run, TOutputStreamState& ost, size_t position) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  const std::vector<TStreamMap>& maps = job.settings.streamMaps;
  const AVMediaType type = OutputType(ost);
  if (!maps.empty()) {
    const TStreamMap& map = maps[position];
    TInputStreamState* source = StreamOf(tables, map.file, map.stream);
    // The mapped source's media type must equal the output encoder's type.
    if (InputType(*source) != type) {
      FailWithOutputDescription(run, ost,
                                StrPrintf("Codec type mismatch for mapping #%d.%d -> #%d.%d", map.file,
                                          map.stream, ost.FileIndex, ost.StreamIndex));
    }
    ost.SourceIndex = tables.InputFiles[static_cast<size_t>(map.file)].FirstStream + map.stream;
    ost.SyncStream = StreamOf(tables, map.syncFile, map.syncStream);
  } else {
    const int32_t programId = job.settings.programId;
    ost.SourceIndex =
        programId != 0 ? SourceInProgram(job, tables, programId, type) : FirstFreeOrLastOfType(tables, type);
    if (ost.SourceIndex < 0) {
      FailWithOutputDescription(run, ost,
                                StrPrintf("Could not find input stream matching output stream #%d.%d",
                                          ost.FileIndex, ost.StreamIndex));
    }
    ost.SyncStream = tables.InputStreams[static_cast<size_t>(ost.SourceIndex)].get();
  }
  // Clearing Discard claims the source, so later automatic choices pass over it; outputs earlier
  // in the table therefore claim inputs first.
  tables.InputStreams[static_cast<size_t>(ost.SourceIndex)]->Discard = false;
}

// Nothing is logged at negative verbosity. The sync suffix appears only when a map named a sync
// stream other than the source.
void LogStreamMapping(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  if (job.Verbosity() < 0) return;
  job.Log(1, "Stream mapping:");
  for (const auto& ost : tables.OutputStreams) {
    const TInputStreamState& source = *tables.InputStreams[static_cast<size_t>(ost->SourceIndex)];
    job.Log(1, StrPrintf("  Stream #%d.%d -> #%d.%d", source.FileIndex, source.StreamIndex, ost->FileIndex,
                         ost->StreamIndex));
    if (ost->SyncStream != &source) {
      job.Log(1, StrPrintf(" [sync #%d.%d]", ost->SyncStream->FileIndex, ost->SyncStream->StreamIndex));
    }
  }
}

// Allocates once: a buffer left from an earlier call is kept, whatever EncodeBufferSize now is.
void AllocateEncodeBuffer(RunState& state) {
  if (state.EncodeBuffer) return;
  state.EncodeBuffer.reset(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(state.EncodeBufferSize))));
  if (!state.EncodeBuffer) throw FFMpegException("av_malloc fail");
}

// With NextPts unset, ProcessPacket takes the stream's first NextPts from the first packet's dts,
// or from this zero Pts.
void StartInputClocks(RunTables& tables) {
  for (auto& ist : tables.InputStreams) {
    ist->Pts = 0;
    ist->NextPts = AV_NOPTS_VALUE;
  }
}

}  // namespace

// Video uses the inverse real frame rate (25/1 gives 1/25); audio uses one sample (48000 Hz gives
// 1/48000). Otherwise it returns 0/1, and callers read a zero numerator as no known frame length.
AVRational DecoderTimeBase(const AVStream* stream) {
  const AVCodecParameters* parameters = stream->codecpar;
  if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && stream->r_frame_rate.num > 0 &&
      stream->r_frame_rate.den > 0) {
    return av_inv_q(stream->r_frame_rate);
  }
  if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->sample_rate > 0) {
    return AVRational{1, parameters->sample_rate};
  }
  return AVRational{0, 1};
}

// The first pass computes FirstStream as running totals of stream counts, before any stream state
// exists. The states keep pointers into the job's file stream vectors, so those vectors must not
// reallocate while the tables are in use.
void BuildInputTables(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  AllocateTable([&] {
    int32_t counter = 0;
    for (const InputFile& file : job.inputFiles) {
      TInputFileState state;
      state.FirstStream = counter;
      state.StreamCount = static_cast<int32_t>(file.streams.size());
      counter += state.StreamCount;
      tables.InputFiles.push_back(state);
    }
    for (size_t f = 0; f < job.inputFiles.size(); ++f) {
      InputFile& file = job.inputFiles[f];
      for (size_t s = 0; s < file.streams.size(); ++s) {
        auto ist = std::make_unique<TInputStreamState>();
        ist->FileIndex = static_cast<int32_t>(f);
        ist->StreamIndex = static_cast<int32_t>(s);
        ist->Stream = file.streams[s].stream;
        ist->Input = &file.streams[s];
        // Rate emulation measures each frame's due time from this read start, counting frames from
        // zero.
        if (ist->Input->rateEmulation) {
          ist->ReadStart = av_gettime();
          ist->EmuFrames = 0;
        }
        tables.InputStreams.push_back(std::move(ist));
      }
    }
  });
}

// Every output file must have at least one stream. The total is counted first so the maps are
// checked before any state is allocated.
void BuildOutputTable(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  size_t outputCount = 0;
  for (const OutputFile& file : job.outputFiles) {
    if (file.streams.empty()) throw FFMpegException("Output file does not contain any stream");
    outputCount += file.streams.size();
  }
  CheckStreamMaps(job, tables, outputCount);
  AllocateTable([&] {
    for (size_t f = 0; f < job.outputFiles.size(); ++f) {
      OutputFile& file = job.outputFiles[f];
      for (size_t s = 0; s < file.streams.size(); ++s) {
        auto ost = std::make_unique<TOutputStreamState>();
        ost->FileIndex = static_cast<int32_t>(f);
        ost->StreamIndex = static_cast<int32_t>(s);
        ost->Stream = file.streams[s].stream;
        ost->Output = &file.streams[s];
        tables.OutputStreams.push_back(std::move(ost));
      }
    }
  });
  // Sources are chosen in table order, file by file and stream by stream.
  for (size_t n = 0; n < tables.OutputStreams.size(); ++n) ChooseSource(run, *tables.OutputStreams[n], n);
}

// Encoders open before decoders, and input clocks reset only after both are open; the encode
// buffer is allocated before any codec opens.
void PrepareRun(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  RunTables& tables = run.tables;
  BuildInputTables(run);
  BuildOutputTable(run);
  ConfigureStreams(run);
  AllocateEncodeBuffer(run.state);
  for (size_t f = 0; f < job.outputFiles.size(); ++f) {
    const OutputFile& file = job.outputFiles[f];
    av_dump_format(file.Context(), static_cast<int>(f), file.fileName.c_str(), 1);
  }
  LogStreamMapping(run);
  OpenEncoders(run);
  OpenDecoders(run);
  StartInputClocks(tables);
  CopyMappedMetadata(run);
}

// Each file's header is written with a copy of its muxer options, and options the muxer did not
// take are logged. An SDP is logged only when there is at least one output and every output uses
// the rtp muxer.
void StartOutputs(TranscodeRun& run) {
  TCustomFFmpeg& job = run.job;
  bool allRtp = !job.outputFiles.empty();
  for (size_t f = 0; f < job.outputFiles.size(); ++f) {
    OutputFile& file = job.outputFiles[f];
    // The muxer consumes recognised entries from the copy and leaves the rest; the file's own
    // options stay unchanged.
    AVDictionary* options = CopyOptions(file.muxerOptions.get()).release();
    // Clears any pending library error line so a failure message carries only the line raised by
    // this header write.
    binding::TakeErrorLine(file.Context());
    const int written = avformat_write_header(file.Context(), &options);
    const DictionaryPtr unused(options);
    if (written < 0) {
      // ThrowOnWriteError is given the error first; if it returns, the generic header message with
      // the library's error line is thrown.
      ThrowOnWriteError(file.Context(), written);
      throw FFMpegException(binding::WithErrorLine(
          StrPrintf("Could not write header for output file #%d (incorrect codec parameters ?)",
                    static_cast<int>(f)),
          file.Context(), file.Context()->oformat->name));
    }
    LogUnusedOptions(job, unused.get(), StrPrintf("output file #%d", static_cast<int>(f)));
    allRtp = allRtp && std::strcmp(file.Context()->oformat->name, "rtp") == 0;
  }
  if (allRtp && job.HasLogCallback()) {
    std::vector<AVFormatContext*> contexts;
    for (OutputFile& file : job.outputFiles) contexts.push_back(file.Context());
    // The session description is limited to this 2048-byte buffer and trimmed before logging.
    char description[2048] = {};
    av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), description, sizeof(description));
    job.Log(1, "SDP: " + Trim(description));
  }
  // Elapsed time and fps in progress reports count from here, after every header has been written.
  run.state.TimerStart = av_gettime();
}

}  // namespace quorbel
