// The engine component the program's window converts with: in worker mode, each conversion in a
// quorbel-worker process, so that a file that crashes a decoder or a plug-in fails its own row
// and not the window.
#pragma once

#include <QString>
#include <memory>

#include "quorbel/transcoder.h"

namespace quorbel::window {

// The worker program is looked up from `programFolder` (beside the program, the installed
// layout, the build tree); without it (a broken installation) conversions run in the window's
// process, and standard error says so.
std::unique_ptr<TCustomTranscoder> MakeWindowEngine(const QString& programFolder);

}  // namespace quorbel::window
