// The three formats that author onto a disc: what a Video CD, Super Video CD or DVD carries, and
// how a job of such a format is made to write it. The engine's target preset (vcd, svcd, dvd)
// writes the standard's container, packet size, mux rate, buffer sizes and navigation packets;
// the profile's own choices are given after it and so still count where the standard allows them.
// A choice the standard does not allow is replaced by the nearest one it does, and a line in the
// "quorbel.disc" log category says so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quorbel/options.h"

namespace quorbel::app {

enum class Disc { kVideoCd, kSuperVideoCd, kDvd };

// The disc a catalogue row's format writes for; none for every other format.
std::optional<Disc> DiscOfFormat(int typeNo);

// Makes the options the general mapping filled a file for `disc`. The frame-rate choice
// ("29.97 fps [NTSC]", "25 fps [PAL]", ...) decides the norm: 25 PAL, 29.97 NTSC, 23.976 film
// where the disc carries it; a rate the disc does not carry becomes the nearest it does (50 and
// 59.94 count as fields of 25 and 29.97). The preset of that norm goes first in the option text;
// the frame rate, size, sampling rate, audio bit-rate, channels and video bit-rate the disc does
// not carry are replaced.
void ApplyDiscStandard(Disc disc, std::string_view frameRateText, TOutputOptions& options);

// The picture shape the disc carries nearest to `ratio` ("4:3", "16:9" or a number such as
// "1.3333"): 4:3 on a Video CD, 4:3 or 16:9 on the others.
std::string DiscAspectRatio(Disc disc, const std::string& ratio);

}  // namespace quorbel::app
