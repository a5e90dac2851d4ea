#pragma once

#include <functional>

// The App says on Qt's log when its root has drawn its first frame ("App root painted"). `watch`
// calls `onPainted` on the main thread the first time that line appears after the call; every line
// still reaches the log as before.
namespace FirstFrame {

inline constexpr const char* paintedLine = "App root painted";

void watch(std::function<void()> onPainted);

}  // namespace FirstFrame
