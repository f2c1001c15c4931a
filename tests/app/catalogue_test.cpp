/*
 * Checks the format catalogue and the display lines built from it. Each row's `FileTag` must be
 * its display name's extension in upper case, and each row keeps a fixed position with `TypeNo`
 * equal to that position. The display list must hold every format exactly once, with separator
 * lines at fixed places and the newer formats at the end. `FindFormat` must resolve a display line
 * only by an exact match, and `IsSeparatorLine` is probed with near misses.
 */
#include "core/format_catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace quorbel::app {
namespace {

// Takes the text between the last "(*." and the closing ")". For "iPod (*.mp4)" (size 12), `open`
// is 5, so `substr(8, 12 - 5 - 4 = 3)` gives "mp4", which upper-cases to "MP4".
TEST(FormatCatalogue, FileTagIsTheUpperCasedExtensionOfTheDisplayName) {
  for (const TheAVCodec& row : FormatCatalogue()) {
    const std::string name(row.DisplayName);
    const size_t open = name.rfind("(*.");
    ASSERT_NE(open, std::string::npos) << name;
    ASSERT_EQ(name.back(), ')') << name;
    std::string extension = name.substr(open + 3, name.size() - open - 4);
    // Each char is cast to `unsigned char` before `std::toupper`, because a negative `char` value
    // is not a valid argument to it.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(row.FileTag, extension) << name;
  }
}

// Pins each row's tag and `TypeNo` to its index.
TEST(FormatCatalogue, KeepsItsOwnOrderWithAsfAmongTheAudioFormats) {
  // 3GPP; iPod, Apple TV, iPod Touch, iPhone; containers; audio; Zune ... BlackBerry.
  const std::vector<std::string> tags = {
      "3GP", "3G2", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4", "MP4",
      "AVI", "AVI", "AVI", "AVI", "MOV", "MP4", "MPG", "MPG", "RM", "WMV", "SWF", "FLV", "MPG", "MPG", "VOB",
      "AAC", "ASF", "AU", "M4A", "MP3", "OGG", "RA", "WAV", "WMA", "MP2", "MP4", "WMV", "MP4", "MP4", "MP4",
      "MP4", "MP4", "AVI", "AVI", "AVI", "AVI", "MP4", "AVI", "3GP",
      // Today's codecs, after the first 54 so that no stored type number changes its format.
      "MP4", "MP4", "WEBM", "MKV", "MKV", "FLAC", "OPUS", "M4A"};
  // Asserting the size first keeps the loop's indexing inside the catalogue and makes the 62
  // listed tags cover every row.
  ASSERT_EQ(FormatCatalogue().size(), 62u);
  for (size_t i = 0; i < tags.size(); ++i) {
    EXPECT_EQ(FormatCatalogue()[i].FileTag, tags[i]) << i;
    // `TypeNo` must equal the row's index, so inserting a row anywhere but the end renumbers every
    // row after it.
    EXPECT_EQ(FormatCatalogue()[i].TypeNo, static_cast<int>(i));
  }
  // The tags cannot tell the many MP4 rows apart, so these names pin some positions. For example,
  // index 31 holds ASF between AAC at 30 and AU at 32.
  EXPECT_EQ(FormatCatalogue()[2].DisplayName, "iPod (*.mp4)");
  EXPECT_EQ(FormatCatalogue()[5].DisplayName, "Apple TV (*.mp4)");
  EXPECT_EQ(FormatCatalogue()[9].DisplayName, "iPod Touch (*.mp4)");
  EXPECT_EQ(FormatCatalogue()[12].DisplayName, "iPhone (*.mp4)");
  EXPECT_EQ(FormatCatalogue()[27].DisplayName, "Video CD (*.mpg)");
  EXPECT_EQ(FormatCatalogue()[28].DisplayName, "Super Video CD (*.mpg)");
  EXPECT_EQ(FormatCatalogue()[31].DisplayName, "ASF - Advance Streaming Format (*.asf)");
  EXPECT_EQ(FormatCatalogue()[53].DisplayName, "BlackBerry 3GP Video (*.3gp)");
}

// 71 lines are 62 formats plus 9 separators. Each non-separator line must resolve through
// `FindFormat`, and a failed set insert means a format is shown twice.
TEST(OutputFormatLines, ShowEveryFormatOnceWithNineSeparators) {
  const auto& lines = OutputFormatLines();
  ASSERT_EQ(lines.size(), 71u);
  // These positions are 1-based, compared with `i + 1`; the first separator is `lines[18]`.
  const std::set<size_t> separators = {19, 29, 33, 38, 42, 46, 49, 55, 63};  // 1-based display positions
  std::set<std::string_view> shown;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (separators.count(i + 1) != 0) {
      EXPECT_EQ(lines[i], SeparatorLine) << i;
      continue;
    }
    EXPECT_FALSE(IsSeparatorLine(lines[i])) << lines[i];
    const TheAVCodec* row = FindFormat(lines[i]);
    ASSERT_NE(row, nullptr) << lines[i];
    EXPECT_TRUE(shown.insert(row->DisplayName).second) << lines[i];
  }
  EXPECT_EQ(shown.size(), 62u);
  EXPECT_EQ(lines.front(), "3GP - Mobile Video Format (*.3gp)");
  // The display order differs from the catalogue's own: ASF is third here but at index 31 in the
  // catalogue.
  EXPECT_EQ(lines[2], "ASF - Advance Streaming Format (*.asf)");
  // A stored list position keeps its line: the new lines follow the first 62.
  EXPECT_EQ(lines[61], "iRiver PMP100 (*.avi)");
  // `lines[62]` is the separator at position 63, so the 8 lines from index 63 to 70 are the newer
  // formats.
  const std::vector<std::string_view> appended(lines.begin() + 63, lines.end());
  EXPECT_EQ(appended, (std::vector<std::string_view>{
                          "MP4 - H.264 Video (*.mp4)", "MP4 - H.265/HEVC Video (*.mp4)",
                          "WebM - VP9 Video (*.webm)", "MKV - AV1 Video (*.mkv)",
                          "MKV - Copy Streams (*.mkv)", "FLAC - Free Lossless Audio (*.flac)",
                          "OPUS - Opus Audio (*.opus)", "M4A - Apple Lossless Audio (*.m4a)"}));
}

// The cases show that `IsSeparatorLine` accepts a line not starting with the blanks: a leading "x"
// before 14 blanks and four dashes still counts. It rejects 13 blanks, and it rejects three
// dashes.
TEST(OutputFormatLines, SeparatorIsFourteenBlanksAndFortyOneDashes) {
  EXPECT_EQ(SeparatorLine, std::string(14, ' ') + std::string(41, '-'));
  EXPECT_TRUE(IsSeparatorLine(SeparatorLine));
  EXPECT_TRUE(IsSeparatorLine(std::string("x").append(14, ' ').append("----")));
  EXPECT_FALSE(IsSeparatorLine(std::string(13, ' ') + "----"));
  EXPECT_FALSE(IsSeparatorLine(std::string(14, ' ') + "---"));
}

// Lookup is exact. A case difference, a trailing space, the separator line or the empty string all
// give `nullptr`.
TEST(FindFormat, MatchesExactlyAndCaseSensitively) {
  ASSERT_NE(FindFormat("iPod (*.mp4)"), nullptr);
  // The found row's `TypeNo` must equal the numeric value of `FormatType::kIPod`, tying that enum
  // to the catalogue position.
  EXPECT_EQ(FindFormat("iPod (*.mp4)")->TypeNo, static_cast<int>(FormatType::kIPod));
  EXPECT_EQ(FindFormat("ipod (*.mp4)"), nullptr);
  EXPECT_EQ(FindFormat("iPod (*.mp4) "), nullptr);
  EXPECT_EQ(FindFormat(SeparatorLine), nullptr);
  EXPECT_EQ(FindFormat(""), nullptr);
}

}  // namespace
}  // namespace quorbel::app
