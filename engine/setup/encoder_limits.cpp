#include "setup/encoder_limits.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "base/text.h"
#include "media/frame_rate.h"
#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace quorbel {

namespace {

// MPEG-4 Part 2 writes the time base's denominator in 16 bits; H.263's custom clock likewise.
constexpr int kMaxSixteenBitTerm = 65535;

// The rates of MPEG-1's frame rate code; the MPEG-1 encoder lists more, which it takes only at
// unofficial compliance or below.
constexpr AVRational kMpeg1StandardRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                              {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

bool IsStandardMpeg1Rate(AVRational rate) {
  return std::any_of(std::begin(kMpeg1StandardRates), std::end(kMpeg1StandardRates),
                     [rate](AVRational standard) { return av_cmp_q(rate, standard) == 0; });
}

// The rates `encoder` lists that it opens with at `compliance`.
std::vector<AVRational> TakenRates(const AVCodec* encoder, int compliance) {
  const bool standardOnly = encoder->id == AV_CODEC_ID_MPEG1VIDEO && compliance > FF_COMPLIANCE_UNOFFICIAL;
  std::vector<AVRational> rates;
  for (const AVRational* rate = encoder->supported_framerates; rate->den != 0; ++rate) {
    if (!standardOnly || IsStandardMpeg1Rate(*rate)) rates.push_back(*rate);
  }
  return rates;
}

bool IsWholeMultiple(AVRational rate, AVRational of) {
  // rate / of = (rate.num * of.den) / (rate.den * of.num); the terms are ints, their products fit.
  const int64_t numerator = int64_t{rate.num} * of.den;
  const int64_t denominator = int64_t{rate.den} * of.num;
  return denominator > 0 && numerator % denominator == 0;
}

AVRational ListedFrameRate(const std::vector<AVRational>& rates, AVRational wanted) {
  const AVRational* lowestMultiple = nullptr;
  for (const AVRational& rate : rates) {
    if (IsWholeMultiple(rate, wanted) && (lowestMultiple == nullptr || av_cmp_q(rate, *lowestMultiple) < 0))
      lowestMultiple = &rate;
  }
  if (lowestMultiple != nullptr) return *lowestMultiple;
  std::vector<AVRational> terminated = rates;
  terminated.push_back(AVRational{0, 0});
  return rates[av_find_nearest_q_idx(wanted, terminated.data())];
}

bool HasSixteenBitTimeBase(AVCodecID id) {
  return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H263 || id == AV_CODEC_ID_H263P;
}

std::string LayoutName(const AVChannelLayout& layout) {
  char name[64] = {};
  if (av_channel_layout_describe(&layout, name, sizeof(name)) < 0)
    return std::to_string(layout.nb_channels) + " channels";
  return name;
}

std::string ListedRates(const AVCodec* encoder) {
  std::string list;
  for (const int* rate = encoder->supported_samplerates; *rate != 0; ++rate) {
    list += (list.empty() ? "" : ", ") + std::to_string(*rate);
  }
  return list;
}

std::string ListedLayouts(const AVCodec* encoder) {
  std::string list;
  for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels != 0; ++layout) {
    list += (list.empty() ? "" : ", ") + LayoutName(*layout);
  }
  return list;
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
    const std::vector<AVRational> rates = TakenRates(encoder, compliance);
    if (!rates.empty()) rate = ListedFrameRate(rates, wanted);
  }
  if (HasSixteenBitTimeBase(id)) {
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, kMaxSixteenBitTerm);
    // A rate too slow for 16-bit terms rounds to 0, which no time base can be made of.
    if (rate.num <= 0) rate = AVRational{1, kMaxSixteenBitTerm};
  }
  return rate;
}

int NearestSampleRate(const AVCodec* encoder, int wanted) {
  if (encoder == nullptr || encoder->supported_samplerates == nullptr) return wanted;
  int best = 0;
  for (const int* rate = encoder->supported_samplerates; *rate != 0; ++rate) {
    if (*rate == wanted) return wanted;
    const int64_t distance = std::llabs(int64_t{*rate} - wanted);
    const int64_t bestDistance = std::llabs(int64_t{best} - wanted);
    if (best == 0 || distance < bestDistance || (distance == bestDistance && *rate > best)) best = *rate;
  }
  return best != 0 ? best : wanted;
}

AVChannelLayout NearestChannelLayout(const AVCodec* encoder, int channels) {
  AVChannelLayout usual{};
  av_channel_layout_default(&usual, channels);
  if (encoder == nullptr || encoder->ch_layouts == nullptr || encoder->ch_layouts[0].nb_channels == 0) {
    return usual;
  }
  const AVChannelLayout* best = nullptr;
  for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels != 0; ++layout) {
    if (av_channel_layout_compare(layout, &usual) == 0) return usual;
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
  AVChannelLayout usualOfBest{};
  av_channel_layout_default(&usualOfBest, best->nb_channels);
  for (const AVChannelLayout* layout = encoder->ch_layouts; layout->nb_channels != 0; ++layout) {
    if (av_channel_layout_compare(layout, &usualOfBest) == 0) return usualOfBest;
  }
  return *best;  // the encoders list layouts in native order, which own no memory
}

void FitAudioToEncoder(TCustomFFmpeg& job, AVCodecContext* context, const AVCodec* encoder) {
  const OptionState& s = job.settings;
  const char* name = EncoderName(context, encoder);
  const int rate = NearestSampleRate(encoder, s.audioSampleRate);
  if (rate != s.audioSampleRate) {
    if (s.audioSampleRateNamed) {
      job.OptionRejected = true;
      throw FFMpegException(StrPrintf("Sample rate %d Hz is not supported by %s; supported rates: %s",
                                      s.audioSampleRate, name, ListedRates(encoder).c_str()));
    }
    job.Log(0, StrPrintf("Sample rate %d Hz is not supported by %s; encoding at %d Hz", s.audioSampleRate,
                         name, rate));
  }
  const AVChannelLayout layout = NearestChannelLayout(encoder, s.audioChannels);
  if (layout.nb_channels != s.audioChannels) {
    if (s.audioChannelsNamed) {
      job.OptionRejected = true;
      throw FFMpegException(StrPrintf("%d channels are not supported by %s; supported layouts: %s",
                                      s.audioChannels, name, ListedLayouts(encoder).c_str()));
    }
    job.Log(1, StrPrintf("%d channels are not supported by %s; encoding %s", s.audioChannels, name,
                         LayoutName(layout).c_str()));
  }
  av_channel_layout_uninit(&context->ch_layout);
  if (av_channel_layout_copy(&context->ch_layout, &layout) < 0) throw std::bad_alloc();
  context->sample_rate = rate;
  context->time_base = AVRational{1, rate};
}

}  // namespace quorbel
