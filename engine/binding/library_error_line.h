// The last error line the libraries logged on this thread through one object. A muxer that
// refuses a packet or a header says why only in its log; a failure that names that line tells
// the user the container's own reason.
#pragma once

#include <cstdarg>
#include <string>

namespace quorbel::binding {

// Keeps the line as this thread's last error of `object` (the log callback calls it for every
// error line, whatever the level shown).
void NoteErrorLine(const void* object, const char* format, va_list args);

// The line kept for `object` on this thread, without its line end; empty when the last error
// line came from another object or there was none. Forgets it either way.
std::string TakeErrorLine(const void* object);

// "TEXT (NAME: LINE)" when `object` logged an error line on this thread, else TEXT.
std::string WithErrorLine(const std::string& text, const void* object, const char* name);

}  // namespace quorbel::binding
