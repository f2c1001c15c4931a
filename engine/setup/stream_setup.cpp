/*
 * Builds one output stream of the job's last output file, encoded or copied, from the current
 * per-kind option state. Each Add*Stream function picks an encoder (the named one or the
 * container's default), makes and configures its codec context, adds the stream to the file, then
 * sets language and private encoder options. It finally resets that kind's settings so the next
 * stream starts from defaults. AddStreamToLastOutput dispatches on the media kind and then lets
 * MapToConvertedPrograms give the new stream a source map. ParseRcOverride turns rate-control
 * override text into entries that ConfigureVideoEncoder copies into the encoder.
 */
#include "setup/stream_setup.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/text.h"
#include "job/recorded_options.h"
#include "quorbel/exceptions.h"
#include "setup/codec_lookup.h"
#include "setup/encoder_limits.h"
#include "setup/program_streams.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace quorbel {

namespace {

// Quality values are quantisers scaled by the libraries' lambda factor.
constexpr float kLambdaPerQuantiser = FF_QP2LAMBDA;
// Sample aspect ratios are written with terms of at most this size.
constexpr int kMaxAspectTerm = 255;
// Quantiser matrices hold 64 entries of 16 bits; CopyMatrix copies exactly this many bytes.
constexpr size_t kMatrixBytes = 64 * sizeof(uint16_t);

// Reads an optionally signed decimal integer at text; false when there is no digit. A number
// beyond int is a syntax error: the encoder's override fields are ints.
bool ReadInteger(const char*& text, int& value) {
  // The sign is skipped only to check that a digit follows; strtol still reads from `text`, sign
  // included. For "-x" or an empty text this returns false and leaves `text` where it was.
  const char* digits = text;
  if (*digits == '-' || *digits == '+') ++digits;
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    throw FFMpegException("error parsing rc_override");
  }
  value = static_cast<int>(number);
  text = end;
  return true;
}

// An integer followed by one separator character.
int ReadBound(const char*& text) {
  int value = 0;
  // The separator may be any character: "0,100,2" gives 0, skips ',', gives 100 and skips ','. A
  // number at the very end of the text throws, because a bound always needs something after it.
  if (!ReadInteger(text, value) || *text == '\0') throw FFMpegException("error parsing rc_override");
  ++text;
  return value;
}

// For stream copy both members keep their defaults, no codec id and a null encoder.
struct EncoderChoice {
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* encoder = nullptr;
};

// The named encoder, or the format's default for the kind when no name is given (for subtitles
// too: a subtitle stream without a codec could only fail the run).
EncoderChoice ChooseEncoder(TCustomFFmpeg& job, const OutputFile& file, const std::string& name,
                            AVMediaType type) {
  EncoderChoice choice;
  if (!name.empty()) {
    CodecChoice found;
    if (!LookupCodec(job, name, type, true, found)) throw FFMpegException(job.LastErrorText);
    choice.id = found.id;
    choice.encoder = found.codec;
  } else {
    // Without a name the container and the file name choose the id; avcodec_find_encoder returns
    // null when no encoder exists for it.
    choice.id = av_guess_codec(file.Context()->oformat, nullptr, file.fileName.c_str(), nullptr, type);
    choice.encoder = avcodec_find_encoder(choice.id);
  }
  return choice;
}

std::unique_ptr<media::Encoder> NewEncoder(TCustomFFmpeg& job, const AVCodec* encoder, AVMediaType type,
                                           AVCodecID id) {
  auto made = std::make_unique<media::Encoder>(encoder, type, id);
  AVCodecContext* context = made->Context();
  job.OwnCodec(context);
  // An encoder the libraries mark experimental (the built-in Vorbis encoder) refuses to open
  // unless asked to; a caller that names it asks for it. A "strict" option still overrides this.
  if (encoder != nullptr && (encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0) {
    context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  }
  return made;
}

AVPixelFormat SupportedPixelFormat(const AVCodec* encoder, AVPixelFormat wanted) {
  // An encoder that lists no formats takes the wanted one; otherwise the wanted one if listed,
  // else the encoder's first.
  if (encoder == nullptr || encoder->pix_fmts == nullptr) return wanted;
  for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
    if (*format == wanted) return wanted;
  }
  return encoder->pix_fmts[0];
}

// Encoders take whole frames in one sample format; interleaved 16-bit where the encoder takes it.
// The run keeps the source's own format instead when the encoder takes that too.
AVSampleFormat SupportedSampleFormat(const AVCodec* encoder) {
  // A null encoder (stream copy or none found) also gets 16-bit interleaved.
  if (encoder == nullptr || encoder->sample_fmts == nullptr) return AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* format = encoder->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
    if (*format == AV_SAMPLE_FMT_S16) return AV_SAMPLE_FMT_S16;
  }
  return encoder->sample_fmts[0];
}

uint16_t* CopyMatrix(const AvMemoryPtr<uint16_t>& matrix) {
  // The copy is allocated with av_malloc because the codec context frees its matrices itself.
  auto* copy = static_cast<uint16_t*>(av_malloc(kMatrixBytes));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, matrix.get(), kMatrixBytes);
  return copy;
}

void SetLanguage(AVStream* stream, std::string& language) {
  // An empty language leaves the stream's metadata alone. Clearing it afterwards keeps it from
  // reaching the next stream of the kind.
  if (language.empty()) return;
  // Stream languages are three-letter codes.
  av_dict_set(&stream->metadata, "language", language.substr(0, 3).c_str(), 0);
  language.clear();
}

// Gives the file a stream with `encoder` beside it; null when the container takes no more.
AVStream* AddStreamEntry(OutputFile& file, std::unique_ptr<media::Encoder> encoder, bool streamCopy) {
  // The raw pointer is taken before the encoder's ownership moves into the session.
  media::Encoder* kept = encoder.get();
  AVStream* stream = file.session.AddStream(std::move(encoder));
  if (stream == nullptr) return nullptr;
  OutputStream entry;
  entry.stream = stream;
  entry.encoder = kept;
  entry.streamCopy = streamCopy;
  file.streams.push_back(std::move(entry));
  return stream;
}

void ConfigureVideoEncoder(TCustomFFmpeg& job, AVCodecContext* context, const AVCodec* encoder,
                           std::vector<RcOverride>& overrides, float& quality) {
  OptionState& s = job.settings;
  // A frame rate with a term that is not positive falls back to kDefaultFrameRate.
  const AVRational rate = s.frameRate.num > 0 && s.frameRate.den > 0 ? s.frameRate : kDefaultFrameRate;
  ApplyRecordedOptions(job, context, s.codecTemplates[AVMEDIA_TYPE_VIDEO].get(), kVideoMask | kEncodingMask);
  // After the recorded options, whose "strict" sets the compliance the encoder's rates depend on.
  const AVRational chosenRate =
      EncoderFrameRate(encoder, context->codec_id, rate, context->strict_std_compliance);
  // The time base is the inverse of the rate: 25/1 gives 1/25.
  context->time_base = av_inv_q(chosenRate);
  context->framerate = chosenRate;

  // Padding widens the coded picture: 320 wide with padLeft and padRight of 16 gives 352.
  context->width = s.frameWidth + s.padLeft + s.padRight;
  context->height = s.frameHeight + s.padTop + s.padBottom;
  context->pix_fmt = SupportedPixelFormat(encoder, static_cast<AVPixelFormat>(s.framePixelFormat));
  FitPictureToEncoder(job, context);
  if (context->width > 0) {
    // Computed after FitPictureToEncoder, which may change the size. A 352x288 picture at 4:3
    // gives 288 × 1.333 / 352 ≈ 1.091, written as 12/11.
    context->sample_aspect_ratio =
        av_d2q(static_cast<double>(context->height) * s.frameAspectRatio / context->width, kMaxAspectTerm);
  }
  if (s.intraOnly) context->gop_size = 0;
  // The same-quality option sets the fixed-quantiser flag even when videoQScale is 0, which leaves
  // global_quality at 0.
  if (s.videoQScale != 0.0f || s.sameQuality) {
    context->flags |= AV_CODEC_FLAG_QSCALE;
    // A qscale of 3 gives 3 × FF_QP2LAMBDA (118), which is 354.
    quality = kLambdaPerQuantiser * s.videoQScale;
    context->global_quality = static_cast<int>(quality);
  }
  if (s.intraMatrix) context->intra_matrix = CopyMatrix(s.intraMatrix);
  if (s.interMatrix) context->inter_matrix = CopyMatrix(s.interMatrix);
  context->thread_count = s.threadCount;

  if (!overrides.empty()) {
    // The overrides go into av_malloc memory, since the context owns the table it points to.
    auto* table = static_cast<RcOverride*>(av_malloc_array(overrides.size(), sizeof(RcOverride)));
    if (table == nullptr) throw std::bad_alloc();
    std::memcpy(table, overrides.data(), overrides.size() * sizeof(RcOverride));
    context->rc_override = table;
    context->rc_override_count = static_cast<int>(overrides.size());
  }
  // An unset initial occupancy becomes three quarters of the buffer; the 64-bit product keeps
  // rc_buffer_size × 3 from overflowing int.
  if (context->rc_initial_buffer_occupancy == 0)
    context->rc_initial_buffer_occupancy = static_cast<int>(int64_t{context->rc_buffer_size} * 3 / 4);
  // The motion-estimation threshold ("me_threshold") has no counterpart in the current encoders.
  context->intra_dc_precision = s.intraDcPrecision - 8;
  if (s.doPsnr) context->flags |= AV_CODEC_FLAG_PSNR;
  // A pass other than 1 or 2 sets neither flag.
  if (s.pass == 1) context->flags |= AV_CODEC_FLAG_PASS1;
  if (s.pass == 2) context->flags |= AV_CODEC_FLAG_PASS2;
}

}  // namespace

std::vector<RcOverride> ParseRcOverride(const std::string& text) {
  std::vector<RcOverride> overrides;
  const char* cursor = text.c_str();
  while (true) {
    RcOverride entry{};
    // Entries are "start,end,q" separated by '/'. "0,100,2" gives qscale 2 with factor 1;
    // "200,300,-10" gives qscale 0 with quality_factor 0.1.
    entry.start_frame = ReadBound(cursor);
    entry.end_frame = ReadBound(cursor);
    int q = 0;
    if (!ReadInteger(cursor, q)) q = 0;
    if (q > 0) {
      entry.qscale = q;
      entry.quality_factor = 1.0f;
    } else {
      entry.qscale = 0;
      entry.quality_factor = -static_cast<float>(q) / 100.0f;
    }
    overrides.push_back(entry);
    // Anything between an entry's q and the next '/' is skipped; a text with no further '/' ends
    // the list.
    cursor = std::strchr(cursor, '/');
    if (cursor == nullptr) break;
    ++cursor;
  }
  return overrides;
}

void AddVideoStream(TCustomFFmpeg& job, OutputFile& file) {
  OptionState& s = job.settings;
  // For stream copy no encoder is looked up, so NewEncoder gets a null codec and AV_CODEC_ID_NONE.
  const bool copy = s.videoStreamCopy;
  std::vector<RcOverride> overrides;
  EncoderChoice choice;
  // Everything that can reject the settings is checked before the file gains a stream.
  if (!copy) {
    if (!s.rcOverrideText.empty()) overrides = ParseRcOverride(s.rcOverrideText);
    choice = ChooseEncoder(job, file, s.videoCodecName, AVMEDIA_TYPE_VIDEO);
  }
  std::unique_ptr<media::Encoder> encoder = NewEncoder(job, choice.encoder, AVMEDIA_TYPE_VIDEO, choice.id);
  AVCodecContext* context = encoder->Context();
  context->thread_count = s.threadCount;
  if (s.videoCodecTag != 0) context->codec_tag = s.videoCodecTag;
  // The template keeps the header choice for later streams (a released job has none).
  AVCodecContext* videoTemplate = s.codecTemplates[AVMEDIA_TYPE_VIDEO].get();
  // Bit 1 of videoGlobalHeader forces a global header and bit 2 asks for local headers. A value of
  // 0 follows the container's flag, so 2 gives only local headers and 3 gives both.
  if ((s.videoGlobalHeader & 1) != 0 ||
      (s.videoGlobalHeader == 0 && (file.Context()->oformat->flags & AVFMT_GLOBALHEADER) != 0)) {
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (videoTemplate != nullptr) videoTemplate->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if ((s.videoGlobalHeader & 2) != 0) {
    context->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    if (videoTemplate != nullptr) videoTemplate->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  }

  float quality = 0.0f;
  if (!copy) ConfigureVideoEncoder(job, context, choice.encoder, overrides, quality);
  AVStream* stream = AddStreamEntry(file, std::move(encoder), copy);
  if (stream == nullptr) {
    s.videoCodecName.clear();
    throw FFMpegException("Could not alloc stream");
  }
  if (!copy) stream->sample_aspect_ratio = context->sample_aspect_ratio;
  // A copied stream records a quality of 0.
  file.streams.back().quality = quality;
  if (!copy) file.streams.back().encoderOptions = PrivateOptionsFor(job, kVideoEncoders);

  // Resetting the kind's settings here keeps codec name and copy mode from carrying over to a
  // later video stream.
  s.videoDisable = false;
  s.videoCodecName.clear();
  s.videoStreamCopy = false;
}

void AddAudioStream(TCustomFFmpeg& job, OutputFile& file) {
  OptionState& s = job.settings;
  const bool copy = s.audioStreamCopy;
  EncoderChoice choice;
  if (!copy) choice = ChooseEncoder(job, file, s.audioCodecName, AVMEDIA_TYPE_AUDIO);
  std::unique_ptr<media::Encoder> encoder = NewEncoder(job, choice.encoder, AVMEDIA_TYPE_AUDIO, choice.id);
  AVCodecContext* context = encoder->Context();
  context->thread_count = s.threadCount;
  if (s.audioCodecTag != 0) context->codec_tag = s.audioCodecTag;
  // Unlike video, the audio header choice always follows the container's flag.
  if ((file.Context()->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (AVCodecContext* audioTemplate = s.codecTemplates[AVMEDIA_TYPE_AUDIO].get()) {
      audioTemplate->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
  }
  float quality = 0.0f;
  if (!copy) {
    ApplyRecordedOptions(job, context, s.codecTemplates[AVMEDIA_TYPE_AUDIO].get(),
                         kAudioMask | kEncodingMask);
    // A fixed audio quantiser is used only when audioQScale is above its unset marker.
    if (s.audioQScale > kAudioQScaleUnset) {
      context->flags |= AV_CODEC_FLAG_QSCALE;
      quality = kLambdaPerQuantiser * s.audioQScale;
      context->global_quality = static_cast<int>(quality);
    }
    // The sample format is chosen before FitAudioToEncoder adjusts the context to the encoder.
    context->sample_fmt = SupportedSampleFormat(choice.encoder);
    FitAudioToEncoder(job, context, choice.encoder);
  } else {
    // A copied stream gets the default layout for the channel count (2 channels gives stereo) and
    // a time base of one sample: 44100 Hz gives 1/44100.
    av_channel_layout_uninit(&context->ch_layout);
    av_channel_layout_default(&context->ch_layout, s.audioChannels);
    context->sample_rate = s.audioSampleRate;
    context->time_base = AVRational{1, s.audioSampleRate};
  }
  AVStream* stream = AddStreamEntry(file, std::move(encoder), copy);
  // Clearing name and language on failure keeps them from applying to the next stream of the kind.
  if (stream == nullptr) {
    s.audioCodecName.clear();
    s.audioLanguage.clear();
    throw FFMpegException("Could not alloc stream");
  }
  SetLanguage(stream, s.audioLanguage);
  file.streams.back().quality = quality;
  if (!copy) file.streams.back().encoderOptions = PrivateOptionsFor(job, kAudioEncoders);

  s.audioDisable = false;
  s.audioCodecName.clear();
  s.audioStreamCopy = false;
}

void AddSubtitleStream(TCustomFFmpeg& job, OutputFile& file) {
  OptionState& s = job.settings;
  const bool copy = s.subtitleStreamCopy;
  EncoderChoice choice;
  if (!copy) choice = ChooseEncoder(job, file, s.subtitleCodecName, AVMEDIA_TYPE_SUBTITLE);
  std::unique_ptr<media::Encoder> encoder = NewEncoder(job, choice.encoder, AVMEDIA_TYPE_SUBTITLE, choice.id);
  if (!copy) {
    ApplyRecordedOptions(job, encoder->Context(), s.codecTemplates[AVMEDIA_TYPE_SUBTITLE].get(),
                         kSubtitleMask | kEncodingMask);
  }
  AVStream* stream = AddStreamEntry(file, std::move(encoder), copy);
  if (stream == nullptr) {
    s.subtitleCodecName.clear();
    s.subtitleLanguage.clear();
    throw FFMpegException("Could not alloc stream");
  }
  SetLanguage(stream, s.subtitleLanguage);
  if (!copy) file.streams.back().encoderOptions = PrivateOptionsFor(job, kSubtitleEncoders);

  s.subtitleDisable = false;
  s.subtitleCodecName.clear();
  s.subtitleStreamCopy = false;
}

void AddStreamToLastOutput(TCustomFFmpeg& job, AVMediaType type) {
  if (job.outputFiles.empty()) throw FFMpegException("At least one output file must be specified");
  OutputFile& file = job.outputFiles.back();
  // The count before adding is the index of the new stream, which MapToConvertedPrograms takes as
  // its first new stream.
  const size_t added = file.streams.size();
  if (type == AVMEDIA_TYPE_VIDEO) {
    AddVideoStream(job, file);
  } else if (type == AVMEDIA_TYPE_AUDIO) {
    AddAudioStream(job, file);
  } else {
    // Every kind other than video and audio is added as a subtitle stream.
    AddSubtitleStream(job, file);
  }
  MapToConvertedPrograms(job, added);
}

}  // namespace quorbel
