// The media types on the player's pins. Compressed streams arrive either from the libraries'
// splitter (a codec description block: the stream's codec parameters) or from a registered
// splitter such as the WMV Parser (FourCC or format-tag subtypes with VIDEOINFOHEADER or
// WAVEFORMATEX blocks); decoded streams travel as the libraries' frames, by reference.
#pragma once

#include "base/av_ptr.h"
#include "dshow/media_type.h"

namespace quorbel::player {

using namespace quorbel::dshow;

// Compressed packets described by a codec description block.
inline constexpr GUID MEDIASUBTYPE_LibraryPackets = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C01}");
inline constexpr GUID FORMAT_CodecDescription = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C02}");
// Decoded frames (IFrameSample); the format block is a codec description of the decoder's output.
inline constexpr GUID MEDIASUBTYPE_DecodedFrames = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C03}");

// A type of `major` (video or audio) and `subtype` whose block describes `parameters`.
CMediaType DescribeCodec(const GUID& major, const GUID& subtype, const AVCodecParameters& parameters);

// Fills `parameters` from a type the decoders take: a codec description, or a FourCC /
// format-tag subtype with its VIDEOINFOHEADER / WAVEFORMATEX block and the codec's extra data
// after it. False when the type is not one of those, its block is short, or the libraries know
// no codec for its tag.
bool CodecParametersOf(const AM_MEDIA_TYPE& type, AVCodecParameters& parameters);

}  // namespace quorbel::player
