// Outputs under a temporary name until their job ends: the name, which outputs get one, the lock
// that keeps two runs of the same job apart, and the rename at the end.
#include "core/batch/partial_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "component_test_util.h"

namespace quorbel::app {
namespace {

namespace fs = std::filesystem;
using quorbel::testing::ScratchFolder;

// Writes the text as raw bytes over any earlier contents. The temporary stream closes at the end
// of the statement, so the file is complete before the next line reads it.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file as bytes by streaming its buffer into a string.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The temporary name stays in the output's folder, gains a leading dot and puts ".partial" before
// the last extension only. So "b.c.mkv" becomes ".b.c.partial.mkv", and a name with no extension
// simply ends in ".partial".
TEST(PartialOutputTest, TemporaryNameIsHiddenBesideTheOutputAndKeepsItsExtension) {
  EXPECT_EQ(PartialName("out/clip.mp4"), "out/.clip.partial.mp4");
  EXPECT_EQ(PartialName("/a/b.c.mkv"), "/a/.b.c.partial.mkv");
  EXPECT_EQ(PartialName("clip"), ".clip.partial");
}

// New and existing regular files count as plain, and so does a relative name containing a colon.
// "-", "pipe:" and URL outputs, device files, directories and numbered image patterns like img%03d
// do not.
TEST(PartialOutputTest, OnlyPlainFilesAreWrittenUnderAnotherName) {
  ScratchFolder folder;
  fs::create_directory(folder.Path("dir"));
  Write(folder.Path("old.mp4"), "x");
  const struct {
    std::string output;
    bool plain;
  } cases[] = {
      {folder.Path("new.mp4"), true},
      {folder.Path("old.mp4"), true},
      {"./a:b.mp4", true},
      {"-", false},
      {"pipe:1", false},
      {"udp://127.0.0.1:1234", false},
      {"/dev/null", false},
      {folder.Path("dir"), false},
      {folder.Path("img%03d.png"), false},
  };
  // Each failure prints its output string so the case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileOutput(c.output), c.plain) << c.output;
}

// A leftover temporary file with no holder is claimed and emptied. While a holder exists, a second
// claim is refused and leaves the file alone. Ending the holder's scope without publishing removes
// the file, after which the name can be claimed again.
TEST(PartialOutputTest, OneHolderAtATimeAndAStaleFileIsTakenOver) {
  ScratchFolder folder;
  const std::string output = folder.Path("clip.mp4");
  // What a killed run left behind.
  Write(PartialName(output), "stale");
  {
    PartialOutput first(output);
    ASSERT_EQ(first.TakeOver(), PartialOutput::Claim::kClaimed) << first.Problem();
    // Size zero shows that the claim emptied the "stale" leftover rather than adding to it.
    EXPECT_EQ(fs::file_size(first.TemporaryName()), 0u) << "the stale part is dropped";
    PartialOutput second(output);
    // Both objects live in this one process, yet the second is refused, so the lock keeps holders
    // apart even here.
    EXPECT_EQ(second.TakeOver(), PartialOutput::Claim::kBusy);
    EXPECT_NE(second.Problem().find("is being written by another process"), std::string::npos)
        << second.Problem();
    EXPECT_TRUE(fs::exists(first.TemporaryName())) << "the busy claim leaves the holder's file alone";
  }
  // The destructor of first ran at the closing brace without Publish, so its temporary file is
  // gone.
  EXPECT_FALSE(fs::exists(PartialName(output))) << "an unpublished output is removed";
  PartialOutput later(output);
  EXPECT_EQ(later.TakeOver(), PartialOutput::Claim::kClaimed) << later.Problem();

  // The "missing" folder is never created, so the temporary file cannot be made.
  PartialOutput nowhere(folder.Path("missing/clip.mp4"));
  EXPECT_EQ(nowhere.TakeOver(), PartialOutput::Claim::kFailed);
  EXPECT_NE(nowhere.Problem().find("cannot create"), std::string::npos) << nowhere.Problem();
}

// Each case starts with clip.mp4 holding "old" and the temporary file holding "new". With neither
// flag set, the new contents go to the numbered name clip-1.mp4. Overwrite replaces clip.mp4, and
// keepExisting leaves the old file and drops the new contents. In every case the temporary file is
// gone afterwards.
TEST(PartialOutputTest, PublishRenamesAndNeverReplacesUnlessAsked) {
  ScratchFolder folder;
  const std::string output = folder.Path("clip.mp4");
  const struct {
    bool overwrite;
    bool keepExisting;
    PartialOutput::Outcome outcome;
    std::string published;    // where the new contents are
    std::string existingNow;  // what clip.mp4 holds afterwards
  } cases[] = {
      {false, false, PartialOutput::Outcome::kPublished, folder.Path("clip-1.mp4"), "old"},
      {true, false, PartialOutput::Outcome::kPublished, output, "new"},
      {false, true, PartialOutput::Outcome::kKeptExisting, output, "old"},
  };
  for (const auto& c : cases) {
    // Clears the numbered file of an earlier case so each case starts from the same folder.
    fs::remove(folder.Path("clip-1.mp4"));
    Write(output, "old");
    PartialOutput partial(output);
    ASSERT_EQ(partial.TakeOver(), PartialOutput::Claim::kClaimed);
    Write(partial.TemporaryName(), "new");
    EXPECT_EQ(partial.Publish(c.overwrite, c.keepExisting), c.outcome) << partial.Problem();
    EXPECT_EQ(partial.PublishedName(), c.published);
    EXPECT_EQ(Contents(output), c.existingNow);
    EXPECT_FALSE(fs::exists(partial.TemporaryName()));
  }
  // With no existing file, a plain publish takes the output name itself, without a number.
  fs::remove(output);
  PartialOutput fresh(output);
  ASSERT_EQ(fresh.TakeOver(), PartialOutput::Claim::kClaimed);
  Write(fresh.TemporaryName(), "new");
  EXPECT_EQ(fresh.Publish(false, false), PartialOutput::Outcome::kPublished);
  EXPECT_EQ(Contents(output), "new");
}

TEST(PartialOutputTest, NothingIsPublishedOrRemovedThatIsNotThisRunsOwn) {
  ScratchFolder folder;
  const std::string output = folder.Path("clip.mp4");
  PartialOutput empty(output);
  ASSERT_EQ(empty.TakeOver(), PartialOutput::Claim::kClaimed);
  // The claimed temporary file is still empty, so nothing gets a final name.
  EXPECT_EQ(empty.Publish(false, false), PartialOutput::Outcome::kNothingWritten);
  EXPECT_FALSE(fs::exists(output)) << "an empty output gets no final name";
  empty.Discard();

  // The engine removed the file (a failed run), and another run of the job made a new one.
  PartialOutput replaced(output);
  ASSERT_EQ(replaced.TakeOver(), PartialOutput::Claim::kClaimed);
  // The file under the temporary name is now not the one TakeOver created, although the name is
  // the same. Publish reports nothing written and Discard leaves that file in place, so ownership
  // goes by the file itself and not by its name.
  fs::remove(replaced.TemporaryName());
  Write(replaced.TemporaryName(), "theirs");
  EXPECT_EQ(replaced.Publish(false, false), PartialOutput::Outcome::kNothingWritten);
  replaced.Discard();
  EXPECT_EQ(Contents(PartialName(output)), "theirs");
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace quorbel::app
