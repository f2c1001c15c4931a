// quorbel-bench-decode FILE: the decoding floor of playback. Reads FILE and decodes its main
// video and audio streams as fast as it can, with the decoders and thread counts the player
// uses (engine/media; video on every core, audio on one), and throws the frames away. Prints
// the frames decoded per stream. What playing costs beyond this is the player's own.
#include <cstdio>

#include "media/input_session.h"

int main(int argc, char** argv) {
  using namespace quorbel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorbel-bench-decode FILE\n");
    return 2;
  }
  av_log_set_level(AV_LOG_FATAL);
  media::InputSession session;
  if (session.Open(argv[1]) < 0 || session.FindStreamInfo() < 0) {
    std::fprintf(stderr, "quorbel-bench-decode: cannot open %s\n", argv[1]);
    return 1;
  }
  const int video = av_find_best_stream(session.Context(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(session.Context(), AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
  long frames[2] = {0, 0};
  for (const int stream : {video, audio}) {
    if (stream >= 0 && session.DecoderOf(stream).Open(stream == video ? 0 : 1) < 0) return 1;
  }
  PacketPtr packet = MakePacket();
  FramePtr frame = MakeFrame();
  const auto take = [&](int stream) {
    media::Decoder& decoder = session.DecoderOf(stream);
    while (decoder.Receive(frame.get()) >= 0) ++frames[stream == video ? 0 : 1];
  };
  while (session.ReadPacket(packet.get()) >= 0) {
    const int stream = packet->stream_index;
    if (stream == video || stream == audio) {
      session.DecoderOf(stream).Send(packet.get());
      take(stream);
    }
    av_packet_unref(packet.get());
  }
  for (const int stream : {video, audio}) {
    if (stream < 0) continue;
    session.DecoderOf(stream).Send(nullptr);
    take(stream);
  }
  std::printf("video %ld frames, audio %ld frames\n", frames[0], frames[1]);
  return 0;
}
