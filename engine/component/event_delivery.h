// How a component's events reach their handlers: one at a time, never under the component's
// configuration lock, and without making a job wait for another job's handler.
//
// A thread that raises an event runs its handler itself when no other thread is running one; a
// handler's own events (it logs) run at once, nested. While another handler runs, the event is
// queued and the thread running that handler runs it once the handler has returned, so a slow
// handler delays only the delivery of other events, never the work of the jobs that raised them.
// Events of one thread keep their order; apart from a handler's own, nested ones, handlers run
// one after another.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorbel {

class EventDelivery {
 public:
  using Event = std::function<void()>;

  // Queues `event`; with `deliverNow` also runs the queue as described above. A thread that holds
  // a lock a handler may need (the component's configuration lock) passes false and calls
  // DeliverQueued once it has let go of it.
  void Raise(Event event, bool deliverNow);
  // Runs what is queued, unless another thread is delivering (it runs it then).
  void DeliverQueued();
  // Returns once nothing is queued and no thread delivers.
  void AwaitIdle();

 private:
  void Drain(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;  // a leaf: never held while a handler runs
  std::condition_variable idle_;
  std::deque<Event> queued_;   // guarded by mutex_
  std::thread::id deliverer_;  // the thread running handlers, none when idle; guarded by mutex_
};

}  // namespace quorbel
