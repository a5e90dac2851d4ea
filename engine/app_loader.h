#pragma once

#include <optional>

#include <QString>

#include "app_entry.h"

namespace engine {

namespace AppLoader {

// libApp.so in the folder of the running executable.
QString defaultPath();

// Loads the App library at `path` and calls its entry point with `context`. The library stays
// loaded for the life of the process. Returns the reason when the App could not be started.
std::optional<QString> run(const QString& path, AppContext& context);

}  // namespace AppLoader

}  // namespace engine
