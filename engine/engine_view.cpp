/*
 * Hosts the App in a widget: the constructor creates the pipe and an empty root widget that fills
 * the view, and `run` lends the root and the App's end of the pipe to the loaded library. Plug-ins
 * reach the other end through their registrars.
 */
#include "engine_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app_loader.h"

namespace engine {

BinaryMessenger& PluginRegistrar::messenger() const { return owner.hostMessenger(); }

EngineView::EngineView(QWidget* parent) : QWidget(parent), root(new QWidget(this)) {
  std::tie(hostEnd, appEnd) = BinaryMessenger::createPair();
  root->setObjectName("appRoot");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
}

// The App's widgets go first: they may still talk through the pipe while they are destroyed.
EngineView::~EngineView() { delete root; }

PluginRegistrar& EngineView::registrarFor(const std::string& pluginName) {
  // Indexing adds an empty slot for a new name, and from then on `hasPlugin` is true for it.
  auto& slot = registrars[pluginName];
  if (!slot) slot = std::make_unique<PluginRegistrar>(*this, pluginName);
  return *slot;
}

bool EngineView::run(const QString& appLibrary) {
  AppContext context{root, appEnd.get()};
  auto failure = AppLoader::run(appLibrary, context);
  if (!failure) return true;
  qCritical("The App could not be started: %s", qPrintable(*failure));
  // The reason takes the place of the App's interface, inside the same root widget.
  auto* message = new QLabel(QString("Tavelin could not start its interface.\n%1").arg(*failure), root);
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  auto* layout = new QVBoxLayout(root);
  layout->addWidget(message);
  return false;
}

}  // namespace engine
