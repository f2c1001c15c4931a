// The start-up registration of the "WMV Parser" plug-in for the user: the program starts the
// registration script beside it, without a window and without waiting; its result is not looked
// at, so a failure never stops the program.
#pragma once

#include <QString>

namespace quorbel::window {

// The script for a program in `programFolder`: "reg.sh" beside it when that exists, else the
// build tree's, at `relativeScript` from the folder. Empty when neither is there.
QString RegistrationScript(const QString& programFolder, const QString& relativeScript);

// Starts `script` detached, its output discarded; false when it could not be started.
bool StartRegistration(const QString& script);

}  // namespace quorbel::window
