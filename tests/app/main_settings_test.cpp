/*
 * Tests MainSettings as the window drives it: choosing a line of the 71-line output format list,
 * then calling ComboOutputFormatChange. That call sets the output tag, refills the setting lists
 * with the chosen format's profile and passes the tag to the cells view. The tests cover separator
 * lines and out-of-range indexes, which fall back to the last format. They also cover the
 * drop-down count, which follows an AdditionalOptions dialog only while one exists, and the volume
 * bar's position-to-level table. Each test starts from a fresh MainSettings with a RecordedCells
 * view attached.
 */
#include "core/main_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/additional_options.h"

namespace quorbel::app {
namespace {

// Keeps every tag handed to the cells view, in order, so a test can tell how often the cells were
// rewritten and with which tag.
class RecordedCells : public OutputCellsView {
 public:
  void SetOutputCells(const std::string& tag) override { tags.push_back(tag); }
  std::vector<std::string> tags;
};

class MainSettingsTest : public testing::Test {
 protected:
  // The view is attached before any test body picks a format, so the very first change is
  // recorded.
  MainSettingsTest() { main.SetOutputCellsView(&cells); }

  // The user picks a line of the format list.
  void Choose(const std::string& line) {
    main.ComboOutputFormat.SelectText(line);
    // The ASSERT returns only from this helper when the line is not in the list. The change
    // handler is then skipped while the test goes on and fails on its own checks.
    ASSERT_GE(main.ComboOutputFormat.ItemIndex(), 0) << line;
    main.ComboOutputFormatChange();
  }
  // Setting the index directly reaches separators and indexes past the end, which no line text can
  // select.
  void ChooseIndex(int index) {
    main.ComboOutputFormat.SetItemIndex(index);
    main.ComboOutputFormatChange();
  }

  MainSettings main;
  RecordedCells cells;
};

constexpr int kFirstSeparator = 18;
constexpr int kVideoCdLine = 16;

TEST_F(MainSettingsTest, StartsWithTheFirstLineAndEmptyLists) {
  // The drop-down count starts at 25, and only FillOutputFormats raises it to the line count.
  EXPECT_EQ(main.ComboOutputFormat.Count(), 71);
  EXPECT_EQ(main.ComboOutputFormat.ItemIndex(), 0);
  EXPECT_EQ(main.OutputFormatDropDownCount(), 25);
  EXPECT_EQ(main.LastFormatIndex(), 0);
  EXPECT_EQ(main.OutputTag(), "");
  EXPECT_EQ(main.AppliedFormat(), nullptr);
  EXPECT_EQ(main.Controls, SettingControls());
  EXPECT_EQ(main.Controls.ComboAudioChannels.Text(), "Stereo");
  EXPECT_EQ(main.Controls.ComboAspectRatio.Text(), "Original");
  EXPECT_EQ(main.Controls.ComboVideoCodec.Count(), 0);
  EXPECT_EQ(main.TrackBar1Position(), 5);
  EXPECT_EQ(main.LabelVolume(), "100%");
  EXPECT_EQ(main.VolumeLevel(), 255);
}

// Moving the index off 0 first makes the reset to the first line observable. After the fill, the
// drop-down count equals all 71 lines.
TEST_F(MainSettingsTest, FillOutputFormatsSetsTheLineCountAndSelectsTheFirstLine) {
  main.ComboOutputFormat.SetItemIndex(7);
  main.FillOutputFormats();
  EXPECT_EQ(main.ComboOutputFormat.Count(), 71);
  EXPECT_EQ(main.ComboOutputFormat.ItemIndex(), 0);
  EXPECT_EQ(main.OutputFormatDropDownCount(), 71);
}

TEST_F(MainSettingsTest, FormatChangeSetsTheTagTheCellsAndTheProfile) {
  ChooseIndex(kVideoCdLine);
  EXPECT_EQ(main.ComboOutputFormat.Text(), "Video CD (*.mpg)");
  EXPECT_EQ(main.OutputTag(), "MPG");
  EXPECT_EQ(cells.tags, std::vector<std::string>{"MPG"});
  EXPECT_EQ(main.LastFormatIndex(), kVideoCdLine);
  EXPECT_EQ(main.Controls.ComboVideoBitrate.Text(), "1150 Kbps");
  ASSERT_NE(main.AppliedFormat(), nullptr);
  EXPECT_EQ(main.AppliedFormat()->DisplayName, "Video CD (*.mpg)");
}

TEST_F(MainSettingsTest, FirstSeparatorRightAfterStartReturnsToTheFirstLine) {
  ChooseIndex(kFirstSeparator);
  EXPECT_EQ(main.ComboOutputFormat.ItemIndex(), 0);
  EXPECT_EQ(main.ComboOutputFormat.Text(), "3GP - Mobile Video Format (*.3gp)");
  EXPECT_TRUE(cells.tags.empty());
  EXPECT_EQ(main.OutputTag(), "");
  EXPECT_EQ(main.Controls, SettingControls());
}

// Every separator line returns the selection to Video CD. Both the profile lists and the user's
// "64 Kbps" are kept, and the cells are told only once, by the first real choice.
TEST_F(MainSettingsTest, SeparatorKeepsTheListsAndTheUsersChoices) {
  ChooseIndex(kVideoCdLine);
  main.Controls.ComboAudioBitrate.SelectText("64 Kbps");
  const SettingControls before = main.Controls;
  for (int line = 0; line < main.ComboOutputFormat.Count(); ++line) {
    if (!IsSeparatorLine(main.ComboOutputFormat.Items()[line])) continue;
    ChooseIndex(line);
    EXPECT_EQ(main.ComboOutputFormat.ItemIndex(), kVideoCdLine) << line;
    EXPECT_EQ(main.LastFormatIndex(), kVideoCdLine);
  }
  EXPECT_EQ(main.Controls, before);
  EXPECT_EQ(main.OutputTag(), "MPG");
  EXPECT_EQ(cells.tags.size(), 1u);
}

// Index 99, past the 71 lines, leaves no line selected and the last index at -1. The tag and lists
// stay unchanged, yet the cells view is called again with the old tag, hence two "WMA" entries.
TEST_F(MainSettingsTest, NoSelectedLineKeepsTagAndListsButRewritesTheCells) {
  Choose("WMA - Windows Media Audio (*.wma)");
  const SettingControls before = main.Controls;
  ChooseIndex(99);
  EXPECT_EQ(main.ComboOutputFormat.ItemIndex(), -1);
  EXPECT_EQ(main.OutputTag(), "WMA");
  EXPECT_EQ(main.Controls, before);
  EXPECT_EQ(cells.tags, (std::vector<std::string>{"WMA", "WMA"}));
  EXPECT_EQ(main.LastFormatIndex(), -1);
}

// Without a dialog the count is 25. While a dialog lives, the change handler makes it 27 and the
// dialog's spin edit sets 40, which a refill and a drop-down both keep. Once the dialog is
// destroyed, the next drop-down goes back to 25.
TEST_F(MainSettingsTest, DropDownCountFollowsTheOptionsDialogOr25) {
  Choose("MP4 - MPEG4 Video (*.mp4)");
  EXPECT_EQ(main.OutputFormatDropDownCount(), 25);
  {
    AdditionalOptions dialog(main);
    main.ComboOutputFormatChange();
    EXPECT_EQ(main.OutputFormatDropDownCount(), 27);
    dialog.SetSpinEdit1(40);
    EXPECT_EQ(main.OutputFormatDropDownCount(), 40);
    main.FillOutputFormats();
    main.ComboOutputFormatDropDown();
    EXPECT_EQ(main.OutputFormatDropDownCount(), 40);
  }
  main.ComboOutputFormatDropDown();
  EXPECT_EQ(main.OutputFormatDropDownCount(), 25);
}

// The five listed profiles leave the channel list alone, so the 3GP "Mono" survives them. MP4 and
// OGG set "Stereo" themselves.
TEST_F(MainSettingsTest, ChannelsOfThe3gpProfileSurviveProfilesThatLeaveThemUnchanged) {
  Choose("3GP - Mobile Video Format (*.3gp)");
  EXPECT_EQ(main.Controls.ComboAudioChannels.Text(), "Mono");
  for (const char* unchanged : {"Video CD (*.mpg)", "iPod (*.mp4)", "iPod Touch Extra (640 x 480) (*.mp4)",
                                "Archos AV700 (*.avi)", "BlackBerry AVI Video (*.avi)"}) {
    Choose(unchanged);
    EXPECT_EQ(main.Controls.ComboAudioChannels.Text(), "Mono") << unchanged;
  }
  Choose("MP4 - MPEG4 Video (*.mp4)");
  EXPECT_EQ(main.Controls.ComboAudioChannels.Text(), "Stereo");
  Choose("3GP - Mobile Video Format (*.3gp)");
  Choose("OGG - Ogg Vorbis Audio (*.ogg)");
  EXPECT_EQ(main.Controls.ComboAudioChannels.Text(), "Stereo");
}

// Choosing the same line again reapplies the profile, so the three edits are undone and the lists
// hold their 23 sizes and 13 bit rates.
TEST_F(MainSettingsTest, ChoosingTheSameFormatAgainRestoresItsDefaults) {
  Choose("MP4 - MPEG4 Video (*.mp4)");
  const SettingControls defaults = main.Controls;
  main.Controls.ComboVideoBitrate.SelectText("2500 Kbps");
  main.Controls.ComboVideoSize.SelectText("720 x 576");
  main.Controls.ComboAudioChannels.SelectText("Mono");
  Choose("MP4 - MPEG4 Video (*.mp4)");
  EXPECT_EQ(main.Controls, defaults);
  EXPECT_EQ(main.Controls.ComboVideoSize.Count(), 23);
  EXPECT_EQ(main.Controls.ComboVideoBitrate.Count(), 13);
}

// Each profile replaces a list rather than appending to it: three Zune choices still give 7 rates,
// and Archos AV700 shows only its own five bit rates.
TEST_F(MainSettingsTest, RepeatedProfilesReplaceTheirListsInsteadOfGrowingThem) {
  for (int i = 0; i < 3; ++i) Choose("Zune WMV Windows Media Video (*.wmv)");
  EXPECT_EQ(main.Controls.ComboVideoFramerate.Count(), 7);
  Choose("Creative Zen Vision (*.avi)");
  EXPECT_EQ(main.Controls.ComboVideoBitrate.Count(), 13);
  Choose("Archos AV700 (*.avi)");
  EXPECT_EQ(main.Controls.ComboVideoBitrate.Items(),
            (std::vector<std::string>{"1000 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps"}));
}

// An audio-only format leaves each video list empty, with "" as its text. The audio lists and a
// later video format (RM) fill the lists again to their profile sizes.
TEST_F(MainSettingsTest, AudioOnlyFormatsEmptyTheVideoListsUntilAVideoFormatRefillsThem) {
  Choose("PSP Video (*.mp4)");
  Choose("MP3 - Mpeg Layer3 Audio (*.mp3)");
  for (const SettingList* list : {&main.Controls.ComboVideoCodec, &main.Controls.ComboVideoBitrate,
                                  &main.Controls.ComboVideoSize, &main.Controls.ComboVideoFramerate}) {
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Text(), "");
  }
  Choose("AAC - Advance Audio Coding (*.aac)");
  EXPECT_EQ(main.Controls.ComboAudioBitrate.Count(), 13);
  EXPECT_EQ(main.Controls.ComboSamplingRate.Count(), 8);
  Choose("RM - Real Video (*.rm)");
  EXPECT_EQ(main.Controls.ComboVideoCodec.Count(), 2);
  EXPECT_EQ(main.Controls.ComboVideoBitrate.Count(), 8);
  EXPECT_EQ(main.Controls.ComboVideoSize.Count(), 23);
  EXPECT_EQ(main.Controls.ComboVideoFramerate.Count(), 7);
}

// The wide-screen iPod Touch sizes must not linger: iPhone shows only its single "480 x 320" size,
// along with its own bit rates.
TEST_F(MainSettingsTest, IPhoneAfterIPodTouchWideScreenShowsItsOwnSingleSize) {
  Choose("iPod Touch Wide Screen (*.mp4)");
  Choose("iPhone (*.mp4)");
  EXPECT_EQ(main.Controls.ComboVideoSize.Items(), std::vector<std::string>{"480 x 320"});
  EXPECT_EQ(main.Controls.ComboVideoBitrate.Text(), "1200 Kbps");
  EXPECT_EQ(main.Controls.ComboAudioBitrate.Text(), "80 Kbps");
}

// Positions 0 to 10 step the label from 200% down to 0%. The level at 0% is 1, not 0. Positions -4
// and 11 behave like 0 and 10, and the last check shows the bar itself is left at 10.
TEST_F(MainSettingsTest, VolumeBarFollowsItsTable) {
  struct Step {
    int position;
    const char* label;
    int32_t level;
  };
  const Step steps[] = {{0, "200%", 600}, {1, "180%", 450}, {2, "160%", 400}, {3, "140%", 350},
                        {4, "120%", 300}, {5, "100%", 255}, {6, "80%", 200},  {7, "60%", 150},
                        {8, "40%", 100},  {9, "20%", 50},   {10, "0%", 1},    {-4, "200%", 600},
                        {11, "0%", 1}};
  for (const Step& step : steps) {
    main.SetTrackBar1Position(step.position);
    EXPECT_EQ(main.LabelVolume(), step.label) << step.position;
    EXPECT_EQ(main.VolumeLevel(), step.level) << step.position;
  }
  EXPECT_EQ(main.TrackBar1Position(), 10);
}

}  // namespace
}  // namespace quorbel::app
