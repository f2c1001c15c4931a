#include "media/input_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "quorbel/fixtures.h"

namespace quorbel::media {
namespace {

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(InputSessionOpenTest, FilesNoDemuxerClaimsAreAnUnknownFormat) {
  for (const std::string& bytes : {std::string(), std::string("plain words, nothing more\n")}) {
    const std::string path = WriteFile("quorbel_unknown_format.xyz", bytes);
    InputSession session;
    EXPECT_EQ(session.Open(path), AVERROR_DEMUXER_NOT_FOUND) << bytes.size() << " bytes";
    EXPECT_FALSE(session.IsOpen());
    std::filesystem::remove(path);
  }
}

TEST(InputSessionOpenTest, OtherFailuresKeepTheLibrariesCode) {
  InputSession session;
  EXPECT_EQ(session.Open(testing::TempDir() + "quorbel_missing.avi"), AVERROR(ENOENT));

  // A forced format that cannot parse the bytes is a header error, not an unknown format.
  const std::string path = WriteFile("quorbel_not_avi.avi", std::string(4096, 'x'));
  EXPECT_EQ(session.Open(path, av_find_input_format("avi")), AVERROR_INVALIDDATA);
  EXPECT_FALSE(session.IsOpen());
  std::filesystem::remove(path);
}

TEST(InputSessionOpenTest, AReadableFileIsOpen) {
  // 0.1 s of silence as headerless 16-bit PCM, named so that the name alone picks the demuxer.
  const std::string path = WriteFile("quorbel_silence.sw", std::string(1600, '\0'));
  InputSession session;
  ASSERT_GE(session.Open(path), 0);
  ASSERT_TRUE(session.IsOpen());
  EXPECT_STREQ(session.Context()->iformat->name, "s16le");
  session.Close();
  EXPECT_FALSE(session.IsOpen());
  std::filesystem::remove(path);
}

// The player's way through a file: decode, seek, decode again from the new place.
TEST(InputSessionReadTest, ASeekFlushesTheDecodersAndReadingGoesOnFromTheKeyFrameBeforeIt) {
  InputSession session;
  ASSERT_GE(session.Open(fixtures::Path(fixtures::Fixture::kAviMpeg4Mp3)), 0);
  ASSERT_GE(session.FindStreamInfo(), 0);
  const int video = av_find_best_stream(session.Context(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ASSERT_GE(video, 0);
  Decoder& decoder = session.DecoderOf(video);
  EXPECT_EQ(&session.DecoderOf(video), &decoder) << "one decoder per stream";
  ASSERT_GE(decoder.Open(1), 0);
  const AVRational timeBase = session.Stream(video)->time_base;
  const PacketPtr packet = MakePacket();
  const FramePtr frame = MakeFrame();
  // Seconds of the next decoded picture of the video stream.
  const auto nextPicture = [&]() -> double {
    while (session.ReadPacket(packet.get()) >= 0) {
      const bool ours = packet->stream_index == video;
      if (ours) decoder.Send(packet.get());
      av_packet_unref(packet.get());
      if (ours && decoder.Receive(frame.get()) >= 0) {
        const double seconds = static_cast<double>(frame->best_effort_timestamp) * av_q2d(timeBase);
        av_frame_unref(frame.get());
        return seconds;
      }
    }
    return -1.0;
  };
  EXPECT_DOUBLE_EQ(nextPicture(), 0.0);
  EXPECT_LT(nextPicture(), 0.2);
  ASSERT_GE(session.Seek(1500000), 0);
  const double afterSeek = nextPicture();
  EXPECT_GE(afterSeek, 0.4) << "pictures held from before the seek were flushed";
  EXPECT_LE(afterSeek, 1.5);
}

// A read of a pipe that has a writer but gets no data waits until the interrupt check says stop.
TEST(InputSessionReadTest, AnInterruptEndsAReadThatWaitsOnAPipe) {
  const std::string path = testing::TempDir() + "quorbel_session_pipe";
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // A writer that writes a few samples, then nothing more.
  const int writer = open(path.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, std::string(16, '\0').data(), 16), 16);
  std::atomic<bool> giveUp{false};
  std::promise<int> opened;
  std::atomic<int> read{1};
  std::thread reader([&] {
    InputSession session;
    opened.set_value(
        session.Open(path, av_find_input_format("s16le"), nullptr, [&] { return giveUp.load(); }));
    const PacketPtr packet = MakePacket();
    int result = 0;
    while ((result = session.ReadPacket(packet.get())) >= 0) av_packet_unref(packet.get());
    read = result;
  });
  EXPECT_EQ(opened.get_future().get(), 0);
  giveUp = true;
  reader.join();
  EXPECT_EQ(read, AVERROR_EXIT);
  close(writer);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quorbel::media
