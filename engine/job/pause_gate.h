// The gate the jobs of one component pass at their safe points. Closing it pauses every job that
// runs in a thread of its own at its next such point, also one that starts while it is closed;
// opening it lets them go on. Nothing is interrupted between two safe points, so a paused job holds
// no codec or file in a half-written state. A job asked to stop is let through a closed gate.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorbel {

class PauseGate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    changed_.notify_all();
  }
  bool IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  // Makes held threads ask their `released` again (after a stop request).
  void Wake() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }

  // Returns at once while the gate is open; otherwise blocks until it opens or `released` (asked
  // under the gate's lock, after each Wake) says the caller may go on.
  void Pass(const std::function<bool()>& released) {
    std::unique_lock lock(mutex_);
    if (!closed_ || released()) return;
    ++holding_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !closed_ || released(); });
    --holding_;
    changed_.notify_all();
  }

  // Waits `delay`, or less once `released` (asked after each Wake) says the caller may go on.
  void Delay(std::chrono::milliseconds delay, const std::function<bool()>& released) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, delay, released);
  }

  // Blocks until `count` threads are held at the closed gate, or the gate is open again. Returns
  // whether they are held: a caller that paused jobs learns when they have actually stopped.
  bool AwaitHeld(int count = 1) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return holding_ >= count || !closed_; });
    return holding_ >= count;
  }
  int Holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;  // guarded by mutex_
  int holding_ = 0;      // threads blocked in Pass; guarded by mutex_
};

}  // namespace quorbel
