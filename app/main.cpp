#include <QVBoxLayout>

#include "app/app.h"
#include "engine/app_entry.h"

namespace {

void buildRoot(engine::AppContext& context) {
  auto* root = new CorvaneApp(context.root);
  auto* layout = new QVBoxLayout(context.root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  QObject::connect(root, &CorvaneApp::firstFramePainted, [] { qInfo("App root painted"); });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tavelin_app_main(engine::AppContext* context) {
  if (!context || !context->root || !context->messenger) return 1;
  qInfo("App start (release)");
  buildRoot(*context);
  return 0;
}
