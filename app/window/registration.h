// The start-up registration of the "WMV Parser" plug-in for the user: the program starts the
// registration script beside it, without a window and without waiting; its result is not looked
// at, so a failure never stops the program.
#pragma once

#include <QString>
#include <QStringList>

namespace quorbel::window {

// The script for a program in `programFolder`: "reg.sh" beside it when that exists, else the
// first of `relativeScripts` (relative to the folder: the installed one, the build tree's) that
// exists. Empty when none is there.
QString RegistrationScript(const QString& programFolder, const QStringList& relativeScripts);

// Starts `script` detached, its output discarded; false when it could not be started.
bool StartRegistration(const QString& script);

}  // namespace quorbel::window
