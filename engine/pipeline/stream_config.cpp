// How each output stream is fed: copied streams take their parameters from the source;
// re-encoded streams get their conversions decided (crop, pad, rescale, audio resampling) and
// their two-pass statistics files.
#include <algorithm>
#include <climits>
#include <new>

#include "base/text.h"
#include "pipeline/audio_volume.h"
#include "pipeline/run_setup.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace quorbel {

namespace {

constexpr size_t kMaxPassLogNameLength = 1023;
constexpr int kLanguageLength = 3;
// Encoded pictures never need more than this many bytes per pixel.
constexpr int64_t kEncodeBytesPerPixel = 4;

void CopyLanguageAndDisposition(const TInputStreamState& ist, TOutputStreamState& ost) {
  const AVDictionaryEntry* own = av_dict_get(ost.Stream->metadata, "language", nullptr, 0);
  const AVDictionaryEntry* source = av_dict_get(ist.Stream->metadata, "language", nullptr, 0);
  if ((own == nullptr || own->value[0] == '\0') && source != nullptr) {
    av_dict_set(&ost.Stream->metadata, "language",
                std::string(source->value).substr(0, kLanguageLength).c_str(), 0);
  }
  ost.Stream->disposition = ist.Stream->disposition;
}

// The source's codec tag, unless the output container knows the codec by a tag of its own and
// the source's tag does not name that codec there (the multiplexer then chooses).
uint32_t CopiedCodecTag(const AVOutputFormat* format, const AVCodecParameters* source) {
  if (source->codec_tag == 0 || format->codec_tag == nullptr) return source->codec_tag;
  if (av_codec_get_id(format->codec_tag, source->codec_tag) == source->codec_id) return source->codec_tag;
  unsigned int ownTag = 0;
  if (av_codec_get_tag2(format->codec_tag, source->codec_id, &ownTag) == 0) return source->codec_tag;
  return 0;
}

// A fine stream time base (below 1 ms) is replaced by a coarser codec time base: containers that
// count in frames (AVI) take it as the frame rate.
AVRational CopyTimeBase(const AVStream* source) {
  const AVRational codec = DecoderTimeBase(source);
  if (codec.num > 0 && av_cmp_q(codec, source->time_base) > 0 &&
      av_cmp_q(source->time_base, AVRational{1, 1000}) < 0) {
    return codec;
  }
  return source->time_base;
}

BsfContextPtr MakeHeaderInserter(const TOutputStreamState& ost) {
  const AVBitStreamFilter* filter = av_bsf_get_by_name("dump_extra");
  AVBSFContext* made = nullptr;
  if (filter != nullptr && av_bsf_alloc(filter, &made) >= 0) {
    BsfContextPtr inserter(made);
    inserter->time_base_in = ost.Stream->time_base;
    if (avcodec_parameters_copy(inserter->par_in, ost.Stream->codecpar) >= 0 &&
        av_bsf_init(inserter.get()) >= 0) {
      return inserter;
    }
  }
  throw FFMpegException(
      StrPrintf("Cannot insert the stream headers of output stream #%d.%d", ost.FileIndex, ost.StreamIndex));
}

void ConfigureCopy(TranscodeRun& run, TOutputStreamState& ost, const TInputStreamState& ist) {
  TCustomFFmpeg& job = run.job;
  AVCodecContext* enc = ost.Encoder();
  switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      if (job.settings.audioVolume != kUnchangedVolume) {
        throw FFMpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      }
      break;
    case AVMEDIA_TYPE_VIDEO:
      if (job.CustomHookCallback) {
        throw FFMpegException("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
      }
      if (job.hooks.UsePluginHooks) {
        throw FFMpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
      }
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      throw FFMpegException("invalid codec_type of output stream");
  }
  AVStream* stream = ost.Stream;
  AVCodecParameters* parameters = stream->codecpar;
  const AVCodecParameters* source = ist.Stream->codecpar;
  const uint32_t chosenTag = enc->codec_tag;  // "vtag" / "atag"
  if (avcodec_parameters_copy(parameters, source) < 0) throw std::bad_alloc();
  parameters->codec_tag =
      chosenTag != 0 ? chosenTag : CopiedCodecTag(OutputContext(run, ost)->oformat, source);
  if (parameters->codec_type == AVMEDIA_TYPE_AUDIO &&
      ((parameters->block_align == 1 && parameters->codec_id == AV_CODEC_ID_MP3) ||
       parameters->codec_id == AV_CODEC_ID_AC3)) {
    parameters->block_align = 0;
  }
  stream->time_base = CopyTimeBase(ist.Stream);
  if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
    stream->sample_aspect_ratio = ist.Stream->sample_aspect_ratio.num != 0 ? ist.Stream->sample_aspect_ratio
                                                                           : parameters->sample_aspect_ratio;
    stream->avg_frame_rate = ist.Stream->avg_frame_rate;
  }
  // The encoder context mirrors what the stream carries, so the run reads every output's codec
  // in one place.
  if (avcodec_parameters_to_context(enc, parameters) < 0) throw std::bad_alloc();
  enc->time_base = stream->time_base;
  if ((enc->flags2 & AV_CODEC_FLAG2_LOCAL_HEADER) != 0 && parameters->extradata_size > 0) {
    ost.HeaderInserter = MakeHeaderInserter(ost);
  }
}

bool Takes(const AVCodec* encoder, AVSampleFormat format) {
  for (const AVSampleFormat* listed = encoder->sample_fmts; *listed != AV_SAMPLE_FMT_NONE; ++listed) {
    if (*listed == format) return true;
  }
  return false;
}

// Samples keep the source's format up to the encoder when the encoder takes it, or take its planar
// or interleaved twin, or, when the source's samples carry more than 16 bits (24-bit or
// floating-point PCM, lossless codecs; not lossy decoders, whose float output says nothing of the
// source), a format of the encoder at least as wide; the format file setup chose stays otherwise.
// The encoder learns how many bits the samples carry.
void KeepSourceSampleFormat(AVCodecContext& enc, const AVCodecContext& dec) {
  const AVCodec* encoder = enc.codec;
  const AVSampleFormat source = dec.sample_fmt;
  if (encoder == nullptr || encoder->sample_fmts == nullptr || source == AV_SAMPLE_FMT_NONE) return;
  AVSampleFormat chosen = AV_SAMPLE_FMT_NONE;
  for (const AVSampleFormat twin :
       {source, av_get_packed_sample_fmt(source), av_get_planar_sample_fmt(source)}) {
    if (chosen == AV_SAMPLE_FMT_NONE && Takes(encoder, twin)) chosen = twin;
  }
  const int sourceBytes = av_get_bytes_per_sample(source);
  if (chosen == AV_SAMPLE_FMT_NONE && dec.bits_per_raw_sample > 16 &&
      av_get_bytes_per_sample(enc.sample_fmt) < sourceBytes) {
    for (const AVSampleFormat* listed = encoder->sample_fmts; *listed != AV_SAMPLE_FMT_NONE; ++listed) {
      if (av_get_bytes_per_sample(*listed) >= sourceBytes) {
        chosen = *listed;
        break;
      }
    }
  }
  if (chosen == AV_SAMPLE_FMT_NONE) return;
  enc.sample_fmt = chosen;
  if (av_get_packed_sample_fmt(chosen) == av_get_packed_sample_fmt(source) && dec.bits_per_raw_sample > 0) {
    enc.bits_per_raw_sample = dec.bits_per_raw_sample;
  }
}

// Only a change of kind or depth is worth a line: planar and interleaved twins are the same samples.
void LogSampleFormatChange(TCustomFFmpeg& job, const AVCodecContext& enc, const AVCodecContext& dec) {
  if (enc.codec == nullptr || dec.sample_fmt == AV_SAMPLE_FMT_NONE ||
      av_get_packed_sample_fmt(enc.sample_fmt) == av_get_packed_sample_fmt(dec.sample_fmt)) {
    return;
  }
  job.Log(1, StrPrintf("Sample format %s is not supported by %s; encoding %s",
                       av_get_sample_fmt_name(dec.sample_fmt), enc.codec->name,
                       av_get_sample_fmt_name(enc.sample_fmt)));
}

FramePtr AllocatePicture(const AVCodecContext* enc) {
  FramePtr picture = MakeFrame();
  if (!picture) return picture;
  picture->format = enc->pix_fmt;
  picture->width = enc->width;
  picture->height = enc->height;
  if (av_frame_get_buffer(picture.get(), 0) < 0) picture.reset();
  return picture;
}

void ConfigureVideoEncoding(TranscodeRun& run, TOutputStreamState& ost, const TInputStreamState& ist) {
  TCustomFFmpeg& job = run.job;
  OptionState& s = job.settings;
  const AVCodecContext* enc = ost.Encoder();
  const AVCodecContext* dec = ist.Decoder();
  ost.VideoCrop = s.cropTop != 0 || s.cropBottom != 0 || s.cropLeft != 0 || s.cropRight != 0;
  ost.VideoPad = s.padTop != 0 || s.padBottom != 0 || s.padLeft != 0 || s.padRight != 0;
  const int croppedWidth = dec->width - s.cropLeft - s.cropRight;
  const int croppedHeight = dec->height - s.cropTop - s.cropBottom;
  ost.VideoResample =
      !(enc->width == croppedWidth + s.padLeft + s.padRight &&
        enc->height == croppedHeight + s.padTop + s.padBottom && enc->pix_fmt == dec->pix_fmt);
  if (ost.VideoCrop) {
    ost.CropTopBand = s.cropTop;
    ost.CropLeftBand = s.cropLeft;
  }
  if (ost.VideoPad) {
    ost.PadTopBand = s.padTop;
    ost.PadBottomBand = s.padBottom;
    ost.PadLeftBand = s.padLeft;
    ost.PadRightBand = s.padRight;
    if (!ost.VideoResample) {
      ost.TempPicture = AllocatePicture(enc);
      if (!ost.TempPicture) throw FFMpegException("avpicture_alloc fail");
    }
  }
  if (ost.VideoResample) {
    ost.TempPicture = AllocatePicture(enc);
    if (!ost.TempPicture) throw FFMpegException("Cannot allocate temp picture, check pix fmt");
    int64_t flags = s.scalerFlags;
    if (s.scalerTemplate) av_opt_get_int(s.scalerTemplate.get(), "sws_flags", 0, &flags);
    s.scalerFlags = static_cast<int32_t>(flags);
    ost.Scaler.SetFlags(s.scalerFlags);
    // A stream whose decoder reports no pixel format the scaler knows fails the run here.
    if (!ost.Scaler.Prepare(croppedWidth, croppedHeight, dec->pix_fmt, enc->width - s.padLeft - s.padRight,
                            enc->height - s.padTop - s.padBottom, enc->pix_fmt)) {
      throw FFMpegException("Cannot get resampling context");
    }
    ost.ResampleHeight = croppedHeight;
  }
}

void ConfigureEncoding(TranscodeRun& run, TOutputStreamState& ost, TInputStreamState& ist) {
  TCustomFFmpeg& job = run.job;
  const AVCodecContext* enc = ost.Encoder();
  switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
      KeepSourceSampleFormat(*ost.Encoder(), *ist.Decoder());
      LogSampleFormatChange(job, *ost.Encoder(), *ist.Decoder());
      ost.AudioResample = enc->sample_rate != ist.Decoder()->sample_rate || job.settings.audioSyncMethod > 1;
      break;
    }
    case AVMEDIA_TYPE_VIDEO:
      ConfigureVideoEncoding(run, ost, ist);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      // Subtitle encoders do not open without a time base; the subtitle path times the packets.
      ost.Encoder()->time_base = AV_TIME_BASE_Q;
      break;
    default:
      throw FFMpegException("invalid codec_type of output stream");
  }
  ost.EncodingNeeded = true;
  ist.DecodingNeeded = true;
}

// The statistics file of a two-pass encoding, by the stream's position in the output table.
void OpenPassLog(TranscodeRun& run, TOutputStreamState& ost, size_t position) {
  TCustomFFmpeg& job = run.job;
  AVCodecContext* enc = ost.Encoder();
  if ((enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) == 0) return;
  const std::string& prefix = job.settings.passLogFileName;
  std::string name =
      (prefix.empty() ? std::string("ffmpeg2pass") : prefix) + "-" + std::to_string(position) + ".log";
  if (name.size() > kMaxPassLogNameLength) name.resize(kMaxPassLogNameLength);
  if ((enc->flags & AV_CODEC_FLAG_PASS1) != 0) {
    ost.PassLogFile.reset(std::fopen(name.c_str(), "w"));
    if (!ost.PassLogFile) throw FFMpegException("creat file fail: " + name);
    return;
  }
  const FilePtr file(std::fopen(name.c_str(), "r"));
  long size = -1;
  if (file && std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) throw FFMpegException("creat open fail: " + name);
  AvMemoryPtr<char> text(static_cast<char*>(av_malloc(static_cast<size_t>(size) + 1)));
  if (!text) throw FFMpegException("Could not allocate log buffer");
  const size_t read = std::fread(text.get(), 1, static_cast<size_t>(size), file.get());
  text.get()[read] = '\0';
  ost.Output->encoder->SetPassStatistics(std::move(text));
}

void RaiseEncodeBufferSize(TranscodeRun& run, const TOutputStreamState& ost) {
  const AVCodecContext* enc = ost.Encoder();
  if (enc->codec_type != AVMEDIA_TYPE_VIDEO) return;
  const int64_t needed = kEncodeBytesPerPixel * enc->width * enc->height;
  if (needed > run.state.EncodeBufferSize) {
    run.state.EncodeBufferSize = static_cast<int32_t>(std::min<int64_t>(needed, INT_MAX));
  }
}

}  // namespace

void ConfigureStreams(TranscodeRun& run) {
  RunTables& tables = run.tables;
  for (size_t n = 0; n < tables.OutputStreams.size(); ++n) {
    TOutputStreamState& ost = *tables.OutputStreams[n];
    TInputStreamState& ist = *tables.InputStreams[static_cast<size_t>(ost.SourceIndex)];
    CopyLanguageAndDisposition(ist, ost);
    if (ost.Output->streamCopy) {
      ConfigureCopy(run, ost, ist);
    } else {
      ConfigureEncoding(run, ost, ist);
    }
    if (ost.EncodingNeeded) OpenPassLog(run, ost, n);
    RaiseEncodeBufferSize(run, ost);
  }
}

}  // namespace quorbel
