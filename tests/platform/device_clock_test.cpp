// The device clock on a system clock the test moves by hand: it stands still while frozen,
// runs with the system clock while free, follows the device's reports (filling in between them
// for a bounded time), and never goes backwards across any of these.
#include <gtest/gtest.h>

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
