// How a session's blocking reads and writes learn that they should give up.
#pragma once

#include <functional>

extern "C" {
#include <libavformat/avio.h>
}

namespace quorbel::media {

// Asked while a read or a write waits (a pipe nobody writes, a network peer that does not answer):
// true gives up, and the call fails with AVERROR_EXIT.
using InterruptCheck = std::function<bool()>;

// The libraries' form of an InterruptCheck, which must outlive every context it is given to.
inline AVIOInterruptCB InterruptCallbackOf(const InterruptCheck* check) {
  AVIOInterruptCB callback{};
  if (check != nullptr && *check) {
    callback.callback = [](void* opaque) { return (*static_cast<const InterruptCheck*>(opaque))() ? 1 : 0; };
    callback.opaque = const_cast<InterruptCheck*>(check);
  }
  return callback;
}

}  // namespace quorbel::media
