#pragma once

class QWidget;

namespace engine {

class BinaryMessenger;

// What the host hands the App's one C entry point: the widget to build the App's root into, and
// the App's end of the channel pipe. Both live as long as the process.
struct AppContext {
  QWidget* root;
  BinaryMessenger* messenger;
};

// The App library's entry point is `extern "C" int tavelin_app_main(engine::AppContext*)`; it
// returns 0 once its root is built.
using AppMain = int (*)(AppContext*);
inline constexpr const char* appEntrySymbol = "tavelin_app_main";

}  // namespace engine
