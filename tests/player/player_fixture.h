// What the player's tests share: a fixture with a scratch folder, registries with and without
// the WMV Parser and players with one decoding thread, and what they ask of files and reports.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/input_session.h"
#include "player.h"
#include "quorbel/fixtures.h"

namespace quorbel::player {

using fixtures::Fixture;
namespace fs = std::filesystem;

inline constexpr long kEndLimitMs = 30000;

// The frames the libraries decode from the file's main stream of `type`.
inline int CountFrames(const std::string& path, AVMediaType type) {
  media::InputSession session;
  if (session.Open(path) < 0 || session.FindStreamInfo() < 0) return -1;
  const int stream = av_find_best_stream(session.Context(), type, -1, -1, nullptr, 0);
  if (stream < 0) return -1;
  media::Decoder& decoder = session.DecoderOf(stream);
  if (decoder.Open(1) < 0) return -1;
  int count = 0;
  PacketPtr packet = MakePacket();
  FramePtr frame = MakeFrame();
  auto drain = [&] {
    while (decoder.Receive(frame.get()) >= 0) ++count;
  };
  while (session.ReadPacket(packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      decoder.Send(packet.get());
      drain();
    }
    av_packet_unref(packet.get());
  }
  decoder.Send(nullptr);
  drain();
  return count;
}

// Descriptors of this process open on `path`.
inline int OpenDescriptors(const std::string& path) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::equivalent(fs::read_symlink(entry.path(), error), path, error)) ++count;
  }
  return count;
}

inline const StreamReport* StreamOf(const std::vector<StreamReport>& streams, bool video) {
  for (const StreamReport& stream : streams) {
    if (stream.video == video) return &stream;
  }
  return nullptr;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quorbel-player-XXXXXX";
    dir_ = ::mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // One decoding thread: the libraries' frame threads synchronise in ways a thread checker
  // cannot see.
  std::unique_ptr<Player> MakePlayer(Registry registry) {
    auto player = std::make_unique<Player>(std::move(registry), renderers_);
    player->SetCodecThreads(1);
    return player;
  }
  Registry EmptyRegistry() { return Registry(dir_ / "empty-registry"); }
  // A registry with the WMV Parser, registered as reg.sh registers it for a user.
  Registry RegistryWithWmvParser() {
    const fs::path path = dir_ / "registry";
    ::setenv("QUORBEL_REGISTRY", path.c_str(), 1);
    const int status = std::system((std::string(QUORBEL_REG_SH) + " >/dev/null").c_str());
    ::unsetenv("QUORBEL_REGISTRY");
    EXPECT_EQ(status, 0);
    return Registry(path);
  }

  fs::path dir_;
  NullRendererFactory renderers_;
};

}  // namespace quorbel::player
