// The mapping of the formats of today's codecs: the codec items name the encoders with the speed
// settings they convert at, a "(CRF n)" quality item becomes the encoder's constant-quality
// option and a "Kbps" item its bit rate; stream copy copies the video, audio and subtitles.
#pragma once

#include "core/setting_controls.h"
#include "quorbel/options.h"

namespace quorbel::app {

// Writes only the fields it names. A text it cannot read (a codec, rate or size it does not
// know) throws ConversionError before any field is written. No video codec: no video.
void CurrentCodecMapping(const SettingControls& controls, TOutputOptions& options);

}  // namespace quorbel::app
