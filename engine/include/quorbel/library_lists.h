// What the linked media libraries offer: their encoders and their container formats.
#pragma once

#include <string>
#include <vector>

namespace quorbel {

struct TEncoderInfo {
  std::string Name;         // as the "vcodec", "acodec" and "scodec" options take it
  std::string Kind;         // "video", "audio" or "subtitle"
  std::string Description;  // the libraries' long name
};

struct TFormatInfo {
  std::string Name;        // as the "f" option takes it
  bool CanRead = false;    // a demuxer reads it
  bool CanWrite = false;   // a muxer writes it
  std::string Extensions;  // the muxer's, comma-separated; empty when none
  std::string Description;
};

// The encoders of video, audio and subtitles, sorted by kind, then by name.
std::vector<TEncoderInfo> LibraryEncoders();
// The container formats, sorted by name; a demuxer that answers to several names
// ("mov,mp4,m4a,3gp,3g2,mj2") is listed under each of them.
std::vector<TFormatInfo> LibraryFormats();

}  // namespace quorbel
