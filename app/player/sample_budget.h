// How many samples a producer may have in flight on one pin: a producer takes a place before it
// delivers and the sample gives it back when its last reference goes, so a splitter never reads
// further ahead than its consumers can hold.
#pragma once

#include <condition_variable>
#include <mutex>

namespace quorbel::player {

class SampleBudget {
 public:
  explicit SampleBudget(int limit) : limit_(limit) {}

  // Waits for a free place; false once Cancel was called.
  bool Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return cancelled_ || inFlight_ < limit_; });
    if (cancelled_) return false;
    ++inFlight_;
    return true;
  }
  void Give() {
    {
      const std::lock_guard lock(mutex_);
      --inFlight_;
    }
    changed_.notify_all();
  }
  // Releases every waiter, now and later.
  void Cancel() {
    {
      const std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    changed_.notify_all();
  }

 private:
  const int limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int inFlight_ = 0;        // guarded by mutex_
  bool cancelled_ = false;  // guarded by mutex_
};

}  // namespace quorbel::player
