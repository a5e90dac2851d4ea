#pragma once

#include <string_view>

#include "app/features/speedtest/server_info.h"

// The status and headers of one response.
struct HttpHead {
  long status = 0;
  HttpHeaders headers;
};

// Builds a response head from its lines as they arrive from the server, one line at a time.
// Interim heads ("100 Continue") are skipped; the first value of a repeated header wins.
class ResponseHeadParser {
 public:
  // Takes one line with its line ending; true when the line ended the final head.
  bool feed(std::string_view line);

  const HttpHead& head() const { return current; }

 private:
  HttpHead current;
  bool done = false;
};
