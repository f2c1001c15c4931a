/*
 * Adapts a requested frame rate, picture size, sample rate, channel layout and bit rate to what a
 * chosen encoder accepts. The Nearest and Encoder functions prefer the encoder's own lists; for
 * encoders that list nothing yet still refuse values, they fall back to a fixed table of limits.
 * The Fit functions write those results into an encoder context, logging each move and throwing
 * only when the user named the refused value. The TakenRates and TakenLayouts helpers format the
 * accepted values for those error texts.
 */
#include "setup/encoder_limits.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "media/frame_rate.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace quorbel {

namespace {

// MPEG-4 Part 2 writes the time base's denominator in 16 bits; H.263's custom clock likewise.
constexpr int kMaxSixteenBitTerm = 65535;

// The rates of MPEG-1's frame rate code; the MPEG-1 encoder lists more, which it takes only at
// unofficial compliance or below.
constexpr AVRational kMpeg1StandardRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                              {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

// Compares with av_cmp_q, so equal rates written with different terms, such as 50/2 and 25/1,
// still match.
bool IsStandardMpeg1Rate(AVRational rate) {
  return std::any_of(std::begin(kMpeg1StandardRates), std::end(kMpeg1StandardRates),
                     [rate](AVRational standard) { return av_cmp_q(rate, standard) == 0; });
}

// The rates `encoder` lists that it opens with at `compliance`.
std::vector<AVRational> TakenRates(const AVCodec* encoder, int compliance) {
  // Above unofficial compliance, that is at normal or strict, MPEG-1 keeps only the eight standard
  // rates; at unofficial or below, every listed rate is kept.
  const bool standardOnly = encoder->id == AV_CODEC_ID_MPEG1VIDEO && compliance > FF_COMPLIANCE_UNOFFICIAL;
  std::vector<AVRational> rates;
  // The encoder's list ends with an entry whose den is 0.
  for (const AVRational* rate = encoder->supported_framerates; rate->den != 0; ++rate) {
    if (!standardOnly || IsStandardMpeg1Rate(*rate)) rates.push_back(*rate);
  }
  return rates;
}

bool IsWholeMultiple(AVRational rate, AVRational of) {
  // rate / of = (rate.num * of.den) / (rate.den * of.num); the terms are ints, their products fit.
  const int64_t numerator = int64_t{rate.num} * of.den;
  const int64_t denominator = int64_t{rate.den} * of.num;
  // For example, 50/1 of 25/1 gives 50 % 25 == 0, a whole multiple, while 30000/1001 of 25/1 gives
  // 30000 % 25025 != 0. A non-positive denominator is never a multiple.
  return denominator > 0 && numerator % denominator == 0;
}

// For example, wanting 12/1 from MPEG-1's standard rates finds the multiples 24/1 and 60/1 and
// picks the lower one, 24/1, so each frame is shown twice.
AVRational ListedFrameRate(const std::vector<AVRational>& rates, AVRational wanted) {
  const AVRational* lowestMultiple = nullptr;
  for (const AVRational& rate : rates) {
    if (IsWholeMultiple(rate, wanted) && (lowestMultiple == nullptr || av_cmp_q(rate, *lowestMultiple) < 0))
      lowestMultiple = &rate;
  }
  if (lowestMultiple != nullptr) return *lowestMultiple;
  // av_find_nearest_q_idx walks a list that ends in {0,0}, so a terminated copy is built, and the
  // index it returns also indexes the original list.
  std::vector<AVRational> terminated = rates;
  terminated.push_back(AVRational{0, 0});
  return rates[av_find_nearest_q_idx(wanted, terminated.data())];
}

bool HasSixteenBitTimeBase(AVCodecID id) {
  return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H263 || id == AV_CODEC_ID_H263P;
}

std::string LayoutName(const AVChannelLayout& layout) {
  char name[64] = {};
  // When the name does not fit the 64-byte buffer or cannot be described, the channel count is
  // used instead.
  if (av_channel_layout_describe(&layout, name, sizeof(name)) < 0)
    return std::to_string(layout.nb_channels) + " channels";
  return name;
}

// What an encoder that lists no rates or layouts takes all the same; 0 where it takes any.
struct UnlistedLimits {
  int onlyRate = 0;
  int highestRate = 0;
  int onlyChannels = 0;
  int mostChannels = 0;
};

UnlistedLimits UnlistedLimitsOf(const AVCodec* encoder) {
  if (encoder == nullptr) return {};
  switch (encoder->id) {
    case AV_CODEC_ID_AMR_NB:
      return {.onlyRate = 8000, .onlyChannels = 1};
    case AV_CODEC_ID_AMR_WB:
      return {.onlyRate = 16000, .onlyChannels = 1};
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
      return {.highestRate = 48000, .mostChannels = 2};
    case AV_CODEC_ID_VORBIS:
      // The libraries' own encoder; the libvorbis one takes any count.
      return std::string_view(encoder->name) == "vorbis" ? UnlistedLimits{.onlyChannels = 2}
                                                         : UnlistedLimits{};
    default:
      return {};
  }
}

bool ListsRates(const AVCodec* encoder) {
  return encoder != nullptr && encoder->supported_samplerates != nullptr;
}

bool ListsLayouts(const AVCodec* encoder) {
  // A layout list whose first entry has zero channels counts as no list at all.
  return encoder != nullptr && encoder->ch_layouts != nullptr && encoder->ch_layouts[0].nb_channels != 0;
}

std::string TakenRates(const AVCodec* encoder) {
  const UnlistedLimits limits = UnlistedLimitsOf(encoder);
  if (!ListsRates(encoder)) {
    if (limits.onlyRate != 0) return std::to_string(limits.onlyRate);
    return "up to " + std::to_string(limits.highestRate);
  }
  std::string list;
  for (const int* rate = encoder->supported_samplerates; *rate != 0; ++rate) {
    list += (list.empty() ? "" : ", ") + std::to_string(*rate);
  }
  return list;
}

std::string TakenLayouts(const AVCodec* encoder) {
  const UnlistedLimits limits = UnlistedLimitsOf(encoder);
  if (!ListsLayouts(encoder)) {
    AVChannelLayout usual{};
    // For an unlisted encoder the text names the usual layout of its only or highest count,
    // prefixed with "up to" for a highest count.
    av_channel_layout_default(&usual, limits.onlyChannels != 0 ? limits.onlyChannels : limits.mostChannels);
    return (limits.onlyChannels != 0 ? "" : "up to ") + LayoutName(usual);
  }
  std::string list;
  for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels != 0; ++layout) {
    list += (list.empty() ? "" : ", ") + LayoutName(*layout);
  }
  return list;
}

std::string ChannelCount(int channels) {
  return channels == 1 ? "1 channel is" : std::to_string(channels) + " channels are";
}

// MPEG audio layer II in kbit/s: MPEG-1 (32, 44.1 and 48 kHz) and MPEG-2 (16, 22.05 and 24 kHz).
constexpr int kLayer2Mpeg1Kbps[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr int kLayer2Mpeg2Kbps[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int kLowestMpeg1Rate = 32000;

int RoundToMultiple(int value, int multiple) {
  // Rounds to the nearest multiple, halves up, and never below one multiple: 721 to 16 gives
  // (721+8)/16·16 = 720, and 0 gives 16.
  return std::max(multiple, (value + multiple / 2) / multiple * multiple);
}

// The sizes of H.263's picture formats (sub-QCIF to 16CIF); others need H.263+.
constexpr PictureSize kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

PictureSize NearestH263Size(PictureSize wanted) {
  const auto distance = [wanted](PictureSize size) {
    // Distance is the sum of the absolute side differences, computed in 64 bits so that extreme
    // sizes cannot overflow.
    return std::llabs(int64_t{size.width} - wanted.width) + std::llabs(int64_t{size.height} - wanted.height);
  };
  PictureSize best = kH263Sizes[0];
  for (const PictureSize size : kH263Sizes) {
    if (distance(size) <= distance(best)) best = size;  // listed from small to large: ties go up
  }
  return best;
}

bool SubsampledChroma(AVPixelFormat format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  // A format with any chroma shift counts as subsampled; an unknown format does not.
  return descriptor != nullptr && (descriptor->log2_chroma_w != 0 || descriptor->log2_chroma_h != 0);
}

const char* EncoderName(const AVCodecContext* context, const AVCodec* encoder) {
  return encoder != nullptr ? encoder->name : avcodec_get_name(context->codec_id);
}

}  // namespace

AVRational SourceFrameRate(const AVStream* stream) {
  const AVRational rate = media::PictureRate(stream);
  return media::IsPictureRate(rate) ? rate : kDefaultFrameRate;
}

AVRational EncoderFrameRate(const AVCodec* encoder, AVCodecID id, AVRational wanted, int compliance) {
  AVRational rate = wanted;
  if (encoder != nullptr && encoder->supported_framerates != nullptr) {
    // The list is filtered by compliance first; if nothing is left, `wanted` passes through to the
    // 16-bit step.
    const std::vector<AVRational> rates = TakenRates(encoder, compliance);
    if (!rates.empty()) rate = ListedFrameRate(rates, wanted);
  }
  if (HasSixteenBitTimeBase(id)) {
    // av_reduce finds the closest fraction with terms at most 65535: 30000/1001 is kept as it is,
    // while a rate such as 1/100000 comes out as 0.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, kMaxSixteenBitTerm);
    // A rate too slow for 16-bit terms rounds to 0, which no time base can be made of.
    if (rate.num <= 0) rate = AVRational{1, kMaxSixteenBitTerm};
  }
  return rate;
}

int NearestSampleRate(const AVCodec* encoder, int wanted) {
  if (!ListsRates(encoder)) {
    const UnlistedLimits limits = UnlistedLimitsOf(encoder);
    if (limits.onlyRate != 0) return limits.onlyRate;
    if (limits.highestRate != 0) return std::min(wanted, limits.highestRate);
    return wanted;
  }
  int best = 0;
  for (const int* rate = encoder->supported_samplerates; *rate != 0; ++rate) {
    // An exact match returns at once, before any tie rule can choose another rate.
    if (*rate == wanted) return wanted;
    const int64_t distance = std::llabs(int64_t{*rate} - wanted);
    const int64_t bestDistance = std::llabs(int64_t{best} - wanted);
    // best == 0 seeds the search, and ties go to the higher rate: wanting 46050 from 44100 and
    // 48000 is 1950 away from each, so the result is 48000.
    if (best == 0 || distance < bestDistance || (distance == bestDistance && *rate > best)) best = *rate;
  }
  // A list that starts with its 0 terminator leaves best at 0, and `wanted` is returned.
  return best != 0 ? best : wanted;
}

AVChannelLayout NearestChannelLayout(const AVCodec* encoder, int channels) {
  AVChannelLayout usual{};
  if (!ListsLayouts(encoder)) {
    const UnlistedLimits limits = UnlistedLimitsOf(encoder);
    // An only-count replaces the request outright, while a most-count only caps it, so WMA keeps
    // mono as mono.
    if (limits.onlyChannels != 0) channels = limits.onlyChannels;
    if (limits.mostChannels != 0) channels = std::min(channels, limits.mostChannels);
    av_channel_layout_default(&usual, channels);
    return usual;
  }
  // If the encoder lists the usual layout of the requested count, that layout is returned
  // unchanged.
  av_channel_layout_default(&usual, channels);
  const AVChannelLayout* best = nullptr;
  for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels != 0; ++layout) {
    if (av_channel_layout_compare(layout, &usual) == 0) return usual;
    // The first listed layout seeds best, so the distance comparison always has something to
    // compare against.
    if (best == nullptr) {
      best = layout;
      continue;
    }
    const int64_t distance = std::llabs(int64_t{layout->nb_channels} - channels);
    const int64_t bestDistance = std::llabs(int64_t{best->nb_channels} - channels);
    if (distance < bestDistance || (distance == bestDistance && layout->nb_channels > best->nb_channels)) {
      best = layout;
    }
  }
  // Once the nearest count is known, that count's usual layout is preferred if it is listed, over
  // whichever layout of that count came first.
  AVChannelLayout usualOfBest{};
  av_channel_layout_default(&usualOfBest, best->nb_channels);
  for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels != 0; ++layout) {
    if (av_channel_layout_compare(layout, &usualOfBest) == 0) return usualOfBest;
  }
  return *best;  // the encoders list layouts in native order, which own no memory
}

int64_t NearestBitRate(AVCodecID id, int sampleRate, int64_t wanted) {
  if (id != AV_CODEC_ID_MP2) return wanted;
  // MPEG-1's table applies from 32000 Hz up, and lower rates such as 22050 Hz use MPEG-2's.
  const bool mpeg1 = sampleRate >= kLowestMpeg1Rate;
  int64_t best = 0;
  for (const int kbps : mpeg1 ? kLayer2Mpeg1Kbps : kLayer2Mpeg2Kbps) {
    const int64_t rate = int64_t{kbps} * 1000;
    // Because the tables ascend, `<=` gives ties to the higher rate: 208000 is 16000 from both 192
    // and 224 kbit/s and becomes 224000.
    if (best == 0 || std::llabs(rate - wanted) <= std::llabs(best - wanted)) best = rate;  // ascending
  }
  return best;
}

PictureSize EncoderPictureSize(AVCodecID id, AVPixelFormat format, PictureSize wanted) {
  switch (id) {
    case AV_CODEC_ID_H263:
      return NearestH263Size(wanted);
    case AV_CODEC_ID_RV10:
      return {RoundToMultiple(wanted.width, 16), RoundToMultiple(wanted.height, 16)};
    case AV_CODEC_ID_RV20:
      return {RoundToMultiple(wanted.width, 4), RoundToMultiple(wanted.height, 4)};
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
      // WMV 7 and 8 fix only the width; the height passes through.
      return {RoundToMultiple(wanted.width, 2), wanted.height};
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_AV1:
      if (SubsampledChroma(format))
        return {RoundToMultiple(wanted.width, 2), RoundToMultiple(wanted.height, 2)};
      return wanted;
    default:
      return wanted;
  }
}

void FitPictureToEncoder(TCustomFFmpeg& job, AVCodecContext* context) {
  const OptionState& s = job.settings;
  const PictureSize wanted{context->width, context->height};
  // A named size or an unset, non-positive size is left for the encoder to judge.
  if (s.frameSizeNamed || wanted.width <= 0 || wanted.height <= 0) return;
  const PictureSize fitted = EncoderPictureSize(context->codec_id, context->pix_fmt, wanted);
  // The pads keep their width: a size they would fill whole is left to the encoder to refuse.
  if (fitted == wanted || fitted.width <= s.padLeft + s.padRight || fitted.height <= s.padTop + s.padBottom) {
    return;
  }
  job.Log(0, StrPrintf("Frame size %dx%d is not supported by %s; encoding %dx%d", wanted.width, wanted.height,
                       avcodec_get_name(context->codec_id), fitted.width, fitted.height));
  context->width = fitted.width;
  context->height = fitted.height;
}

void FitAudioToEncoder(TCustomFFmpeg& job, AVCodecContext* context, const AVCodec* encoder) {
  const OptionState& s = job.settings;
  const char* name = EncoderName(context, encoder);
  // The sample rate compared here comes from the options, not from the context, so a rate already
  // set on the context is overwritten by the fitted one.
  const int rate = NearestSampleRate(encoder, s.audioSampleRate);
  if (rate != s.audioSampleRate) {
    if (s.audioSampleRateNamed) {
      job.OptionRejected = true;
      throw FFMpegException(StrPrintf("Sample rate %d Hz is not supported by %s; supported rates: %s",
                                      s.audioSampleRate, name, TakenRates(encoder).c_str()));
    }
    job.Log(0, StrPrintf("Sample rate %d Hz is not supported by %s; encoding at %d Hz", s.audioSampleRate,
                         name, rate));
  }
  const AVChannelLayout layout = NearestChannelLayout(encoder, s.audioChannels);
  // Only the channel count is compared, so the layout the encoder chooses for a kept count is
  // accepted without a log line.
  if (layout.nb_channels != s.audioChannels) {
    if (s.audioChannelsNamed) {
      job.OptionRejected = true;
      throw FFMpegException(StrPrintf("%s not supported by %s; supported layouts: %s",
                                      ChannelCount(s.audioChannels).c_str(), name,
                                      TakenLayouts(encoder).c_str()));
    }
    job.Log(1, StrPrintf("%s not supported by %s; encoding %s", ChannelCount(s.audioChannels).c_str(), name,
                         LayoutName(layout).c_str()));
  }
  if (s.audioBitRateFits) {
    // The bit rate is fitted at the already fitted sample rate, so the MP2 table matches the rate
    // that will actually be encoded.
    const int64_t bitRate = NearestBitRate(context->codec_id, rate, context->bit_rate);
    if (bitRate != context->bit_rate) {
      job.Log(0, StrPrintf("Bit rate %lld bit/s is not supported by %s at %d Hz; encoding at %lld bit/s",
                           static_cast<long long>(context->bit_rate), name, rate,
                           static_cast<long long>(bitRate)));
      context->bit_rate = bitRate;
    }
  }
  // The context's previous layout is released before the chosen one is copied in.
  av_channel_layout_uninit(&context->ch_layout);
  // A failed copy is reported as std::bad_alloc.
  if (av_channel_layout_copy(&context->ch_layout, &layout) < 0) throw std::bad_alloc();
  context->sample_rate = rate;
  // A time base of 1/sample rate makes audio timestamps count samples.
  context->time_base = AVRational{1, rate};
}

}  // namespace quorbel
