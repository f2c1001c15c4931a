#include "window_batch_view.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/batch/media_info_text.h"
#include "core_texts.h"
#include "media_files.h"
#include "user_dialogs.h"

namespace quorbel::window {

namespace {

// What a wait shares with its worker. The worker may outlive the wait (the program ended first);
// the loop to wake is cleared under the mutex before the wait returns.
struct OffThreadWork {
  std::mutex mutex;
  bool finished = false;          // guarded by mutex
  QEventLoop* waiting = nullptr;  // guarded by mutex
};

}  // namespace

WindowBatchView::WindowBatchView(UserDialogs& dialogs, QWidget* window)
    : dialogs_(dialogs), window_(window) {}

void WindowBatchView::ShowInformation(const std::string& text) {
  dialogs_.Information(window_, CoreText(text));
}

void WindowBatchView::ShowWarning(const std::string& text) {
  dialogs_.Warning(window_, CoreText(text));
}

bool WindowBatchView::AskYesNo(const std::string& text) {
  return dialogs_.Question(window_, CoreText(text));
}

std::optional<std::string> WindowBatchView::BrowseForFolder(const std::string& headline) {
  const QString folder = dialogs_.ExistingFolder(window_, CoreText(headline));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

std::vector<std::string> WindowBatchView::ChooseSourceFiles() {
  std::vector<std::string> files;
  for (const QString& file : dialogs_.OpenFiles(window_, QtNameFilters(app::kOpenDialogFilter)))
    files.push_back(file.toStdString());
  return files;
}

void WindowBatchView::ProcessPendingMessages() {
  QCoreApplication::processEvents();
}

bool WindowBatchView::RunOffUiThread(std::function<void()> work) {
  auto shared = std::make_shared<OffThreadWork>();
  QEventLoop loop;
  shared->waiting = &loop;
  // Detached: a file that never answers must not keep the program from ending. The worker owns
  // what it touches; it wakes the loop only while the wait is still on.
  std::thread([shared, work = std::move(work)] {
    work();
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    if (shared->waiting != nullptr)
      QMetaObject::invokeMethod(shared->waiting, &QEventLoop::quit, Qt::QueuedConnection);
  }).detach();
  {
    std::lock_guard lock(shared->mutex);
    if (shared->finished) {
      shared->waiting = nullptr;
      return true;
    }
  }
  // Ends on the worker's wake-up, or when the application quits (every event loop is left then).
  loop.exec();
  std::lock_guard lock(shared->mutex);
  shared->waiting = nullptr;
  return shared->finished;
}

void WindowBatchView::PostToUiThread(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace quorbel::window
