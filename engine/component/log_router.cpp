#include "component/log_router.h"

#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "binding/library_error_line.h"
#include "binding/log_level.h"
#include "component/log_list.h"
#include "quorbel/transcoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace quorbel::log_routing {

namespace {

struct Registered {
  TCustomTranscoder* component;
  int deliveries = 0;    // lines being delivered to it right now
  bool leaving = false;  // unregistering: takes no new lines
};

// The registry is only held to pick the receivers of a line, never while a line is delivered:
// delivering takes each component's critical section to find the line's job, and runs handlers
// that may log themselves.
struct Registry {
  std::mutex mutex;
  std::condition_variable delivered;
  std::list<Registered> components;  // guarded by mutex
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

TLogList& PendingText() {
  static TLogList list;
  return list;
}

std::string ContextPrefix(void* context) {
  const AVClass* avClass = *static_cast<const AVClass**>(context);
  if (avClass == nullptr) return "";
  const char* item = avClass->item_name != nullptr ? avClass->item_name(context) : avClass->class_name;
  return StrPrintf("[%s @ %08" PRIXPTR "]", item != nullptr ? item : "",
                   reinterpret_cast<uintptr_t>(avClass));
}

// The job a codec context was opened for, as the engine marks its codecs (their opaque field):
// the libraries' own codec threads log through the context, or a copy of it, not from a job's
// thread.
const void* CodecOwner(void* context) {
  if (context == nullptr || *static_cast<const AVClass**>(context) != avcodec_get_class()) return nullptr;
  return static_cast<const AVCodecContext*>(context)->opaque;
}

void Deliver(int level, const std::vector<std::string>& lines, const void* codecOwner) {
  Registry& registry = TheRegistry();
  std::vector<Registered*> receivers;
  {
    std::lock_guard lock(registry.mutex);
    for (Registered& entry : registry.components) {
      if (entry.leaving) continue;
      ++entry.deliveries;
      receivers.push_back(&entry);
    }
  }
  const std::thread::id thread = std::this_thread::get_id();
  for (const std::string& line : lines) {
    for (Registered* receiver : receivers) {
      // The libraries call us from C: an exception of an event handler must end here.
      try {
        RouteLibraryLine(*receiver->component, thread, codecOwner, level, line);
      } catch (...) {
      }
    }
  }
  {
    std::lock_guard lock(registry.mutex);
    for (Registered* receiver : receivers) --receiver->deliveries;
  }
  registry.delivered.notify_all();
}

}  // namespace

void Register(TCustomTranscoder& component) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.components.push_back({&component});
}

void Unregister(TCustomTranscoder& component) {
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  for (auto entry = registry.components.begin(); entry != registry.components.end(); ++entry) {
    if (entry->component != &component) continue;
    entry->leaving = true;
    registry.delivered.wait(lock, [&] { return entry->deliveries == 0; });
    registry.components.erase(entry);
    return;
  }
}

void InstallLogCallback() {
  av_log_set_callback(LibraryLogCallback);
}

void ClearPendingText() {
  PendingText().Clear();
}

void LibraryLogCallback(void* context, int level, const char* format, va_list args) {
  // Levels may carry a colour in their upper bits.
  if (level >= 0) level &= 0xff;
  // Kept whatever the level shown: a failure names the muxer's reason from it.
  if (level >= 0 && level <= AV_LOG_ERROR && context != nullptr) {
    va_list copy;
    va_copy(copy, args);
    binding::NoteErrorLine(context, format, copy);
    va_end(copy);
  }
  const int engineLevel = binding::FromAvLogLevel(level);
  if (binding::CachedLogLevel() < engineLevel) return;

  char message[TLogList::kLineBytes];
  std::vsnprintf(message, sizeof(message), format, args);
  const std::string prefix = context != nullptr ? ContextPrefix(context) : std::string();
  const std::vector<std::string> lines = PendingText().Add(std::this_thread::get_id(), prefix, message);
  if (!lines.empty()) Deliver(engineLevel, lines, CodecOwner(context));
}

}  // namespace quorbel::log_routing
