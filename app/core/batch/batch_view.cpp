/*
 * The default RunOffUiThread: runs the work on a new thread, blocks until it finishes, and returns
 * true.
 */
#include "core/batch/batch_view.h"

#include <thread>
#include <utility>

namespace quorbel::app {

bool BatchView::RunOffUiThread(std::function<void()> work) {
  std::thread worker(std::move(work));
  worker.join();
  return true;
}

}  // namespace quorbel::app
