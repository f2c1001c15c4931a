// The hand-over between two stages of a run: a queue of at most `capacity` items, so that a fast
// stage waits for a slow one instead of filling memory. A producer that found the queue full is
// woken only once it is half empty, so that the two threads do not wake each other for every item.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace quorbel {

template <typename Item>
class StageQueue {
 public:
  explicit StageQueue(size_t capacity) : capacity_(capacity), refillAt_(capacity / 2) {}

  // Waits while the queue is full. False when the queue is closed: the item is not taken.
  bool Push(Item item) {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return items_.size() < capacity_ || closed_; });
    if (closed_) return false;
    items_.push_back(std::move(item));
    notEmpty_.notify_one();
    return true;
  }

  // Waits for an item. None once the queue is closed and, unless dropped, empty.
  std::optional<Item> Pop() {
    std::unique_lock lock(mutex_);
    notEmpty_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty() || dropped_) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    if (items_.size() <= refillAt_) notFull_.notify_one();
    return item;
  }

  // No more items: the consumer takes those queued, then Pop gives none.
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

  // Ends the hand-over at once: producer and consumer stop waiting; queued items are not taken.
  void Drop() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped_ = true;
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

 private:
  const size_t capacity_;
  const size_t refillAt_;
  std::mutex mutex_;
  std::condition_variable notEmpty_;  // with mutex_
  std::condition_variable notFull_;   // with mutex_
  std::deque<Item> items_;            // guarded by mutex_
  bool closed_ = false;               // guarded by mutex_
  bool dropped_ = false;              // guarded by mutex_
};

}  // namespace quorbel
