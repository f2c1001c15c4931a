// The open dialog's filter in Qt's terms, and the media files of paths dropped onto the list.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

namespace quorbel::window {

// Qt's name filters for a "description|patterns|" filter text, joined by ";;": each description
// stays as it is and is followed by its patterns in parentheses, blank-separated
// ("3GPP Files (*.3gp) (*.3gp)"); the dialog is told to hide that second list.
QString QtNameFilters(std::string_view filter);

// The patterns of the filter's first pair ("*.avi", "*.mpeg", ...), blanks trimmed.
QStringList FirstPatterns(std::string_view filter);

// What dropping `paths` adds, in their order: a file as it is, a folder as its files that match
// `patterns` (without regard to case, not its subfolders, by name); anything else is left out.
QStringList ExpandDroppedPaths(const QStringList& paths, const QStringList& patterns);

}  // namespace quorbel::window
