/*
 * Lists the linked libraries' video, audio and subtitle encoders and their container formats. Each
 * list is built in a std::map and so comes out sorted: encoders by kind name ("audio", "subtitle",
 * "video") then codec name, formats by name. A format read by a demuxer and written by a muxer of
 * the same name becomes one entry with both flags.
 */
#include "quorbel/library_lists.h"

#include <map>
#include <sstream>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace quorbel {

namespace {

// Null for every other media type, which LibraryEncoders then leaves out.
const char* KindName(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      return "video";
    case AVMEDIA_TYPE_AUDIO:
      return "audio";
    case AVMEDIA_TYPE_SUBTITLE:
      return "subtitle";
    default:
      return nullptr;
  }
}

// long_name and extensions may be null; they become empty strings.
std::string Text(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

std::vector<TEncoderInfo> LibraryEncoders() {
  std::map<std::pair<std::string, std::string>, std::string> sorted;
  void* cursor = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&cursor)) {
    const char* kind = KindName(codec->type);
    // A kind and name seen twice keep the later description.
    if (av_codec_is_encoder(codec) != 0 && kind != nullptr)
      sorted[{kind, codec->name}] = Text(codec->long_name);
  }
  std::vector<TEncoderInfo> encoders;
  // The key's first part is the kind, its second the codec name.
  for (auto& [key, description] : sorted) encoders.push_back({key.second, key.first, description});
  return encoders;
}

std::vector<TFormatInfo> LibraryFormats() {
  std::map<std::string, TFormatInfo> sorted;
  void* cursor = nullptr;
  while (const AVInputFormat* demuxer = av_demuxer_iterate(&cursor)) {
    // A demuxer's name may list several names separated by commas ("mov,mp4,m4a,3gp,3g2,mj2");
    // each becomes its own readable entry.
    std::istringstream names(demuxer->name);
    for (std::string name; std::getline(names, name, ',');) {
      TFormatInfo& format = sorted[name];
      format.Name = name;
      format.CanRead = true;
      // Among demuxers the first description found for a name stays.
      if (format.Description.empty()) format.Description = Text(demuxer->long_name);
    }
  }
  cursor = nullptr;
  while (const AVOutputFormat* muxer = av_muxer_iterate(&cursor)) {
    TFormatInfo& format = sorted[muxer->name];
    format.Name = muxer->name;
    format.CanWrite = true;
    // Muxers are read after demuxers, so their extensions and description replace a demuxer's.
    format.Extensions = Text(muxer->extensions);
    format.Description = Text(muxer->long_name);
  }
  std::vector<TFormatInfo> formats;
  for (auto& [name, format] : sorted) formats.push_back(std::move(format));
  return formats;
}

}  // namespace quorbel
