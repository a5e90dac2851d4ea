#pragma once

#include <map>
#include <memory>
#include <string>

#include <QWidget>

#include "binary_messenger.h"

class QLabel;

namespace engine {

class EngineView;

// What a plug-in gets when it registers: the host's end of the channel pipe and the view.
class PluginRegistrar {
 public:
  PluginRegistrar(EngineView& view, std::string name) : owner(view), pluginName(std::move(name)) {}
  BinaryMessenger& messenger() const;
  EngineView& view() const { return owner; }
  const std::string& name() const { return pluginName; }

 private:
  EngineView& owner;
  std::string pluginName;
};

// The window content that runs the App: it owns both ends of the channel pipe, hands out plug-in
// registrars on the host's side, and loads the App, which builds its root into this view.
class EngineView : public QWidget {
  Q_OBJECT

 public:
  explicit EngineView(QWidget* parent = nullptr);
  ~EngineView() override;

  // One registrar per plug-in name; asking again for a name gives the same registrar.
  PluginRegistrar& registrarFor(const std::string& pluginName);
  bool hasPlugin(const std::string& pluginName) const { return registrars.contains(pluginName); }

  BinaryMessenger& hostMessenger() const { return *hostEnd; }

  // Loads the App and runs its entry point. On failure the view shows the reason and returns false.
  bool run(const QString& appLibrary);

  // The widget the App builds its root into.
  QWidget* appRoot() const { return root; }

 private:
  std::unique_ptr<BinaryMessenger> hostEnd;
  std::unique_ptr<BinaryMessenger> appEnd;
  std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars;
  QWidget* root;
};

}  // namespace engine
