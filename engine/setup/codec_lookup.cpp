/*
 * Resolves a user-given codec name to a library encoder or decoder of the required media type,
 * first translating a few retired names through a fixed table. Error texts quote the name as the
 * user wrote it rather than the translated one, and any failure leaves the choice empty.
 */
#include "setup/codec_lookup.h"

#include <string_view>

#include "base/text.h"

namespace quorbel {

namespace {

struct CodecAlias {
  std::string_view name;
  std::string_view libraryName;
};
// Encoders of an earlier library generation, by the name that now does their job.
constexpr CodecAlias kCodecAliases[] = {
    {"libfaac", "aac"},
    {"mpeg4aac", "aac"},
    {"libamr_nb", "libopencore_amrnb"},
};

// The match is exact and case-sensitive; a name missing from the table is passed through
// unchanged.
std::string LibraryCodecName(const std::string& name) {
  for (const CodecAlias& alias : kCodecAliases) {
    if (alias.name == name) return std::string(alias.libraryName);
  }
  return name;
}

}  // namespace

bool LookupCodec(TCustomFFmpeg& job, const std::string& name, AVMediaType type, bool encoder,
                 CodecChoice& choice) {
  // The choice is reset first, so every return leaves either a found codec or id NONE with a null
  // codec.
  choice = CodecChoice();
  if (name.empty()) return true;
  const char* kind = encoder ? "encoder" : "decoder";
  const std::string libraryName = LibraryCodecName(name);
  const AVCodec* codec = encoder ? avcodec_find_encoder_by_name(libraryName.c_str())
                                 : avcodec_find_decoder_by_name(libraryName.c_str());
  if (codec == nullptr) {
    job.LastErrorText = StrPrintf("Unknown %s '%s'", kind, name.c_str());
    job.OptionRejected = true;
    return false;
  }
  // A name found under the wrong media type, such as an audio encoder asked for video, is rejected
  // rather than used.
  if (codec->type != type) {
    job.LastErrorText = StrPrintf("Invalid %s type '%s'", kind, name.c_str());
    job.OptionRejected = true;
    return false;
  }
  choice.id = codec->id;
  choice.codec = codec;
  return true;
}

}  // namespace quorbel
