// The disc formats make files the authoring tools put on a disc: the catalogue converts a
// generated clip (640x480, 25 fps, one second) with each disc format through the controller and
// the real engine, vcdimager makes a Video CD or Super Video CD image of it and dvdauthor a DVD's
// VIDEO_TS folder; the file still decodes with the disc's size, rate and the clip's duration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "component_test_util.h"
#include "core/additional_options.h"
#include "core/batch/batch_controller.h"
#include "core/main_settings.h"
#include "decoded_streams.h"
#include "quorbel/fixtures.h"
#include "scripted_view.h"

namespace quorbel::app::testing {
namespace {

namespace fs = std::filesystem;

struct AuthoringCase {
  const char* name;
  const char* format;
  const char* frameRate;  // the choice; empty: the profile's default (29.97 NTSC)
  const char* tool;       // the authoring command, %s the file; run in an empty folder
  const char* made;       // what the tool makes there
  int width;
  int height;
  AVRational rate;
  int sampleRate;
};

// dvdauthor's second step, the disc's table of contents, needs the norm for its menu domain.
const AuthoringCase kCases[] = {
    {"VideoCdNtsc",
     "Video CD (*.mpg)",
     "",
     "vcdimager -t vcd2 -c disc.cue -b disc.bin %s",
     "disc.bin",
     352,
     240,
     {30000, 1001},
     44100},
    {"VideoCdPal",
     "Video CD (*.mpg)",
     "25 fps [PAL]",
     "vcdimager -t vcd2 -c disc.cue -b disc.bin %s",
     "disc.bin",
     352,
     288,
     {25, 1},
     44100},
    {"SuperVideoCd",
     "Super Video CD (*.mpg)",
     "",
     "vcdimager -t svcd -c disc.cue -b disc.bin %s",
     "disc.bin",
     480,
     480,
     {30000, 1001},
     44100},
    {"DvdNtsc",
     "DVD - VOB (*.vob)",
     "",
     "dvdauthor -o dvd -t %s && VIDEO_FORMAT=NTSC dvdauthor -o dvd -T",
     "dvd/VIDEO_TS/VTS_01_1.VOB",
     720,
     480,
     {30000, 1001},
     48000},
    {"DvdPal",
     "DVD - VOB (*.vob)",
     "25 fps [PAL]",
     "dvdauthor -o dvd -t %s && VIDEO_FORMAT=PAL dvdauthor -o dvd -T",
     "dvd/VIDEO_TS/VTS_01_1.VOB",
     720,
     576,
     {25, 1},
     48000},
};

void PrintTo(const AuthoringCase& c, std::ostream* out) {
  *out << c.name;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class DiscAuthoringTest : public ::testing::TestWithParam<AuthoringCase> {
 protected:
  quorbel::testing::ScratchFolder folder;
  MainSettings main;
  AdditionalOptions dialog{main};
  ScriptedView view;
  std::unique_ptr<BatchController> controller = std::make_unique<BatchController>(main, dialog, view);
};

TEST_P(DiscAuthoringTest, TheToolPutsTheOutputOnADisc) {
  const AuthoringCase& c = GetParam();
  const std::string tool = std::string(c.tool).substr(0, std::string(c.tool).find(' '));
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << tool << " is not installed (scripts/deps.txt lists it)";
  }
  ASSERT_TRUE(controller->LoadEngineLibraries(""));
  ASSERT_TRUE(main.SelectOutputFormat(c.format));
  if (*c.frameRate != '\0') main.Controls.ComboVideoFramerate.SelectText(c.frameRate);
  fs::create_directories(folder.Path("out"));
  main.EditOutputFolder = folder.Path("out");
  view.chosenFiles = {fixtures::Path(fixtures::Fixture::kSquare640x480)};
  controller->ButtonAddFileClick();
  controller->ButtonConvertClick();
  view.RunUntilIdle(*controller);
  const SourceRow& row = controller->Rows().at(0);
  ASSERT_EQ(row.Cells[kCellProgress], "Done") << row.FailReason;

  const std::string disc = folder.Path("disc");
  fs::create_directories(disc);
  std::string command = c.tool;
  command.replace(command.find("%s"), 2, row.OutputFile);
  const std::string log = folder.Path("tool.log");
  const int status = std::system(("cd " + disc + " && (" + command + ") >" + log + " 2>&1").c_str());
  const std::string said = ReadText(log);
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(said.find("ERR:"), std::string::npos) << said;
  EXPECT_EQ(said.find("WARN:"), std::string::npos) << said;
  std::error_code error;
  EXPECT_GT(fs::file_size(fs::path(disc) / c.made, error), 0u) << c.made << "\n" << said;

  const DecodedFile output = DecodeFile(row.OutputFile);
  ASSERT_TRUE(output.opened);
  EXPECT_EQ(output.video.width, c.width);
  EXPECT_EQ(output.video.height, c.height);
  EXPECT_EQ(av_cmp_q(output.video.frameRate, c.rate), 0)
      << output.video.frameRate.num << "/" << output.video.frameRate.den;
  EXPECT_EQ(output.audio.sampleRate, c.sampleRate);
  EXPECT_EQ(output.audio.channels, 2);
  EXPECT_EQ(output.video.errors + output.audio.errors, 0);
  // The clip's one second, in pictures and in sound; a frame or an audio packet either way.
  const double videoSeconds = output.video.frames * av_q2d(av_inv_q(c.rate));
  const double audioSeconds = static_cast<double>(output.audio.samples) / c.sampleRate;
  EXPECT_NEAR(videoSeconds, 1.0, 0.1);
  EXPECT_NEAR(audioSeconds, 1.0, 0.1);
}

std::string CaseName(const ::testing::TestParamInfo<AuthoringCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(DiscFormats, DiscAuthoringTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace quorbel::app::testing
