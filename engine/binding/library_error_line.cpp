/*
 * Keeps one record per thread: the last non-empty error line the libraries logged and the object
 * that logged it. NoteErrorLine overwrites the record, TakeErrorLine hands it back only for the
 * same object and always clears it, and WithErrorLine appends it to a failure's text.
 */
#include "binding/library_error_line.h"

#include <cstdio>

namespace quorbel::binding {

namespace {

constexpr size_t kLineBytes = 1024;

struct ErrorLine {
  const void* object = nullptr;
  std::string text;
};

thread_local ErrorLine lastError;

}  // namespace

void NoteErrorLine(const void* object, const char* format, va_list args) {
  char line[kLineBytes];
  // vsnprintf truncates longer lines to kLineBytes - 1 characters and always terminates them, so
  // `line` is a valid string.
  std::vsnprintf(line, sizeof(line), format, args);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A line without text (the end of a line written in pieces) keeps the one before.
  if (text.empty()) return;
  lastError.object = object;
  lastError.text = std::move(text);
}

std::string TakeErrorLine(const void* object) {
  // The record is cleared even when the object differs, so a line left by an earlier failure
  // cannot attach itself to a later one.
  std::string text = lastError.object == object ? std::move(lastError.text) : std::string();
  lastError = ErrorLine();
  return text;
}

std::string WithErrorLine(const std::string& text, const void* object, const char* name) {
  const std::string line = TakeErrorLine(object);
  return line.empty() ? text : text + " (" + name + ": " + line + ")";
}

}  // namespace quorbel::binding
