/*
 * Turns the lines of a server's response into one status and its headers. A status line starts a
 * fresh head, header lines fill it, and a blank line ends it; once a final head has ended, further
 * lines are ignored.
 */
#include "app/features/speedtest/response_head.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace {

// The cast matters because isspace is undefined for a negative char, such as a byte above 127.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// "HTTP/1.1 200 OK" gives 200; anything unreadable gives 0.
long statusOf(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view code = trimmed(line.substr(space + 1)).substr(0, 3);
  long status = 0;
  // Without leading digits from_chars leaves status at 0.
  std::from_chars(code.data(), code.data() + code.size(), status);
  return status;
}

}  // namespace

bool ResponseHeadParser::feed(std::string_view line) {
  if (done) return false;
  if (line.starts_with("HTTP/")) {
    current = {statusOf(line), {}};
  } else if (trimmed(line).empty()) {
    // After a 100 this stays false, so the next status line replaces the interim head.
    done = current.status >= 200;
    return done;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string name(trimmed(line.substr(0, colon)));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    current.headers.emplace(std::move(name), std::string(trimmed(line.substr(colon + 1))));
  }
  return false;
}
