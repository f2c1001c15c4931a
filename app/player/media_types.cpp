/*
 * Converts between the libraries' codec parameters and the media types carried on pins.
 * DescribeCodec packs an AVCodecParameters into a packed CodecDescription with the codec's extra
 * data after it. CodecParametersOf reverses that packing. It can instead build parameters from a
 * FourCC or format-tag subtype with a VIDEOINFOHEADER or WAVEFORMATEX block, looking the tag up in
 * the libraries' RIFF tag tables. Each reader copies the fixed block out with memcpy and checks
 * the declared extra-data length against the bytes left in the format block. Each then ends in
 * SetExtradata, which replaces any extra data the parameters held.
 */
#include "media_types.h"

#include <cstring>
#include <vector>

#include "wmsdk/format_blocks.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace quorbel::player {

namespace {

#pragma pack(push, 1)
// Packed to one-byte alignment, so the layout is 64 bytes with no padding. DescribeCodec writes it
// and FromDescription reads it field for field, so the two must change together. The extra data
// starts right after these 64 bytes.
struct CodecDescription {
  int32_t codecType;
  int32_t codecId;
  uint32_t codecTag;
  int32_t format;
  int64_t bitRate;
  int32_t bitsPerCodedSample;
  int32_t width;
  int32_t height;
  int32_t aspectNum;
  int32_t aspectDen;
  int32_t sampleRate;
  int32_t channels;
  int32_t blockAlign;
  int32_t frameSize;
  int32_t extradataSize;  // bytes of extra data that follow
};
#pragma pack(pop)

// The old extra data is freed first, so a repeated call does not leak and a zero size leaves the
// parameters with none. The buffer gets AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes past the data,
// as the libraries require of extra data. It returns false only when the allocation fails, with
// extradata null and a size of 0.
bool SetExtradata(AVCodecParameters& parameters, const BYTE* bytes, std::size_t size) {
  av_freep(&parameters.extradata);
  parameters.extradata_size = 0;
  if (size == 0) return true;
  parameters.extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (parameters.extradata == nullptr) return false;
  std::memcpy(parameters.extradata, bytes, size);
  parameters.extradata_size = static_cast<int>(size);
  return true;
}

bool FromDescription(const AM_MEDIA_TYPE& type, AVCodecParameters& parameters) {
  CodecDescription description;
  if (type.cbFormat < sizeof description || type.pbFormat == nullptr) return false;
  // The description is copied into a local rather than read through a cast pointer, because
  // pbFormat need not be aligned for the int64_t field.
  std::memcpy(&description, type.pbFormat, sizeof description);
  // The negative test comes first, so the cast cannot turn -1 into a huge size. With cbFormat 80
  // and the 64-byte description, 16 bytes remain: an extradataSize of 16 passes and 17 fails.
  if (description.extradataSize < 0 ||
      static_cast<std::size_t>(description.extradataSize) > type.cbFormat - sizeof description) {
    return false;
  }
  parameters.codec_type = static_cast<AVMediaType>(description.codecType);
  parameters.codec_id = static_cast<AVCodecID>(description.codecId);
  parameters.codec_tag = description.codecTag;
  parameters.format = description.format;
  parameters.bit_rate = description.bitRate;
  parameters.bits_per_coded_sample = description.bitsPerCodedSample;
  parameters.width = description.width;
  parameters.height = description.height;
  parameters.sample_aspect_ratio = {description.aspectNum, description.aspectDen};
  parameters.sample_rate = description.sampleRate;
  // The previous layout is released before a default one of the given count is set. A count of
  // zero or below leaves no layout, as for video.
  av_channel_layout_uninit(&parameters.ch_layout);
  if (description.channels > 0) av_channel_layout_default(&parameters.ch_layout, description.channels);
  parameters.block_align = description.blockAlign;
  parameters.frame_size = description.frameSize;
  return SetExtradata(parameters, type.pbFormat + sizeof description,
                      static_cast<std::size_t>(description.extradataSize));
}

bool FromVideoInfo(const AM_MEDIA_TYPE& type, AVCodecParameters& parameters) {
  wmsdk::VIDEOINFOHEADER header;
  if (type.cbFormat < sizeof header || type.pbFormat == nullptr) return false;
  std::memcpy(&header, type.pbFormat, sizeof header);
  const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
  // The subtype's Data1 is taken as the FourCC. An unknown tag maps to AV_CODEC_ID_NONE and
  // rejects the type.
  const AVCodecID id = av_codec_get_id(tables, type.subtype.Data1);
  if (id == AV_CODEC_ID_NONE) return false;
  parameters.codec_type = AVMEDIA_TYPE_VIDEO;
  parameters.codec_id = id;
  parameters.codec_tag = type.subtype.Data1;
  parameters.width = header.bmiHeader.biWidth;
  // A negative biHeight marks a top-down bitmap, and its magnitude is the height: -480 gives 480.
  parameters.height = header.bmiHeader.biHeight < 0 ? -header.bmiHeader.biHeight : header.bmiHeader.biHeight;
  parameters.bits_per_coded_sample = header.bmiHeader.biBitCount;
  // biSize counts the bitmap header plus any codec data appended to it. The excess is treated as
  // extra data starting right after the VIDEOINFOHEADER: a biSize 12 bytes over the header gives
  // 12 bytes.
  const std::size_t extra = header.bmiHeader.biSize > sizeof(wmsdk::BITMAPINFOHEADER)
                                ? header.bmiHeader.biSize - sizeof(wmsdk::BITMAPINFOHEADER)
                                : 0;
  if (extra > type.cbFormat - sizeof header) return false;
  return SetExtradata(parameters, type.pbFormat + sizeof header, extra);
}

bool FromWaveFormat(const AM_MEDIA_TYPE& type, AVCodecParameters& parameters) {
  wmsdk::WAVEFORMATEX format;
  if (type.cbFormat < sizeof format || type.pbFormat == nullptr) return false;
  std::memcpy(&format, type.pbFormat, sizeof format);
  const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tables, format.wFormatTag);
  // A zero channel count is rejected because a default layout needs at least one channel.
  if (id == AV_CODEC_ID_NONE || format.nChannels == 0) return false;
  parameters.codec_type = AVMEDIA_TYPE_AUDIO;
  parameters.codec_id = id;
  parameters.codec_tag = format.wFormatTag;
  parameters.sample_rate = static_cast<int>(format.nSamplesPerSec);
  av_channel_layout_uninit(&parameters.ch_layout);
  av_channel_layout_default(&parameters.ch_layout, format.nChannels);
  parameters.block_align = format.nBlockAlign;
  parameters.bits_per_coded_sample = format.wBitsPerSample;
  // Bytes per second are widened before being multiplied by 8 into bits: 16000 gives 128000.
  parameters.bit_rate = static_cast<int64_t>(format.nAvgBytesPerSec) * 8;
  // cbSize counts the codec bytes that follow the WAVEFORMATEX.
  if (format.cbSize > type.cbFormat - sizeof format) return false;
  return SetExtradata(parameters, type.pbFormat + sizeof format, format.cbSize);
}

}  // namespace

CMediaType DescribeCodec(const GUID& major, const GUID& subtype, const AVCodecParameters& parameters) {
  CodecDescription description{};
  description.codecType = parameters.codec_type;
  description.codecId = parameters.codec_id;
  description.codecTag = parameters.codec_tag;
  description.format = parameters.format;
  description.bitRate = parameters.bit_rate;
  description.bitsPerCodedSample = parameters.bits_per_coded_sample;
  description.width = parameters.width;
  description.height = parameters.height;
  description.aspectNum = parameters.sample_aspect_ratio.num;
  description.aspectDen = parameters.sample_aspect_ratio.den;
  description.sampleRate = parameters.sample_rate;
  description.channels = parameters.ch_layout.nb_channels;
  description.blockAlign = parameters.block_align;
  description.frameSize = parameters.frame_size;
  // Null extra data is written as size 0 whatever extradata_size says, so the block never claims
  // bytes it lacks.
  description.extradataSize = parameters.extradata != nullptr ? parameters.extradata_size : 0;

  // The header and extra data go into one contiguous block for SetFormat: 64 bytes plus 10 of
  // extra data make 74.
  std::vector<BYTE> block(sizeof description + static_cast<std::size_t>(description.extradataSize));
  std::memcpy(block.data(), &description, sizeof description);
  if (description.extradataSize > 0) {
    std::memcpy(block.data() + sizeof description, parameters.extradata,
                static_cast<std::size_t>(description.extradataSize));
  }
  CMediaType type(major, subtype);
  type.formattype = FORMAT_CodecDescription;
  type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
  return type;
}

bool CodecParametersOf(const AM_MEDIA_TYPE& type, AVCodecParameters& parameters) {
  if (type.majortype != MEDIATYPE_Video && type.majortype != MEDIATYPE_Audio) return false;
  // A codec description is accepted whatever the subtype is.
  if (type.formattype == FORMAT_CodecDescription) return FromDescription(type, parameters);
  // With Data1 zeroed, the rest of the subtype must equal what MediaSubtypeFromFourCC gives for 0.
  // Only subtypes that differ from it in Data1 alone go on to the tag lookups.
  GUID base = type.subtype;
  base.Data1 = 0;
  if (base != MediaSubtypeFromFourCC(0)) return false;
  if (type.majortype == MEDIATYPE_Video && type.formattype == FORMAT_VideoInfo) {
    return FromVideoInfo(type, parameters);
  }
  if (type.majortype == MEDIATYPE_Audio && type.formattype == FORMAT_WaveFormatEx) {
    return FromWaveFormat(type, parameters);
  }
  // Other pairings, such as audio with a VIDEOINFOHEADER, end here.
  return false;
}

}  // namespace quorbel::player
