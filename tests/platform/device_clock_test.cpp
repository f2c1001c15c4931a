// The device clock on a system clock the test moves by hand: it stands still while frozen,
// runs with the system clock while free, follows the device's reports (steered towards them,
// for a bounded time past the last), and never goes backwards across any of these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "com/com_ptr.h"
#include "dshow/device_clock.h"

namespace {

using namespace quorbel::dshow;

REFERENCE_TIME steadyNow = 0;
REFERENCE_TIME FakeSteady() {
  return steadyNow;
}

constexpr REFERENCE_TIME kMs = kUnitsPerMs;

class DeviceClockTest : public ::testing::Test {
 protected:
  DeviceClockTest() {
    steadyNow = 1000 * kMs;
    clock_ = ComPtr<CDeviceClock>(new CDeviceClock(&FakeSteady));
  }
  REFERENCE_TIME Time() {
    REFERENCE_TIME time = -1;
    EXPECT_EQ(clock_->GetTime(&time), S_OK);
    return time;
  }
  ComPtr<CDeviceClock> clock_;
};

TEST_F(DeviceClockTest, StandsStillFrozenAndRunsWithTheSystemClockWhenFree) {
  const REFERENCE_TIME start = Time();
  steadyNow += 500 * kMs;
  EXPECT_EQ(Time(), start);
  clock_->RunFree();
  steadyNow += 40 * kMs;
  EXPECT_EQ(Time(), start + 40 * kMs);
  clock_->Freeze();
  steadyNow += 300 * kMs;
  EXPECT_EQ(Time(), start + 40 * kMs);
  // Running again goes on from where it stood, not from the system clock's time.
  clock_->RunFree();
  steadyNow += 10 * kMs;
  EXPECT_EQ(Time(), start + 50 * kMs);
}

TEST_F(DeviceClockTest, FollowsTheDeviceAndFillsInBetweenReportsUpToTheLimit) {
  clock_->RunFree();
  clock_->Follow(5000 * kMs);
  EXPECT_EQ(Time(), 5000 * kMs);
  steadyNow += 15 * kMs;
  EXPECT_EQ(Time(), 5015 * kMs);
  // The same position again is no news: filling in goes on from the first report.
  clock_->Follow(5000 * kMs);
  steadyNow += 5 * kMs;
  EXPECT_EQ(Time(), 5020 * kMs);
  clock_->Follow(5020 * kMs);
  EXPECT_EQ(Time(), 5020 * kMs);
  // A device that stops reporting stops the clock kFollowLimit after its last position.
  steadyNow += 10 * CDeviceClock::kFollowLimit;
  EXPECT_EQ(Time(), 5020 * kMs + CDeviceClock::kFollowLimit);
}

TEST_F(DeviceClockTest, NeverGoesBackwards) {
  clock_->RunFree();
  steadyNow += 100 * kMs;
  const REFERENCE_TIME free = Time();
  // A device behind the clock holds it until it catches up.
  clock_->Follow(free - 30 * kMs);
  EXPECT_EQ(Time(), free);
  steadyNow += 20 * kMs;
  EXPECT_EQ(Time(), free);
  steadyNow += 20 * kMs;
  EXPECT_EQ(Time(), free + 10 * kMs);
  // A late report after a later one changes nothing either.
  clock_->Follow(free - 100 * kMs);
  EXPECT_EQ(Time(), free + 10 * kMs);
  // Free again: the system clock from the time given last.
  clock_->RunFree();
  steadyNow += 7 * kMs;
  EXPECT_EQ(Time(), free + 17 * kMs);
}

// A device whose positions arrive in 20 ms steps, in bursts every 60 ms and each burst late by
// a different amount, like a sound server's: the clock advances in steps near the system clock's,
// never jumping by a burst's, and stays within the reports' lag of what is played.
TEST_F(DeviceClockTest, RunsSmoothlyOnBurstyReports) {
  constexpr REFERENCE_TIME kPoll = 5 * kMs;
  constexpr REFERENCE_TIME kStep = 20 * kMs;
  constexpr REFERENCE_TIME kLags[] = {0, 45 * kMs, 20 * kMs, 60 * kMs};
  clock_->RunFree();
  const REFERENCE_TIME playedFrom = steadyNow;
  clock_->Follow(0);
  REFERENCE_TIME last = Time();
  REFERENCE_TIME largestStep = 0;
  REFERENCE_TIME largestError = 0;
  for (int poll = 1; poll <= 2000; ++poll) {
    steadyNow += kPoll;
    const REFERENCE_TIME played = steadyNow - playedFrom;
    if (poll % 12 == 0) {
      const REFERENCE_TIME lag = kLags[poll / 12 % std::size(kLags)];
      clock_->Follow(std::max<REFERENCE_TIME>(0, played - lag) / kStep * kStep);
    }
    const REFERENCE_TIME now = Time();
    largestStep = std::max(largestStep, now - last);
    if (poll > 200) largestError = std::max(largestError, std::abs(now - played));
    last = now;
  }
  EXPECT_LE(largestStep, kPoll + kPoll * CDeviceClock::kMaxSlewPpm / 1'000'000);
  EXPECT_LT(largestError, 60 * kMs);
}

TEST_F(DeviceClockTest, ReanchorsAtOnceWhenTheDeviceIsFarOff) {
  clock_->RunFree();
  clock_->Follow(1000 * kMs);
  steadyNow += 10 * kMs;
  // A small error is taken up gradually, a large one (a restart past a gap) at once.
  clock_->Follow(1030 * kMs);
  steadyNow += 10 * kMs;
  const REFERENCE_TIME steered = Time();
  EXPECT_GT(steered, 1020 * kMs);
  EXPECT_LT(steered, 1030 * kMs);
  clock_->Follow(1500 * kMs);
  EXPECT_EQ(Time(), 1500 * kMs);
}

TEST_F(DeviceClockTest, IgnoresReportsWhileFrozen) {
  clock_->RunFree();
  clock_->Follow(100 * kMs);
  clock_->Freeze();
  const REFERENCE_TIME frozen = Time();
  clock_->Follow(900 * kMs);
  steadyNow += 50 * kMs;
  EXPECT_EQ(Time(), frozen);
  EXPECT_EQ(clock_->GetTime(nullptr), E_POINTER);
}

}  // namespace
