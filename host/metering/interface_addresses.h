#pragma once

#include <optional>
#include <vector>

#include "host/metering/traffic_counters.h"

// Every present address of every interface, from getifaddrs (the same call on Linux and macOS); none
// when the call fails.
std::optional<std::vector<InterfaceAddress>> readInterfaceAddresses();
