// Profiles of the formats of today's codecs: constant-quality items first, then bit rates; sizes
// up to 3840 x 2160; Opus always at its encoder's own 48000 Hz.
#include <string>

#include "core/current_codec_lists.h"
#include "core/profile_routines.h"

namespace quorbel::app::profiles {

namespace {

// The frame sizes offered for every video format here; FillVideo selects the first, the source's
// own size.
const ItemList kVideoSizes = {"Original Video Size", "640 x 360",   "854 x 480",  "1280 x 720",
                              "1920 x 1080",         "2560 x 1440", "3840 x 2160"};
// The first item is the kOriginalFrameRate text, which FillVideo selects, so the source's frame
// rate is kept unless changed.
const ItemList kFrameRates = {std::string(kOriginalFrameRate),
                              "23.976 fps",
                              "24 fps",
                              "25 fps",
                              "29.97 fps",
                              "30 fps",
                              "50 fps",
                              "60 fps"};
const ItemList kVideoBitrates = {"1000 Kbps", "2000 Kbps", "4000 Kbps", "8000 Kbps", "16000 Kbps"};
const ItemList kAacBitrates = {"96 Kbps", "128 Kbps", "160 Kbps", "192 Kbps", "256 Kbps"};
const ItemList kAacSamplingRates = {"44100 Hz", "48000 Hz"};
const ItemList kOpusBitrates = {"64 Kbps", "96 Kbps", "128 Kbps", "160 Kbps", "192 Kbps", "256 Kbps"};
const ItemList kOpusSamplingRates = {"48000 Hz"};
const ItemList kLosslessSamplingRates = {std::string(kOriginalSamplingRate), "44100 Hz", "48000 Hz",
                                         "96000 Hz"};

// The constant-quality items of an encoder's scale, then the bit rates.
ItemList VideoQualities(int high, int good, int medium, int small) {
  // For H.264, (20, 23, 26, 30) gives "High quality (CRF 20)", "Good quality (CRF 23)", "Medium
  // quality (CRF 26)" and "Small file (CRF 30)", followed by the five bit rates: nine items in
  // all.
  ItemList items = {"High quality (CRF " + std::to_string(high) + ")",
                    "Good quality (CRF " + std::to_string(good) + ")",
                    "Medium quality (CRF " + std::to_string(medium) + ")",
                    "Small file (CRF " + std::to_string(small) + ")"};
  items.insert(items.end(), kVideoBitrates.begin(), kVideoBitrates.end());
  return items;
}

// A video format: one codec at the "Good quality" item of its scale, the source's size and rate.
void FillVideo(SettingControls& controls, std::string_view codec, const ItemList& qualities) {
  Fill(controls.ComboVideoCodec, {std::string(codec)}, codec);
  // qualities[1] is the "Good quality" item only because VideoQualities puts it second; reordering
  // those items changes every video format's default.
  Fill(controls.ComboVideoBitrate, qualities, qualities[1]);
  Fill(controls.ComboVideoSize, kVideoSizes, "Original Video Size");
  Fill(controls.ComboVideoFramerate, kFrameRates, kOriginalFrameRate);
  // Channels and aspect ratio are only selected here, not refilled, and the audio lists are left
  // to FillAac or FillOpus.
  SelectStereoOriginal(controls);
}

void FillAac(SettingControls& controls) {
  Fill(controls.ComboAudioCodec, {std::string(kAacCodec)}, kAacCodec);
  Fill(controls.ComboAudioBitrate, kAacBitrates, "128 Kbps");
  Fill(controls.ComboSamplingRate, kAacSamplingRates, "48000 Hz");
}

void FillOpus(SettingControls& controls) {
  Fill(controls.ComboAudioCodec, {std::string(kOpusCodec)}, kOpusCodec);
  Fill(controls.ComboAudioBitrate, kOpusBitrates, "128 Kbps");
  // The Opus list holds only 48000 Hz, so no other sampling rate can be chosen.
  Fill(controls.ComboSamplingRate, kOpusSamplingRates, "48000 Hz");
}

// Lossless audio has no bit-rate choice: that list holds only the kLossless item. The sampling
// rate defaults to the kOriginalSamplingRate item, which keeps the source's rate.
void FillLossless(SettingControls& controls, std::string_view codec) {
  EmptyVideoLists(controls);
  Fill(controls.ComboAudioCodec, {std::string(codec)}, codec);
  Fill(controls.ComboAudioBitrate, {std::string(kLossless)}, kLossless);
  Fill(controls.ComboSamplingRate, kLosslessSamplingRates, kOriginalSamplingRate);
  SelectStereoOriginal(controls);
}

}  // namespace

void ProfileMp4H264(SettingControls& controls) {
  FillVideo(controls, kH264Codec, VideoQualities(20, 23, 26, 30));
  FillAac(controls);
}

void ProfileMp4Hevc(SettingControls& controls) {
  FillVideo(controls, kHevcCodec, VideoQualities(22, 26, 28, 32));
  FillAac(controls);
}

void ProfileWebmVp9(SettingControls& controls) {
  FillVideo(controls, kVp9Codec, VideoQualities(24, 31, 36, 42));
  FillOpus(controls);
}

void ProfileMkvAv1(SettingControls& controls) {
  FillVideo(controls, kAv1Codec, VideoQualities(25, 32, 38, 45));
  FillOpus(controls);
}

// Stream copy offers no encoding choice: both codec lists hold only kStreamCopy, and every
// bit-rate, size, frame-rate and sampling-rate list holds only the kNotApplicable item.
void ProfileMkvCopyStreams(SettingControls& controls) {
  const ItemList notApplicable = {std::string(kNotApplicable)};
  Fill(controls.ComboVideoCodec, {std::string(kStreamCopy)}, kStreamCopy);
  Fill(controls.ComboVideoBitrate, notApplicable, kNotApplicable);
  Fill(controls.ComboVideoSize, notApplicable, kNotApplicable);
  Fill(controls.ComboVideoFramerate, notApplicable, kNotApplicable);
  Fill(controls.ComboAudioCodec, {std::string(kStreamCopy)}, kStreamCopy);
  Fill(controls.ComboAudioBitrate, notApplicable, kNotApplicable);
  Fill(controls.ComboSamplingRate, notApplicable, kNotApplicable);
  SelectStereoOriginal(controls);
}

void ProfileFlac(SettingControls& controls) {
  FillLossless(controls, kFlacCodec);
}

void ProfileOpus(SettingControls& controls) {
  // Opus alone uses the same audio lists as WebM VP9, with the video lists cleared first.
  EmptyVideoLists(controls);
  FillOpus(controls);
  SelectStereoOriginal(controls);
}

void ProfileM4aAlac(SettingControls& controls) {
  FillLossless(controls, kAlacCodec);
}

}  // namespace quorbel::app::profiles
