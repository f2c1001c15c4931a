/*
 * Fills an output with copies of the inputs' streams. Each input is walked in order, and its
 * streams are filtered by disabled kind, by the chosen program and by what the container accepts.
 * Each stream that passes is added through the per-kind stream setup with its copy flag set, then
 * recorded as a map entry. The option check runs first and requires an empty map list, so the list
 * grows only here and its size counts the copies made.
 */
#include "setup/every_stream.h"

#include "base/text.h"
#include "media/program_times.h"
#include "quorbel/exceptions.h"
#include "setup/stream_setup.h"

namespace quorbel {

namespace {

// The program of `file` whose streams the job copies; null: every stream.
const AVProgram* CopiedProgram(const OptionState& s, const InputFile& file) {
  const AVFormatContext* context = file.Context();
  // With no program named, the converted one is chosen. A named id that no program of this file
  // carries gives null, so programid 3 on a file with programs 1 and 2 copies every stream.
  if (s.programId == 0) return media::ConvertedProgram(context);
  for (unsigned p = 0; p < context->nb_programs; ++p) {
    if (context->programs[p]->id == s.programId) return context->programs[p];
  }
  return nullptr;
}

// Why `stream` cannot be copied into `format`; empty when it can.
std::string Refusal(const AVOutputFormat* format, const AVStream* stream) {
  // Data and attachment streams are refused here, whatever the format says.
  const AVMediaType kind = stream->codecpar->codec_type;
  if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO && kind != AVMEDIA_TYPE_SUBTITLE) {
    return StrPrintf("%s cannot hold a %s stream", format->name, av_get_media_type_string(kind));
  }
  // 1 yes, 0 no, below 0 the muxer does not say: then its header decides.
  if (avformat_query_codec(format, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0) {
    return StrPrintf("%s cannot hold %s", format->name, avcodec_get_name(stream->codecpar->codec_id));
  }
  return {};
}

// True only for the three kinds that have a disable switch; any other kind passes and is left to
// Refusal.
bool KindDisabled(const OptionState& s, AVMediaType kind) {
  return (kind == AVMEDIA_TYPE_VIDEO && s.videoDisable) || (kind == AVMEDIA_TYPE_AUDIO && s.audioDisable) ||
         (kind == AVMEDIA_TYPE_SUBTITLE && s.subtitleDisable);
}

// Any kind other than video or audio takes the subtitle branch, so callers pass only the three
// kinds; AddEveryStream filters the rest out through Refusal. The copy flag is set before the add
// so the per-kind setup builds a copy, and it stays set afterwards.
void AddCopiedStream(TCustomFFmpeg& job, OutputFile& file, AVMediaType kind) {
  OptionState& s = job.settings;
  if (kind == AVMEDIA_TYPE_VIDEO) {
    s.videoStreamCopy = true;
    AddVideoStream(job, file);
  } else if (kind == AVMEDIA_TYPE_AUDIO) {
    s.audioStreamCopy = true;
    AddAudioStream(job, file);
  } else {
    s.subtitleStreamCopy = true;
    AddSubtitleStream(job, file);
  }
}

}  // namespace

void CheckEveryStreamOptions(const TCustomFFmpeg& job) {
  const OptionState& s = job.settings;
  const std::pair<const char*, const std::string*> codecs[] = {
      {"vcodec", &s.videoCodecName}, {"acodec", &s.audioCodecName}, {"scodec", &s.subtitleCodecName}};
  for (const auto& [option, name] : codecs) {
    if (!name->empty()) {
      throw FFMpegException(
          StrPrintf("allstreams copies every stream: %s=%s cannot go with it", option, name->c_str()));
    }
  }
  if (!s.streamMaps.empty()) throw FFMpegException("allstreams copies every stream: map cannot go with it");
}

void AddEveryStream(TCustomFFmpeg& job, OutputFile& file) {
  CheckEveryStreamOptions(job);
  OptionState& s = job.settings;
  const AVOutputFormat* format = file.Context()->oformat;
  for (size_t f = 0; f < job.inputFiles.size(); ++f) {
    const InputFile& input = job.inputFiles[f];
    const AVProgram* program = CopiedProgram(s, input);
    for (size_t i = 0; i < input.streams.size(); ++i) {
      const AVStream* stream = input.streams[i].stream;
      const AVMediaType kind = stream->codecpar->codec_type;
      if (KindDisabled(s, kind)) continue;
      if (program != nullptr && !media::ProgramHolds(program, static_cast<unsigned>(i))) continue;
      std::string refusal = Refusal(format, stream);
      // Only a stream the format accepts reaches this check, so a refused stream never takes a
      // slot. Since streamMaps started empty, its size is the number of streams already copied.
      if (refusal.empty() && s.streamMaps.size() >= static_cast<size_t>(kMaxStreamMaps)) {
        refusal = StrPrintf("an output takes at most %d streams", kMaxStreamMaps);
      }
      if (!refusal.empty()) {
        // Indices are input file, then stream, so the third stream of the first input reads as
        // Stream #0.2.
        job.Log(0, StrPrintf("Stream #%zu.%zu (%s) left out: %s", f, i,
                             avcodec_get_name(stream->codecpar->codec_id), refusal.c_str()));
        continue;
      }
      AddCopiedStream(job, file, kind);
      const auto fileIndex = static_cast<int32_t>(f);
      const auto streamIndex = static_cast<int32_t>(i);
      s.streamMaps.push_back(TStreamMap{fileIndex, streamIndex, fileIndex, streamIndex});
    }
  }
}

}  // namespace quorbel
