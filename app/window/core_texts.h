// The application core's texts in the window's language. The core (QtCore only, shared with the
// CLI) words its messages, row states and status in English; the window looks each text up here
// when it shows it. A text the table does not know (a library's reason, a file name) stays as it
// is, and so does every text where no translation is installed.
#pragma once

#include <QString>
#include <string>

namespace quorbel::window {

QString CoreText(const std::string& text);

}  // namespace quorbel::window
