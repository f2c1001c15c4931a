/*
 * Opens one input and feeds what it finds back into the option state. Forced decoders are looked
 * up first, so their ids reach the demuxer before the open. Programs not chosen are discarded
 * before probing. After probing, the start offset is sought, and each stream gets a decoder whose
 * size, rate, pixel format and audio values overwrite the option state. The file's duration raises
 * the job total, and the file is appended. Whether it succeeds or fails, the per-file settings are
 * then cleared.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "base/text.h"
#include "binding/error_text.h"
#include "job/recorded_options.h"
#include "quorbel/exceptions.h"
#include "setup/codec_lookup.h"
#include "setup/encoder_limits.h"
#include "setup/file_setup.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace quorbel {

namespace {

// Settings that concern one input file only.
void ClearInputFileSettings(OptionState& s) {
  // OpenInput calls this after every attempt, even one that threw, so none of these carry into the
  // next file.
  s.forcedInputFormat = nullptr;
  s.forcedOutputFormat = nullptr;
  s.videoChannel = 0;
  s.rateEmulation = false;
  s.videoCodecName.clear();
  s.audioCodecName.clear();
  s.subtitleCodecName.clear();
}

// Parameters for demuxers that cannot find them in the data (raw audio and video, capture
// devices, image sequences); demuxers that do not take one leave it unused.
DictionaryPtr DemuxerParameters(const OptionState& s) {
  AVDictionary* parameters = nullptr;
  // Set without a condition: after an earlier input, SetUpStreams has left that input's audio
  // values here.
  av_dict_set_int(&parameters, "sample_rate", s.audioSampleRate, 0);
  av_dict_set_int(&parameters, "channels", s.audioChannels, 0);
  if (s.frameRate.num > 0 && s.frameRate.den > 0) {
    av_dict_set(&parameters, "framerate", StrPrintf("%d/%d", s.frameRate.num, s.frameRate.den).c_str(), 0);
  }
  // Padding counts toward the size, e.g. 640 wide with 16 left and 16 right gives 672.
  const int width = s.frameWidth + s.padLeft + s.padRight;
  const int height = s.frameHeight + s.padTop + s.padBottom;
  if (width > 0 && height > 0)
    av_dict_set(&parameters, "video_size", StrPrintf("%dx%d", width, height).c_str(), 0);
  // A format value with no name (none set) gives null, and no pixel_format is passed.
  const char* pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(s.framePixelFormat));
  if (pixelFormat != nullptr) av_dict_set(&parameters, "pixel_format", pixelFormat, 0);
  if (s.videoChannel != 0) av_dict_set_int(&parameters, "channel", s.videoChannel, 0);
  if (!s.videoStandard.empty()) av_dict_set(&parameters, "standard", s.videoStandard.c_str(), 0);
  // Looping an input is the image-sequence demuxer's own option now.
  if (s.loopInput) av_dict_set_int(&parameters, "loop", 1, 0);
  return DictionaryPtr(parameters);
}

// The lowered extension is matched by prefix, so "clip.RMVB" counts.
bool IsRealMediaVariableBitRate(const std::string& fileName) {
  std::string extension = std::filesystem::path(fileName).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension.starts_with(".rmvb");
}

struct ForcedDecoders {
  CodecChoice video, audio, subtitle;
};

// A forced decoder is used only for its own kind; every other stream gets the decoder registered
// for its codec id, which may be null.
const AVCodec* DecoderFor(const ForcedDecoders& forced, const AVCodecParameters* parameters) {
  switch (parameters->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      if (forced.video.codec != nullptr) return forced.video.codec;
      break;
    case AVMEDIA_TYPE_AUDIO:
      if (forced.audio.codec != nullptr) return forced.audio.codec;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      if (forced.subtitle.codec != nullptr) return forced.subtitle.codec;
      break;
    default:
      break;
  }
  return avcodec_find_decoder(parameters->codec_id);
}

void SetUpVideoStream(TCustomFFmpeg& job, const std::string& fileName, AVStream* stream, InputStream& input) {
  OptionState& s = job.settings;
  AVCodecContext* decoder = input.decoder->Context();
  ApplyRecordedOptions(job, decoder, s.codecTemplates[AVMEDIA_TYPE_VIDEO].get(), kVideoMask | kDecodingMask);
  // These overwrite the option state, so whatever reads it next sees this stream's values.
  s.frameHeight = decoder->height;
  s.frameWidth = decoder->width;
  s.frameSizeNamed = false;
  // A stream without a picture size says nothing about the aspect ratio.
  if (decoder->width > 0 && decoder->height > 0) {
    // The display aspect is width times sample aspect over height. For example, 720 with 16/15
    // over 576 gives about 1.333. A sample aspect of 0 yields 0, which falls back to the plain
    // ratio, e.g. 1920/1080 gives about 1.778.
    s.frameAspectRatio =
        static_cast<float>(decoder->width * av_q2d(decoder->sample_aspect_ratio) / decoder->height);
    if (s.frameAspectRatio == 0.0f) {
      s.frameAspectRatio = static_cast<float>(decoder->width) / static_cast<float>(decoder->height);
    }
  }
  // A RealMedia variable-bit-rate file whose decoder reports no pixel format is taken as YUV420P.
  if (decoder->pix_fmt == AV_PIX_FMT_NONE && IsRealMediaVariableBitRate(fileName)) {
    decoder->pix_fmt = AV_PIX_FMT_YUV420P;
  }
  s.framePixelFormat = decoder->pix_fmt;
  // The emulated-edge flag for low resolution and the motion-vector debug flag for
  // "me_threshold" have no counterpart in the current decoders: edges are always emulated.
  s.frameRate = SourceFrameRate(stream);
  // Copied now because ClearInputFileSettings resets the job-wide flag after this file.
  input.rateEmulation = s.rateEmulation;
  // Disabling wins over a discard level, and a level of 0 leaves the stream's own discard
  // untouched.
  if (s.videoDisable) {
    stream->discard = AVDISCARD_ALL;
  } else if (s.videoDiscard != 0) {
    stream->discard = static_cast<AVDiscard>(s.videoDiscard);
  }
}

void SetUpStreams(TCustomFFmpeg& job, const std::string& fileName, const ForcedDecoders& forced,
                  InputFile& file) {
  OptionState& s = job.settings;
  // One entry is pushed per stream, in order, so file.streams[i] is stream i of the file, which
  // later per-index lookups such as program membership depend on.
  for (int i = 0; i < file.session.StreamCount(); ++i) {
    AVStream* stream = file.session.Stream(i);
    InputStream input;
    input.stream = stream;
    input.decoder = &file.session.DecoderOf(i, DecoderFor(forced, stream->codecpar));
    AVCodecContext* decoder = input.decoder->Context();
    decoder->thread_count = s.threadCount;
    job.OwnCodec(decoder);
    switch (stream->codecpar->codec_type) {
      case AVMEDIA_TYPE_AUDIO:
        ApplyRecordedOptions(job, decoder, s.codecTemplates[AVMEDIA_TYPE_AUDIO].get(),
                             kAudioMask | kDecodingMask);
        // The named flags are cleared along with the values taken from the decoder.
        s.audioChannels = decoder->ch_layout.nb_channels;
        s.audioSampleRate = decoder->sample_rate;
        s.audioChannelsNamed = false;
        s.audioSampleRateNamed = false;
        if (s.audioDisable) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_VIDEO:
        SetUpVideoStream(job, fileName, stream, input);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (s.subtitleDisable) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_UNKNOWN:
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_ATTACHMENT:
        break;
      default:
        // Thrown here and turned into LastErrorText by OpenInput.
        throw FFMpegException("invalid codec_type");
    }
    file.streams.push_back(std::move(input));
  }
}

bool LookUpForcedDecoders(TCustomFFmpeg& job, ForcedDecoders& forced) {
  const OptionState& s = job.settings;
  // The lookups stop at the first one that fails.
  return LookupCodec(job, s.videoCodecName, AVMEDIA_TYPE_VIDEO, false, forced.video) &&
         LookupCodec(job, s.audioCodecName, AVMEDIA_TYPE_AUDIO, false, forced.audio) &&
         LookupCodec(job, s.subtitleCodecName, AVMEDIA_TYPE_SUBTITLE, false, forced.subtitle);
}

bool OpenInputFile(TCustomFFmpeg& job, const std::string& fileName) {
  OptionState& s = job.settings;
  // The count is checked before anything is allocated or opened.
  if (job.inputFiles.size() >= static_cast<size_t>(kMaxFiles)) {
    job.LastErrorText = StrPrintf("Too many input files (at most %d)", kMaxFiles);
    return false;
  }
  // An image sequence used to be forced to the old image codec here; the image2 demuxer now
  // finds the codec of the pictures itself.
  FormatContextPtr prepared(avformat_alloc_context());
  // OpenInput catches this as a std::exception and reports it as text.
  if (!prepared) throw std::bad_alloc();
  DictionaryPtr parameters = DemuxerParameters(s);
  ApplyRecordedOptions(job, prepared.get(), s.formatTemplate.get(), kDecodingMask);

  ForcedDecoders forced;
  if (!LookUpForcedDecoders(job, forced)) return false;
  // The forced decoders' ids go to the demuxer too, not just to the decoders.
  prepared->video_codec_id = forced.video.id;
  prepared->audio_codec_id = forced.audio.id;
  prepared->subtitle_codec_id = forced.subtitle.id;

  InputFile file;
  file.fileName = fileName;
  // Open gets the raw list by address and may replace it; the reset takes back whatever it leaves,
  // so the list stays owned either way.
  AVDictionary* parameterList = parameters.release();
  // A read that hangs (a pipe, a network source that does not answer) gives up once the job is
  // asked to stop.
  const int opened = file.session.Open(
      fileName, s.forcedInputFormat, &parameterList, [&job] { return job.StopRequested(); },
      std::move(prepared));
  parameters.reset(parameterList);
  if (opened < 0) {
    job.LastErrorText = LibraryErrorText(fileName, opened);
    return false;
  }
  AVFormatContext* context = file.Context();

  // Discarded before probing, so FindStreamInfo reads no packets for other programs.
  if (s.programId != 0) {
    for (unsigned i = 0; i < context->nb_programs; ++i) {
      if (context->programs[i]->id != s.programId) context->programs[i]->discard = AVDISCARD_ALL;
    }
  }
  const int found = file.session.FindStreamInfo();
  // With negative verbosity a failed probe is not fatal, and the file is kept with what was found.
  if (found < 0 && job.Verbosity() >= 0) {
    job.LastErrorText = StrPrintf("%s: could not find codec parameters", fileName.c_str());
    return false;
  }

  // Example: a container starting at 1.4 s with a start of 10 s seeks to 11,400,000 µs; an unknown
  // start counts as 0.
  file.originUs = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
  const int64_t startUs = file.originUs + s.startTimeUs;
  if (s.startTimeUs != 0) {
    av_seek_frame(context, -1, startUs, AVSEEK_FLAG_BACKWARD);
    file.startPositionUs = s.startTimeUs;
    // Zeroed so that the start applies to this input only.
    s.startTimeUs = 0;
    file.openedAtPosition = true;
  }

  SetUpStreams(job, fileName, forced, file);

  if (context->duration != AV_NOPTS_VALUE) {
    // Microseconds become milliseconds capped at the int32 maximum, e.g. 5,400,000,000 µs (90 min)
    // gives 5,400,000. The total keeps the longest input.
    const int64_t durationMs =
        std::min<int64_t>(context->duration / 1000, std::numeric_limits<int32_t>::max());
    if (durationMs > job.TotalOutputDuration) job.TotalOutputDuration = static_cast<int32_t>(durationMs);
  }
  // Without copied timestamps the seek target is subtracted so output starts near zero, e.g. an
  // offset of 0 and a target of 11,400,000 gives -11,400,000.
  file.timestampOffsetUs = s.copyTimestamps ? s.inputTsOffsetUs : s.inputTsOffsetUs - startUs;
  // Taken before the push, so it is the new file's position in inputFiles.
  const int index = static_cast<int>(job.inputFiles.size());
  job.inputFiles.push_back(std::move(file));
  if (job.Verbosity() >= 0) av_dump_format(context, index, fileName.c_str(), 0);
  return true;
}

}  // namespace

// Only the lookups run; nothing is opened, and the found decoders are dropped.
bool CheckForcedDecoders(TCustomFFmpeg& job) {
  ForcedDecoders forced;
  return LookUpForcedDecoders(job, forced);
}

bool OpenInput(TCustomFFmpeg& job, const std::string& fileName) {
  bool opened = false;
  try {
    opened = OpenInputFile(job, fileName);
  } catch (const std::exception& error) {
    // The aspect fallback and the stream-kind check reject through exceptions; opening an
    // input reports every failure through LastErrorText.
    job.LastErrorText = error.what();
  }
  // Runs after any result, including a caught exception.
  ClearInputFileSettings(job.settings);
  return opened;
}

}  // namespace quorbel
