/*
 * Decodes a file's first audio stream and turns each decoded frame into interleaved samples of one
 * format, keeping the stream's own rate and channel count. DecodeFirstAudio opens the file and its
 * decoder, reports the stream to one callback, then hands every decoded frame and its start time
 * to a second callback. DecodeAudio and DecodeAudioExactly supply those callbacks, filling their
 * results through an Interleaver of signed 16-bit or double samples. The converter is built from
 * the first frame, and later frames are converted with its settings.
 */
#include "decoded_audio.h"

#include <functional>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace quorbel::testing {

namespace {

// Converts frames to interleaved samples of one format at their own rate and channel count.
class Interleaver {
 public:
  explicit Interleaver(AVSampleFormat format) : format_(format) {}

  // Appends the frame's samples to `samples`; false when they cannot be converted.
  template <typename Sample>
  bool Append(const AVFrame& frame, std::vector<Sample>& samples) {
    // Built on the first call only, from that frame's layout, format and rate.
    if (!converter_) {
      SwrContext* made = nullptr;
      AVChannelLayout layout{};
      // The output layout is the default one for the input's channel count, so only the sample
      // format and interleaving change, never the number of channels.
      av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
      const int result = swr_alloc_set_opts2(
          &made, &layout, format_, frame.sample_rate, const_cast<AVChannelLayout*>(&frame.ch_layout),
          static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
      // Ownership is taken before the checks so that a context that fails to initialise is still
      // freed.
      converter_.reset(made);
      if (result < 0 || swr_init(made) < 0) return false;
    }
    const auto channels = static_cast<size_t>(frame.ch_layout.nb_channels);
    const size_t start = samples.size();
    // Room for every input sample, e.g. 1024 stereo frames add 2048 entries, before swr_convert
    // writes straight into the vector.
    samples.resize(start + static_cast<size_t>(frame.nb_samples) * channels);
    auto* destination = reinterpret_cast<uint8_t*>(samples.data() + start);
    const int converted = swr_convert(converter_.get(), &destination, frame.nb_samples,
                                      const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0) return false;
    // Trims to what swr_convert actually returned, which may be fewer frames than were given.
    samples.resize(start + static_cast<size_t>(converted) * channels);
    return true;
  }

 private:
  AVSampleFormat format_;
  SwrContextPtr converter_;
};

// Decodes the file's first audio stream: `stream` learns of it once it is open, `frame` takes
// every decoded frame and says whether it could use it. False when the file or the stream does
// not open.
bool DecodeFirstAudio(const std::string& path, const std::function<void(const AVStream&)>& stream,
                      const std::function<bool(const AVFrame&, double startSeconds)>& frame,
                      int& decodeErrors) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return false;
  const InputFormatContextPtr file(opened);
  if (avformat_find_stream_info(opened, nullptr) < 0) return false;
  const int index = av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVStream* audio = opened->streams[index];
  const AVCodec* codec = avcodec_find_decoder(audio->codecpar->codec_id);
  if (codec == nullptr) return false;
  const CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (avcodec_parameters_to_context(decoder.get(), audio->codecpar) < 0) return false;
  // Lets the decoder express best_effort_timestamp in the stream's time base, which the start time
  // below relies on.
  decoder->pkt_timebase = audio->time_base;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;
  stream(*audio);

  const FramePtr decoded = MakeFrame();
  const auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), decoded.get()) >= 0) {
      // The timestamp times the time base, e.g. 90000 at 1/90000 gives 1.0 s; NAN when the frame
      // carries none.
      const double start =
          decoded->best_effort_timestamp != AV_NOPTS_VALUE
              ? static_cast<double>(decoded->best_effort_timestamp) * av_q2d(audio->time_base)
              : NAN;
      // A frame the callback refuses counts as a decode error, but decoding goes on.
      if (!frame(*decoded, start)) ++decodeErrors;
      av_frame_unref(decoded.get());
    }
  };
  const PacketPtr packet = MakePacket();
  while (av_read_frame(opened, packet.get()) >= 0) {
    if (packet->stream_index == index) {
      // A rejected packet is counted, and receive still runs to collect any frames already
      // decoded.
      if (avcodec_send_packet(decoder.get(), packet.get()) < 0) ++decodeErrors;
      receive();
    }
    av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining, so the last receive collects the frames it still
  // holds.
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  return true;
}

}  // namespace

DecodedAudio DecodeAudio(const std::string& path) {
  DecodedAudio audio;
  Interleaver interleaver(AV_SAMPLE_FMT_S16);
  audio.opened = DecodeFirstAudio(
      path,
      [&](const AVStream& stream) {
        audio.codec = avcodec_get_name(stream.codecpar->codec_id);
        audio.sampleRate = stream.codecpar->sample_rate;
        audio.channels = stream.codecpar->ch_layout.nb_channels;
      },
      [&](const AVFrame& frame, double startSeconds) {
        // The first frame with a timestamp sets the start; frames without one leave it NAN for a
        // later frame.
        if (std::isnan(audio.startSeconds)) audio.startSeconds = startSeconds;
        return interleaver.Append(frame, audio.samples);
      },
      audio.decodeErrors);
  // A stream with no timestamps at all starts at 0.
  if (std::isnan(audio.startSeconds)) audio.startSeconds = 0.0;
  return audio;
}

ExactAudio DecodeAudioExactly(const std::string& path) {
  ExactAudio audio;
  Interleaver interleaver(AV_SAMPLE_FMT_DBL);
  audio.opened = DecodeFirstAudio(
      path,
      [&](const AVStream& stream) {
        audio.codec = avcodec_get_name(stream.codecpar->codec_id);
        audio.sampleRate = stream.codecpar->sample_rate;
        audio.channels = stream.codecpar->ch_layout.nb_channels;
      },
      [&](const AVFrame& frame, double) { return interleaver.Append(frame, audio.samples); },
      audio.decodeErrors);
  return audio;
}

}  // namespace quorbel::testing
