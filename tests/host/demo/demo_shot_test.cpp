#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct DemoRun {
  int exitCode = -1;
  QByteArray err;
};

// TavelinDemo with the real libApp.so beside it, on Qt's offscreen platform, with a home of its own
// that it must leave untouched.
DemoRun runDemo(const QStringList& args, const QTemporaryDir& home,
                const QString& program = TAVELIN_BIN_DIR "/TavelinDemo") {
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    env.insert(name, home.filePath(name));
  QProcess demo;
  demo.setProcessEnvironment(env);
  demo.start(program, args);
  const bool finished = demo.waitForFinished(60000);
  DemoRun run{finished && demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1,
              demo.readAllStandardError()};
  if (!finished) demo.kill();
  return run;
}

double meanLightness(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) sum += QColor(image.pixel(x, y)).lightnessF();
  return sum / ((image.height() + 3) / 4) / ((image.width() + 3) / 4);
}

}  // namespace

// A PNG of exactly the asked size in each theme, the dark one darker, and nothing written to the home
// the program was started with.
TEST(DemoShot, SavesTheWindowAtTheAskedSizeAndTheme) {
  QTemporaryDir out, home;
  const struct {
    const char* size;
    const char* theme;
    const char* page;
    QSize expected;
  } cases[] = {
      {"1120x760", "light", "0", {1120, 760}},
      {"420x760", "dark", "2", {420, 760}},
  };
  std::map<std::string, double> lightness;
  for (const auto& c : cases) {
    const QString file = out.filePath(QString("%1-%2.png").arg(c.size, c.theme));
    const DemoRun run =
        runDemo({"--shot", file, "--size", c.size, "--theme", c.theme, "--page", c.page, "--wait-ms", "300"}, home);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(file, "PNG");
    ASSERT_FALSE(image.isNull()) << c.size;
    EXPECT_EQ(image.size(), c.expected);
    lightness[c.theme] = meanLightness(image);
  }
  EXPECT_LT(lightness["dark"], lightness["light"]);
  EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(DemoShot, FailsClearlyWhenItCannotSave) {
  QTemporaryDir home;
  const struct {
    QStringList args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"--shot", "/nonexistent/folder/x.png", "--wait-ms", "0"}, 1, "could not be written"},
      {{"--shot", "x.png", "--size", "10x10"}, 2, "minimum"},
  };
  for (const auto& c : cases) {
    const DemoRun run = runDemo(c.args, home);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
  }
}

// Without libApp.so beside it there is nothing to take a picture of: it says so and ends at once.
TEST(DemoShot, FailsAtOnceWithoutTheApp) {
  QTemporaryDir home, bin;
  for (const char* file : {"TavelinDemo", "libengine.so"})
    ASSERT_TRUE(QFile::copy(QString(TAVELIN_BIN_DIR "/") + file, bin.filePath(file)));
  QElapsedTimer clock;
  clock.start();
  const DemoRun run = runDemo({"--shot", bin.filePath("x.png")}, home, bin.filePath("TavelinDemo"));
  EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("could not be started")) << run.err.toStdString();
  EXPECT_LT(clock.elapsed(), 20000) << "waited for a first frame that cannot come";
  EXPECT_FALSE(QFile::exists(bin.filePath("x.png")));
}
