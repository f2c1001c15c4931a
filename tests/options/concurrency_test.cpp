// Jobs are configured on several threads at once: the process-wide plug-in table and the codec
// lock must hold up.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "job/plugin_hooks.h"
#include "quorbel/samples.h"
#include "setup/file_setup.h"

namespace quorbel {
namespace {

// Four threads each add the same module 50 times, each to a list of its own. Every add must return
// 0, and every list must end with 50 entries. After all the lists are released, the process-wide
// table must still name the module exactly once.
TEST(Concurrency, ThreadsAddTheSamePluginModule) {
  constexpr int kThreads = 4;
  constexpr int kAdds = 50;
  std::vector<TPluginHookList> lists(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kAdds; ++i)
        failures[t] += AddPluginHook(lists[t], {QUORBEL_TEST_HOOK_PROCESS_ONLY}) != 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    EXPECT_EQ(lists[t].size(), static_cast<size_t>(kAdds));
    ReleasePluginHooks(lists[t]);
  }
  const auto names = LoadedHookLibraryNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), QUORBEL_TEST_HOOK_PROCESS_ONLY), 1);
}

// Four threads each open a different sample three times, with a fresh job per round, so inputs
// open on several threads at once. Every open must succeed, and the test is skipped when the
// samples are absent.
TEST(Concurrency, JobsOpenInputsAtTheSameTime) {
  const std::vector<std::string> files = {
      fixtures::SamplePath("mpeg4_mp3.avi"), fixtures::SamplePath("h263_amrnb.3gp"),
      fixtures::SamplePath("glass_wmv1_wmav2.wmv"), fixtures::SamplePath("mjpeg_pcmu8.mov")};
  QUORBEL_SKIP_WITHOUT_SAMPLES(files);
  constexpr int kRounds = 3;
  std::vector<int> opened(files.size(), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < files.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        TCustomFFmpeg job;
        // Only thread t writes opened[t], so the counters need no lock.
        opened[t] += OpenInput(job, files[t]) ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < files.size(); ++t) EXPECT_EQ(opened[t], kRounds) << files[t];
}

}  // namespace
}  // namespace quorbel
