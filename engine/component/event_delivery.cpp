#include "component/event_delivery.h"

namespace quorbel {

void EventDelivery::Raise(Event event, bool deliverNow) {
  std::unique_lock lock(mutex_);
  if (deliverNow && deliverer_ == std::this_thread::get_id()) {
    // A handler's own event (it logs): at once, inside the handler. What other threads queued
    // meanwhile waits for the handler to return.
    lock.unlock();
    event();
    return;
  }
  queued_.push_back(std::move(event));
  if (deliverNow) Drain(lock);
}

void EventDelivery::DeliverQueued() {
  std::unique_lock lock(mutex_);
  Drain(lock);
}

void EventDelivery::AwaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queued_.empty() && deliverer_ == std::thread::id(); });
}

void EventDelivery::Drain(std::unique_lock<std::mutex>& lock) {
  // The delivering thread runs the queue, ours included; when that is this thread, it does so
  // once the handler it is in has returned.
  if (deliverer_ != std::thread::id() || queued_.empty()) return;
  deliverer_ = std::this_thread::get_id();
  // Gives the role back however the loop ends: a handler that throws (against the rules) must
  // not leave every later event queued for ever.
  struct Release {
    EventDelivery& delivery;
    std::unique_lock<std::mutex>& lock;
    ~Release() {
      if (!lock.owns_lock()) lock.lock();
      delivery.deliverer_ = std::thread::id();
      delivery.idle_.notify_all();
    }
  } release{*this, lock};
  while (!queued_.empty()) {
    Event event = std::move(queued_.front());
    queued_.pop_front();
    lock.unlock();
    event();
    lock.lock();
  }
}

}  // namespace quorbel
