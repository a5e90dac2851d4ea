#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/app_loader.h"

// A build tree keeps libApp.so beside the program; an installed tree keeps it in its private library
// folder (lib/tavelin/ beside bin/). Whichever is there is taken, wherever the tree was installed.
TEST(AppLoaderPath, FindsTheAppInTheBuildOrTheInstalledLayout) {
  const QString beside = QStringLiteral("bin/libApp.so");
  const QString installed = QDir::cleanPath(QStringLiteral("bin/" TAVELIN_APP_DIR_FROM_BIN "/libApp.so"));
  struct Case {
    const char* name;
    bool hasBeside;
    bool hasInstalled;
    const QString& expected;  // relative to the tree's root
  };
  const Case cases[] = {
      {"build tree", true, false, beside},
      {"installed tree", false, true, installed},
      {"both: the one beside wins", true, true, beside},
      {"neither: the installed place, for the error to name", false, false, installed},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    const QDir tree(root.path());
    for (const auto& [present, path] : {std::pair{c.hasBeside, beside}, {c.hasInstalled, installed}}) {
      if (!present) continue;
      ASSERT_TRUE(tree.mkpath(QFileInfo(path).path()));
      QFile file(tree.filePath(path));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(engine::AppLoader::pathFor(tree.filePath("bin")), tree.filePath(c.expected)) << c.name;
  }
}
