// The item texts of the formats of today's codecs that their mapping reads: the codec names, the
// constant-quality items ("... (CRF n)", each encoder on its own scale) and the items of a list
// that does not apply (stream copy, lossless audio).
#pragma once

#include <string_view>

namespace quorbel::app {

inline constexpr std::string_view kH264Codec = "H.264";
inline constexpr std::string_view kHevcCodec = "H.265/HEVC";
inline constexpr std::string_view kVp9Codec = "VP9";
inline constexpr std::string_view kAv1Codec = "AV1";
inline constexpr std::string_view kAacCodec = "AAC";
inline constexpr std::string_view kOpusCodec = "Opus";
inline constexpr std::string_view kFlacCodec = "FLAC";
inline constexpr std::string_view kAlacCodec = "ALAC";

inline constexpr std::string_view kStreamCopy = "Copy (no re-encoding)";
inline constexpr std::string_view kNotApplicable = "Not applicable (streams copied)";
inline constexpr std::string_view kLossless = "Lossless";
inline constexpr std::string_view kOriginalSamplingRate = "Original Sampling Rate";
inline constexpr std::string_view kOriginalFrameRate = "Auto";

}  // namespace quorbel::app
