#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/metering/traffic_counters.h"

// The two macOS kernel records the counters are read from, parsed from plain bytes in the
// machine's byte order so that they can be checked on any system.

// Walks a NET_RT_IFLIST2 buffer: every RTM_IFINFO2 message whose link-layer address carries a
// name, with the message's own counters. Every offset is checked against the buffer and the
// message; a message that does not fit is skipped and a zero message length ends the walk.
std::vector<ListedLink> parseInterfaceList2(std::span<const std::uint8_t> buffer);

// Reads the name and the 64-bit byte counters of one `struct ifmibdata` (180 bytes); none when the
// buffer is too short to hold them.
std::optional<LinkStats> parseIfmibdata(std::span<const std::uint8_t> buffer);
