#pragma once

#include <optional>

#include <QString>

#include "app_entry.h"

namespace engine {

namespace AppLoader {

// Where the running executable finds libApp.so: see `pathFor`.
QString defaultPath();

// libApp.so for an executable in `programFolder`: beside it when it is there (a build tree), else in
// the installed layout's private library folder relative to it (`../lib/tavelin` from `bin/`), so an
// installed program runs from any prefix.
QString pathFor(const QString& programFolder);

// Loads the App library at `path` and calls its entry point with `context`. The library stays
// loaded for the life of the process. Returns the reason when the App could not be started.
std::optional<QString> run(const QString& path, AppContext& context);

}  // namespace AppLoader

}  // namespace engine
