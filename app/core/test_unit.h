#pragma once

// The unit of speed-test results: megabits or megabytes per second. The position is the stored index.
enum class TestUnit { mbps, mbs };
