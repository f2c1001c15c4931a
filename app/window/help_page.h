// Where Help > Open HelpFile finds the help: beside the program in the build tree, in the
// installed layout relative to the program's folder.
#pragma once

#include <QString>

namespace quorbel::window {

// The help page for a program in `programFolder`: `besideProgram` when that file exists, else
// `installed` when it exists (both relative to the folder). When neither is there, the page
// beside the program, so that the browser names the file that is missing.
QString HelpPage(const QString& programFolder, const QString& besideProgram, const QString& installed);

}  // namespace quorbel::window
