// Every item the setting lists offer, for every output format, sets up an output whose encoders
// open: each video codec with each size and frame rate, each video quality on its own, and each
// audio codec at each sampling rate with each audio quality and each channel choice. Each stream
// is set up on its own from a short generated clip, as a row's job is (the component's checks,
// then the files, the run's setup and the header), without converting it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "component/worker_protocol.h"
#include "component_test_util.h"
#include "core/additional_options.h"
#include "core/ascii.h"
#include "core/batch/batch_controller.h"
#include "core/format_catalogue.h"
#include "core/main_settings.h"
#include "core/row_job.h"
#include "core/setting_labels.h"
#include "expected_streams.h"
#include "options/record_options.h"
#include "pipeline/run_setup.h"
#include "pipeline/transcode_run.h"
#include "quorbel/fixtures.h"
#include "quorbel/transcoder.h"
#include "scripted_view.h"
#include "setup/file_setup.h"

namespace quorbel::app {
namespace {

using fixtures::Fixture;
using ListOf = SettingList SettingControls::*;
using C = SettingControls;

// What the component's checks refuse, else what opening the job's files, preparing its run and
// writing the header throws; empty when the output is set up.
std::string SetUpOutput(TTranscoder& transcoder, const JobDefinition& definition) {
  if (transcoder.AddJob(definition) < 0) return "refused: " + transcoder.LastError();
  transcoder.ClearJobs();
  TCustomFFmpeg job;
  job.SetVerbosity(llQuiet);
  job.CodecThreads = 1;  // what an encoder takes does not depend on its threads
  std::string failure;
  try {
    ApplyInputOptions(job, definition.input);
    if (!OpenInput(job, definition.inputFile)) throw std::runtime_error(job.LastErrorText);
    ApplyOutputOptions(job, definition.output);
    if (!CreateOutput(job, definition.outputFile)) throw std::runtime_error(job.LastErrorText);
    TranscodeRun run(job);
    PrepareRun(run);
    StartOutputs(run);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  job.ReleaseOptionState();
  return failure;
}

// The lists tried together, and the stream they set up: the other stream is left out.
struct ListGroup {
  std::vector<ListOf> lists;
  bool audio;
};

const ListGroup kGroups[] = {
    // The frame rate reaches the disc formats' jobs, which also fit the size to it, and those of
    // today's codecs.
    {{&C::ComboVideoCodec, &C::ComboVideoSize, &C::ComboVideoFramerate}, false},
    {{&C::ComboVideoBitrate}, false},
    {{&C::ComboAudioCodec, &C::ComboSamplingRate, &C::ComboAudioBitrate}, true},
    {{&C::ComboAudioCodec, &C::ComboSamplingRate, &C::ComboAudioChannels}, true},
};

// The record of one stream: the other's fields at their defaults and the stream left out.
void KeepOneStream(bool audio, TOutputOptions& options) {
  const TOutputOptions defaults;
  if (audio) {
    options.VideoCodec = defaults.VideoCodec;
    options.FrameSize = defaults.FrameSize;
    options.FrameAspectRatio = defaults.FrameAspectRatio;
    options.VideoBitrate = defaults.VideoBitrate;
    options.DisableVideo = true;
  } else {
    options.AudioCodec = defaults.AudioCodec;
    options.AudioBitrate = defaults.AudioBitrate;
    options.AudioSampleRate = defaults.AudioSampleRate;
    options.AudioChannels = defaults.AudioChannels;
    options.DisableAudio = true;
  }
}

// Calls `visit` with `main` showing `format`'s defaults but for one combination of the group's
// items, for every combination; `choice` names the items. A format whose lists of the group are
// all empty offers nothing of it.
void EachCombination(MainSettings& main, std::string_view format, const ListGroup& group,
                     const std::function<void(const std::string& choice)>& visit) {
  ASSERT_TRUE(main.SelectOutputFormat(format));
  std::vector<int> counts;
  for (const ListOf list : group.lists) counts.push_back(std::max((main.Controls.*list).Count(), 1));
  if (std::all_of(group.lists.begin(), group.lists.end(),
                  [&](ListOf list) { return (main.Controls.*list).Count() == 0; })) {
    return;
  }
  std::vector<int> index(group.lists.size(), 0);
  while (true) {
    ASSERT_TRUE(main.SelectOutputFormat(format));
    std::string choice;
    for (size_t i = 0; i < group.lists.size(); ++i) {
      SettingList& list = main.Controls.*group.lists[i];
      if (list.Count() == 0) continue;
      list.SetItemIndex(index[i]);
      choice += " [" + list.Text() + "]";
    }
    visit(choice);
    size_t carry = 0;
    while (carry < index.size() && ++index[carry] == counts[carry]) index[carry++] = 0;
    if (carry == index.size()) return;
  }
}

TEST(SettingListsTest, EveryItemOfEveryFormatSetsUpAnOutputTheEncodersOpen) {
  quorbel::testing::ScratchFolder folder;
  // Opens in half a millisecond, where a WAV file's probing takes ten times as long.
  const std::string input = fixtures::Path(Fixture::kSquare640x480);
  TTranscoder transcoder;  // its checks refuse what SetJobOutput would
  transcoder.SetLogLevel(llQuiet);
  std::set<std::string> tried;  // the same setup reached through other items is tried once
  for (const TheAVCodec& format : FormatCatalogue()) {
    MainSettings main;
    const std::string output = folder.Path("out." + AsciiLower(format.FileTag));
    for (const ListGroup& group : kGroups) {
      EachCombination(main, format.DisplayName, group, [&](const std::string& choice) {
        worker::JobDescription job;
        JobDefinition& definition = job.definition;
        definition.inputFile = input;
        definition.input = RowInputOptions(definition.inputFile);
        definition.outputFile = output;
        FillJobOutputOptions(main, "640x480", definition.output);
        KeepOneStream(group.audio, definition.output);
        if (!tried.insert(worker::EncodeJob(job)).second) return;
        const std::string failure = SetUpOutput(transcoder, definition);
        EXPECT_EQ(failure, "") << format.DisplayName << choice;
      });
    }
  }
}

// A row converted with a value its encoder does not take is done at the nearest value it takes,
// and the row's log says which.
TEST(SettingListsTest, AValueTheEncoderRefusesConvertsAtTheNearestAndTheRowSaysSo) {
  const struct {
    const char* format;
    std::vector<std::pair<ListOf, const char*>> items;
    const char* logged;
    testing::ExpectedStreams streams;
  } cases[] = {
      {"MP4 - MPEG4 Video (*.mp4)",
       {{&C::ComboSamplingRate, "54000 Hz"}},
       "Sample rate 54000 Hz is not supported by aac; encoding at 48000 Hz",
       "mpeg4",
       640,
       480,
       "aac",
       48000,
       2},
      {"3GP - Mobile Video Format (*.3gp)",
       {{&C::ComboVideoCodec, "H263"}, {&C::ComboVideoSize, "320 x 240 (VGA)"}},
       "Frame size 320x240 is not supported by h263; encoding 352x288",
       "h263",
       352,
       288,
       "amr_nb",
       8000,
       1},
      {"RM - Real Video (*.rm)",
       {{&C::ComboVideoSize, "480 x 360"}},
       "Frame size 480x360 is not supported by rv10; encoding 480x368",
       "rv10",
       480,
       368,
       "ac3",
       48000,
       2},
      {"MPEG-1 Movie (*.mpg)",
       {{&C::ComboSamplingRate, "22050 Hz"}},
       "Bit rate 192000 bit/s is not supported by mp2 at 22050 Hz; encoding at 160000 bit/s",
       "mpeg1video",
       320,
       240,
       "mp2",
       22050,
       2},
      {"OGG - Ogg Vorbis Audio (*.ogg)",
       {{&C::ComboAudioChannels, "Mono"}},
       "1 channel is not supported by vorbis; encoding stereo",
       "",
       0,
       0,
       "vorbis",
       48000,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    quorbel::testing::ScratchFolder folder;
    MainSettings main;
    AdditionalOptions dialog{main};
    testing::ScriptedView view;
    BatchController controller(main, dialog, view);
    ASSERT_TRUE(controller.LoadEngineLibraries(""));
    ASSERT_TRUE(main.SelectOutputFormat(c.format));
    for (const auto& [list, item] : c.items) {
      (main.Controls.*list).SelectText(item);
      ASSERT_EQ((main.Controls.*list).Text(), item);
    }
    main.EditOutputFolder = folder.Path("");
    view.chosenFiles = {fixtures::Path(Fixture::kSquare640x480)};
    controller.ButtonAddFileClick();
    controller.ButtonConvertClick();
    view.RunUntilIdle(controller);

    const SourceRow& row = controller.Rows().at(0);
    ASSERT_EQ(row.State, RowState::kDone) << row.FailReason;
    EXPECT_NE(std::find(row.Log.begin(), row.Log.end(), c.logged), row.Log.end());
    const testing::DecodedFile output = testing::DecodeFile(row.OutputFile);
    ASSERT_TRUE(output.opened) << row.OutputFile;
    testing::ExpectStreams(output, c.streams);
  }
}

}  // namespace
}  // namespace quorbel::app
