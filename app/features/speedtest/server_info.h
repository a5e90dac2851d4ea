#pragma once

#include <map>
#include <optional>
#include <string>

#include <QString>

// What the service says about itself and about us in one response's headers.
struct ServerInfo {
  std::optional<QString> city;  // "cf-meta-city"
  std::optional<QString> ip;    // "cf-meta-ip"
  std::optional<QString> ray;   // "cf-ray", ending in "-" and the data-centre code

  bool operator==(const ServerInfo&) const = default;
};

// Response header names in lower case, each with its first value.
using HttpHeaders = std::map<std::string, std::string>;

ServerInfo _serverInfo(const HttpHeaders& headers);
