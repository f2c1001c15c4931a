// The disc formats: the engine's target preset of the norm the frame rate implies goes first, and
// every choice the disc does not carry is replaced by the nearest one it does, with a log line.
#include "core/disc_standard.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>
#include <string>
#include <vector>

#include "core/format_catalogue.h"
#include "core/main_settings.h"
#include "core/option_mapping.h"
#include "core/row_job.h"

namespace quorbel::app {
namespace {

// The lines of the "quorbel.disc" log category while it lives.
class DiscLog {
 public:
  // The constructor empties the shared lines before installing Handle, so lines left by an earlier
  // DiscLog are never counted here. qInstallMessageHandler returns the handler it replaces, and
  // that handler is kept in previous_.
  DiscLog() {
    lines_.clear();
    previous_ = qInstallMessageHandler(&Handle);
  }
  // Putting back the previous handler ends the capture when the object leaves scope. Copying is
  // deleted so that only one object restores the saved handler.
  ~DiscLog() { qInstallMessageHandler(previous_); }
  DiscLog(const DiscLog&) = delete;
  DiscLog& operator=(const DiscLog&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  // Qt passes every message here, whatever its type. A null category is skipped before the
  // compare. Only messages whose category is exactly "quorbel.disc" are kept, and no message is
  // passed on to the previous handler.
  static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && std::string(context.category) == "quorbel.disc") {
      lines_.push_back(message.toStdString());
    }
  }

  // The lines are static because Handle is a plain function with no object to reach. Every DiscLog
  // shares them, so a second DiscLog created while one lives clears the first one's lines.
  static inline std::vector<std::string> lines_;
  QtMessageHandler previous_ = nullptr;
};

// One row of the parameterized disc test: the format line, the choices made on top of its profile,
// and the fields ApplyProfileOptions must write into the job.
struct DiscCase {
  const char* format;
  // Choices made after the profile; empty: the profile's default.
  const char* frameRate;
  const char* size;
  const char* audioCodec;
  const char* audioBitrate;
  const char* samplingRate;
  const char* channels;
  // The job.
  const char* target;
  const char* engineRate;
  const char* frameSize;
  // The rates are in bits per second and hertz: a "128 Kbps" choice replaced on a Video CD shows
  // up as 224000.
  int32_t audioBitrateOut;
  int32_t sampleRateOut;
  // What was replaced, in the order of the log.
  std::vector<std::string> replaced;
};

// The format list's lines exactly as shown, because SelectOutputFormat and the tests match them by
// text.
const char* const kVcd = "Video CD (*.mpg)";
const char* const kSvcd = "Super Video CD (*.mpg)";
const char* const kDvd = "DVD - VOB (*.vob)";

// clang-format off
const DiscCase kCases[] = {
    // The defaults of each profile are what the disc carries.
    {kVcd, "", "", "", "", "", "", "target=ntsc-vcd\n", "30000/1001", "352x240", 224000, 44100, {}},
    {kSvcd, "", "", "", "", "", "", "target=ntsc-svcd\n", "30000/1001", "480x480", 224000, 44100, {}},
    {kDvd, "", "", "", "", "", "", "target=ntsc-dvd\n", "30000/1001", "720x480", 224000, 48000, {}},
    // The PAL rate takes the PAL size; the NTSC size left selected is replaced.
    {kVcd, "25 fps [PAL]", "", "", "", "", "", "target=pal-vcd\n", "25", "352x288", 224000, 44100,
     {"frame size"}},
    {kDvd, "25 fps [PAL]", "", "", "", "", "", "target=pal-dvd\n", "25", "720x576", 224000, 48000,
     {"frame size"}},
    {kDvd, "25 fps [PAL]", "352 x 288 (CIF)", "", "", "", "", "target=pal-dvd\n", "25", "352x288", 224000,
     48000, {}},
    // Film where the disc carries it; a DVD takes 23.976 only as NTSC.
    {kVcd, "23.976 fps [NTSC]", "", "", "", "", "", "target=film-vcd\n", "24000/1001", "352x240", 224000,
     44100, {}},
    {kSvcd, "23.976 fps [NTSC]", "", "", "", "", "", "target=film-svcd\n", "24000/1001", "480x480", 224000,
     44100, {}},
    {kDvd, "23.976 fps [NTSC]", "", "", "", "", "", "target=ntsc-dvd\n", "30000/1001", "720x480", 224000,
     48000, {"frame rate"}},
    // Rates no disc carries: the nearest, field rates halved.
    {kVcd, "30.0 fps", "640 x 480", "", "128 Kbps", "", "Mono", "target=ntsc-vcd\n", "30000/1001", "352x240",
     224000, 44100, {"frame rate", "frame size", "audio bit-rate", "audio channels"}},
    {kSvcd, "50 fps", "704 x 576 (4CIF)", "", "40 Kbps", "", "", "target=pal-svcd\n", "25", "480x576", 64000,
     44100, {"frame rate", "frame size", "audio bit-rate"}},
    {kDvd, "59.94 fps", "640 x 480", "mp2", "32 Kbps", "44100 Hz", "", "target=ntsc-dvd\n", "30000/1001",
     "704x480", 64000, 48000, {"frame rate", "frame size", "sampling rate", "audio bit-rate"}},
    {kDvd, "24 fps", "352 x 240", "ac3", "320 Kbps", "96000 Hz", "", "target=ntsc-dvd\n", "30000/1001",
     "352x240", 320000, 48000, {"frame rate", "sampling rate"}},
};
// clang-format on

void PrintTo(const DiscCase& c, std::ostream* out) {
  *out << c.format << " " << c.frameRate << " " << c.size;
}

// Each instance gets one DiscCase through GetParam, and PrintTo names it by format, rate and size
// in failure messages.
class DiscMapping : public testing::TestWithParam<DiscCase> {};

// For the Video CD row with "30.0 fps", "640 x 480", "128 Kbps" and "Mono", the job gets
// target=ntsc-vcd, 30000/1001, 352x240, 224000 and 44100. Four lines name the replaced choices in
// that order.
TEST_P(DiscMapping, SetsThePresetAndReplacesWhatTheDiscDoesNotCarry) {
  const DiscCase& c = GetParam();
  MainSettings main;
  ASSERT_TRUE(main.SelectOutputFormat("3GP - Mobile Video Format (*.3gp)"));  // leaves "Mono"
  ASSERT_TRUE(main.SelectOutputFormat(c.format));
  // With no channel choice, "Stereo" is selected to undo the "Mono" left by the 3GP profile. Only
  // the "Mono" row then expects an "audio channels" replacement, and every row expects 2 channels
  // in the job.
  main.Controls.ComboAudioChannels.SelectText(*c.channels != '\0' ? c.channels : "Stereo");
  // Each entry binds a list of the window's controls to the item chosen for it, so one loop
  // selects all five choices.
  const struct {
    SettingList& list;
    const char* item;
  } choices[] = {{main.Controls.ComboVideoFramerate, c.frameRate},
                 {main.Controls.ComboVideoSize, c.size},
                 {main.Controls.ComboAudioCodec, c.audioCodec},
                 {main.Controls.ComboAudioBitrate, c.audioBitrate},
                 {main.Controls.ComboSamplingRate, c.samplingRate}};
  for (const auto& choice : choices) {
    // An empty item keeps whatever the disc profile preselected.
    if (*choice.item == '\0') continue;
    choice.list.SelectText(choice.item);
    // This check makes a table item missing from the profile's list stop the case here, instead of
    // testing a different selection.
    ASSERT_EQ(choice.list.Text(), choice.item);
  }

  // Capture starts only now, so nothing logged while choosing the format and items above is
  // counted.
  DiscLog log;
  TOutputOptions options;
  ApplyProfileOptions(main, options);
  EXPECT_EQ(options.ExtOptions, c.target);
  EXPECT_EQ(options.Target, 0) << "the preset comes from the option text, before the choices";
  EXPECT_EQ(options.FrameRate, c.engineRate);
  EXPECT_EQ(options.FrameSize, c.frameSize);
  EXPECT_EQ(options.AudioBitrate, c.audioBitrateOut);
  EXPECT_EQ(options.AudioSampleRate, c.sampleRateOut);
  EXPECT_EQ(options.AudioChannels, 2);
  // The count must match exactly before the loop indexes both vectors. The assertion stops the
  // case, with every captured line printed, instead of reading past the end.
  ASSERT_EQ(log.Lines().size(), c.replaced.size()) << testing::PrintToString(log.Lines());
  for (size_t i = 0; i < c.replaced.size(); ++i) {
    // Each line must name the replaced choice between ": " and a blank, in the case's order, and
    // must say "replaced by".
    EXPECT_NE(log.Lines()[i].find(": " + c.replaced[i] + " "), std::string::npos) << log.Lines()[i];
    EXPECT_NE(log.Lines()[i].find("replaced by"), std::string::npos) << log.Lines()[i];
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeDiscs, DiscMapping, testing::ValuesIn(kCases));

// Each catalogue row is counted where DiscOfFormat gives a disc. Exactly three rows do, and the
// MPEG-2 movie format gets none even though it is MPEG-2 like two of the discs.
TEST(DiscMapping, OnlyTheThreeDiscFormatsAreFitted) {
  int discs = 0;
  for (const TheAVCodec& format : FormatCatalogue()) discs += DiscOfFormat(format.TypeNo).has_value() ? 1 : 0;
  EXPECT_EQ(discs, 3);
  EXPECT_EQ(DiscOfFormat(static_cast<int>(FormatType::kMpeg2)), std::nullopt);
}

// A DVD takes "1.7778" as 16:9 and "1.3333" as 4:3 without a line. "1.25" goes to 4:3 and "2.35"
// to 16:9, each with one line. A Video CD carries only 4:3, so "16:9" and even unreadable text
// become 4:3 with a line.
TEST(DiscAspectRatio, TakesTheNearestShapeTheDiscCarries) {
  const struct {
    Disc disc;
    const char* ratio;
    const char* used;
    bool logged;
  } cases[] = {
      {Disc::kDvd, "16:9", "16:9", false},   {Disc::kDvd, "1.7778", "16:9", false},
      {Disc::kDvd, "1.3333", "4:3", false},  {Disc::kDvd, "1.25", "4:3", true},
      {Disc::kDvd, "2.35", "16:9", true},    {Disc::kSuperVideoCd, "16:9", "16:9", false},
      {Disc::kVideoCd, "16:9", "4:3", true}, {Disc::kVideoCd, "not a ratio", "4:3", true},
  };
  for (const auto& c : cases) {
    // A fresh DiscLog for every case, so the count covers this one call only.
    DiscLog log;
    EXPECT_EQ(DiscAspectRatio(c.disc, c.ratio), c.used) << c.ratio;
    EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u) << c.ratio;
  }
}

// The source size sets the shape: 1920x1080 is 1.7778, which is DVD's 16:9, and 720x576 is 1.25,
// the nearest to 4:3. Reusing one options record shows that the second call overwrites the first
// call's aspect.
TEST(DiscAspectRatio, TheRowsJobGetsTheDiscsShape) {
  MainSettings main;
  ASSERT_TRUE(main.SelectOutputFormat(kDvd));
  TOutputOptions options;
  FillJobOutputOptions(main, "1920x1080", options);
  EXPECT_EQ(options.FrameAspectRatio, "16:9");
  FillJobOutputOptions(main, "720x576", options);
  EXPECT_EQ(options.FrameAspectRatio, "4:3");
}

}  // namespace
}  // namespace quorbel::app
