/*
 * Picks the server's city, our address and the ray id out of the response headers; an absent
 * header stays nullopt, distinct from an empty one.
 */
#include "app/features/speedtest/server_info.h"

namespace {

std::optional<QString> header(const HttpHeaders& headers, const std::string& name) {
  const auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  return QString::fromStdString(it->second);
}

}  // namespace

ServerInfo _serverInfo(const HttpHeaders& headers) {
  return {header(headers, "cf-meta-city"), header(headers, "cf-meta-ip"), header(headers, "cf-ray")};
}
