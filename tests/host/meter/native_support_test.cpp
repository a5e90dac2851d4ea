/*
 * Exercises the host's log, serial queue and share code through their public calls, with files,
 * windows and the clipboard taken from Qt. The share tests build on one another: names are cleaned
 * first, then written as image files, and such a file is then offered by a picker menu. Pickers
 * are found again as children of the window they opened in, so a window has to be shown before a
 * share call. Environment variables and the handler for file URLs are process-wide, so tests that
 * change them also put them back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

#include "host/meter/native_log.h"
#include "host/meter/serial_queue.h"
#include "host/meter/share.h"
#include "tests/support/event_loop.h"

TEST(NativeLog, KeepsTheLast400Lines) {
  NativeLog log;
  for (int i = 0; i < 401; ++i) log.add(QString("line %1").arg(i));
  const QStringList lines = log.lines();
  ASSERT_EQ(lines.size(), 400);
  EXPECT_TRUE(lines.front().endsWith(" line 1"));
  EXPECT_TRUE(lines.back().endsWith(" line 400"));
  EXPECT_TRUE(QRegularExpression(R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d line 400$)").match(lines.back()).hasMatch());
  // 400 lines joined by single breaks give 399 of them, so the text has no break after its last
  // line.
  EXPECT_EQ(log.text().count('\n'), 399);
}

TEST(SerialQueue, RunsTasksInOrderAndSyncWaits) {
  SerialQueue queue("test.queue");
  std::vector<int> order;
  // The index is captured by value because the task may run after the loop has moved on. The
  // vector needs no lock: only queued tasks write to it, and it is read after sync has waited for
  // them.
  for (int i = 0; i < 100; ++i) queue.async([&, i] { order.push_back(i); });
  bool onQueue = false;
  queue.sync([&] { onQueue = queue.isCurrent(); });
  EXPECT_TRUE(onQueue);
  ASSERT_EQ(order.size(), 100u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(Share, SafeFileNameNeverLeavesItsFolder) {
  const std::pair<std::optional<QString>, QString> cases[] = {
      {"a/b:c\\d", "a-b-c-d"},   {" .report. ", "report"},  {"...", "Tavelin"},
      {std::nullopt, "Tavelin"}, {"", "Tavelin"},           {"../../etc/passwd", "-..-etc-passwd"},
      {"..", "Tavelin"},         {"tab\there", "tab-here"}, {"Speed test 12.5 Mbit", "Speed test 12.5 Mbit"},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(Share::safeFileName(name), expected) << name.value_or("<none>").toStdString();
}

namespace {

// Sets an environment variable, or removes it for an empty value, until the end of the scope.
class ScopedEnv {
 public:
  // The old value is read before the constructor's body changes the variable. Only the pointer to
  // the name is kept, so the name must outlive the object, as the literals used here do.
  ScopedEnv(const char* name, const QByteArray& value)
      : name(name), old(qgetenv(name)), had(qEnvironmentVariableIsSet(name)) {
    value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
  }
  // The separate flag tells a variable that was unset from one that was set but empty, which the
  // saved bytes alone would blur.
  ~ScopedEnv() { had ? qputenv(name, old) : qunsetenv(name); }

 private:
  const char* name;
  QByteArray old;
  bool had;
};

}  // namespace

// The picture goes to a folder of the user's own, which only they can enter, in the session's
// runtime folder or else in the cache, and stays the only file there.
TEST(Share, ImageIsTheOnlyFileOfTheUsersOwnShareFolder) {
  QTemporaryDir home;
  const QString runtime = home.filePath("runtime"), cache = home.filePath("cache");
  ASSERT_TRUE(QDir().mkpath(runtime));
  const std::pair<QString, QString> cases[] = {
      {runtime, runtime + "/Tavelin/share"},
      {"", cache + "/" + QCoreApplication::applicationName() + "/share"},
  };
  // Declared outside the loop so that it holds for both cases, while the runtime folder's variable
  // is set and restored on each pass.
  const ScopedEnv cacheHome("XDG_CACHE_HOME", cache.toUtf8());
  for (const auto& [runtimeDir, expected] : cases) {
    SCOPED_TRACE(expected.toStdString());
    const ScopedEnv runtimeHome("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
    const QByteArray png("\x89PNG fake bytes", 15);
    auto first = Share::writeSharedImage(png, "first");
    auto second = Share::writeSharedImage(png, "../second");
    ASSERT_TRUE(first && second);
    // Writing the second picture removes the first, even though their names differ.
    EXPECT_FALSE(QFile::exists(*first));
    // In "../second" the slash becomes a dash and the leading dots are dropped, which leaves
    // "-second".
    EXPECT_EQ(QFileInfo(*second).fileName(), "-second.png");
    EXPECT_EQ(QFileInfo(*second).absolutePath(), expected);
    EXPECT_EQ(QDir(expected).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"-second.png"});
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &folder), 0);
    // The mask also keeps the setuid, setgid and sticky bits, so any of them would fail the
    // comparison.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    QFile file(*second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
  }
}

TEST(Share, PickerNeedsAWindowAndAnchorsItself) {
  // No window exists yet, so there is nothing to attach a picker to and the call returns false.
  EXPECT_FALSE(Share::share({{"text", {}}}, {}));
  QMainWindow window;
  window.resize(400, 300);
  window.show();
  EXPECT_TRUE(Share::share({{"text", {}}}, engine::List{10, 20, 30}));  // three numbers: the middle
  EXPECT_TRUE(Share::share({{"text", {}}}, engine::List{10.0, 20.0, 30.0, 40.0}));
  auto pickers = window.findChildren<QMenu*>("sharePicker");
  ASSERT_EQ(pickers.size(), 2);
  QStringList titles;
  for (QAction* a : pickers.front()->actions()) titles << a->text();
  EXPECT_EQ(titles, QStringList({"Copy", "Save…"}));
}

namespace {

// Receives what the picker hands to the desktop's viewer.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls.append(url); }
};

// Searches the picker created last in this window; returns null when there is no picker or no
// action has that title.
QAction* pickerAction(QMainWindow& window, const QString& title) {
  const auto pickers = window.findChildren<QMenu*>("sharePicker");
  if (pickers.isEmpty()) return nullptr;
  for (QAction* action : pickers.back()->actions())
    if (action->text() == title) return action;
  return nullptr;
}

}  // namespace

TEST(Share, PickerCopiesTheImageAsAnImageAndOpensItInTheViewer) {
  QImage card(90, 60, QImage::Format_ARGB32);
  card.fill(QColor(255, 109, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The buffer writes straight into png, which therefore holds the whole encoded picture once save
  // returns.
  ASSERT_TRUE(card.save(&buffer, "PNG"));
  const auto file = Share::writeSharedImage(png, "Speed test 5 Mar 2025 14.05");
  ASSERT_TRUE(file);
  QMainWindow window;
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(Share::share({{{}, *file}}, engine::List{10.0, 20.0, 30.0, 40.0}));

  QAction* copy = pickerAction(window, "Copy");
  ASSERT_TRUE(copy);
  copy->trigger();
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), QSize(90, 60));
  EXPECT_EQ(copied.pixelColor(45, 30), QColor(255, 109, 0));

  OpenedUrls viewer;
  // Qt calls the handler's slot by its name, so OpenedUrls has to be a QObject with a declared
  // slot. While it is registered, opening a file URL adds to the list instead of starting a
  // desktop program.
  QDesktopServices::setUrlHandler("file", &viewer, "open");
  QAction* open = pickerAction(window, "Open");
  ASSERT_TRUE(open);
  open->trigger();
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(viewer.urls.size(), 1);
  EXPECT_EQ(viewer.urls.front().toLocalFile(), *file);
  EXPECT_TRUE(viewer.urls.front().toLocalFile().endsWith("/Speed test 5 Mar 2025 14.05.png"));
}

#include "native_support_test.moc"
