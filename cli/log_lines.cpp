/*
 * Reformats engine log lines for people. Trailing line ends are stripped and a leading "[item @
 * HEX]" context is replaced by "[item] ", with the spaces before the message dropped. A line
 * without such a context is returned unchanged apart from its line ends. WriteWhole puts a
 * finished line out with a single write and a flush.
 */
#include "log_lines.h"

#include <cctype>

namespace quorbel::cli {

namespace {

constexpr std::string_view kAt = " @ ";

// The item of a "[item @ HEX]" context at the start of text, and where the rest begins; npos
// when text does not start with one.
size_t ContextEnd(std::string_view text, std::string_view& item) {
  // Worked example: for "[mpeg @ 7f]x", at is 5 and close is 10. The address is "7f" and the item
  // is "mpeg", and 11 is returned. A "]" before " @ ", or a non-hex address, means no context.
  if (text.empty() || text[0] != '[') return std::string_view::npos;
  const size_t at = text.find(kAt);
  const size_t close = text.find(']');
  if (at == std::string_view::npos || close == std::string_view::npos || close < at)
    return std::string_view::npos;
  const std::string_view address = text.substr(at + kAt.size(), close - at - kAt.size());
  if (address.empty()) return std::string_view::npos;
  for (const char c : address) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::string_view::npos;
  }
  item = text.substr(1, at - 1);
  return close + 1;
}

}  // namespace

std::string LineForPeople(std::string_view engineText) {
  while (!engineText.empty() && (engineText.back() == '\n' || engineText.back() == '\r'))
    engineText.remove_suffix(1);
  std::string_view item;
  const size_t rest = ContextEnd(engineText, item);
  if (rest == std::string_view::npos) return std::string(engineText);
  std::string_view message = engineText.substr(rest);
  while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  std::string line;
  // A context with an empty item, such as "[ @ 7f] msg", loses its bracket completely and becomes
  // "msg".
  if (!item.empty()) line.append("[").append(item).append("] ");
  return line.append(message);
}

void WriteWhole(std::ostream& stream, const std::string& text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
}

}  // namespace quorbel::cli
