#pragma once

#include <stdexcept>

// A reply or event from the host that lacks an entry or has one of the wrong kind.
class MalformedReply : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
