/*
 * Checks how the light or dark choice is made from the desktop portal's setting, with the
 * application palette as the fallback. A private bus carries two connections: the object under
 * test listens on one, and a fake portal, started only when a test asks for it, answers and
 * signals on the other. The first answer is checked straight after construction, while later
 * changes travel as D-Bus signals and need the event loop to run before they show. The application
 * palette is global, so the fixture puts it back after each test.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QPalette>
#include <QSignalSpy>

#include "app/core/theme/linux/portal_color_scheme.h"
#include "tests/support/event_loop.h"
#include "tests/support/linux/fake_dbus_service.h"
#include "tests/support/linux/private_bus.h"

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");

// The two arguments are the button and the window colour; QPalette derives the text colours from
// the window's lightness, dark text here and light text in the palette below.
const QPalette lightPalette(QColor(0xf3, 0xf3, 0xf5), QColor(0xfb, 0xfb, 0xfc));
const QPalette darkPalette(QColor(0x2a, 0x2a, 0x2e), QColor(0x1c, 0x1c, 0x1f));

// The desktop portal's Settings interface on a bus of the test's own, answering Read for the
// "color-scheme" key as the real portal does (the value inside two variants); without a scheme it
// answers as a portal that lacks the setting.
struct PortalColorSchemeTest : ::testing::Test {
  // Declared first, so it is destroyed last: the service and the connections go before the bus
  // they run on, and the next member already needs it to connect.
  PrivateBus bus;
  QDBusConnection app = bus.connect("app");
  std::unique_ptr<FakeDBusService> portal;
  QPalette palette = QApplication::palette();

  // A fatal failure here makes GoogleTest skip the test body, which could not work without a bus.
  void SetUp() override { ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start"; }
  void TearDown() override { QApplication::setPalette(palette); }

  void servePortal(std::optional<uint> scheme) {
    portal = std::make_unique<FakeDBusService>(bus.connect("portal"), portalService, portalPath);
    // The scheme is captured by value because the handler runs long after servePortal has
    // returned.
    portal->setMethod(settings, "Read", [scheme](const QDBusMessage& call) -> FakeDBusService::Answer {
      // A wrong namespace or key gets an error reply instead of a value, so a misdirected Read
      // shows up as a missing preference.
      if (call.arguments() != QVariantList{appearance, "color-scheme"}) return {{}, "unexpected setting"};
      if (!scheme) return {{}, "Requested setting not found"};
      return {{QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*scheme))))}, {}};
    });
  }
  // Call servePortal first, since portal is null until then. The signal wraps the value in one
  // variant, unlike the two around Read's answer.
  void announce(const QString& nameSpace, const QString& key, uint value) {
    portal->emitSignal(portalPath, settings, "SettingChanged",
                       {nameSpace, key, QVariant::fromValue(QDBusVariant(value))});
  }
};

}  // namespace

// The value 1 means dark and 2 light; 0, 7, an error reply and an absent portal all give no
// preference, and the brightness then follows the palette. So 0 on the dark palette ends up dark,
// and 7 on the light one light. In the rows without a portal the scheme is never served.
TEST_F(PortalColorSchemeTest, ThePortalsPreferenceWinsOverThePaletteWhenItStatesOne) {
  struct Case {
    const char* name;
    std::optional<uint> scheme;  // what the portal answers; none: it lacks the setting
    bool portalRuns;
    const QPalette& palette;
    std::optional<Brightness> preference;
    Brightness brightness;
  };
  const Case cases[] = {
      {"dark on a light palette", 1, true, lightPalette, Brightness::dark, Brightness::dark},
      {"light on a dark palette", 2, true, darkPalette, Brightness::light, Brightness::light},
      {"no preference", 0, true, darkPalette, std::nullopt, Brightness::dark},
      {"an unknown value", 7, true, lightPalette, std::nullopt, Brightness::light},
      {"no such setting", std::nullopt, true, darkPalette, std::nullopt, Brightness::dark},
      {"no portal", 1, false, darkPalette, std::nullopt, Brightness::dark},
      {"no portal, light palette", 1, false, lightPalette, std::nullopt, Brightness::light},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Dropped before the next one is made: assigning a new pointer alone would build the new
    // service while the old one still held the same bus name.
    portal.reset();
    if (c.portalRuns) servePortal(c.scheme);
    QApplication::setPalette(c.palette);
    PortalColorScheme scheme(app, nullptr);
    // No event loop runs between construction and this line, so the portal's answer has to be in
    // by the time preference() returns.
    EXPECT_EQ(scheme.preference(), c.preference);
    EXPECT_EQ(scheme.brightness(), c.brightness);
  }
}

TEST_F(PortalColorSchemeTest, AChangeOfTheColourSchemeIsFollowedAndOtherSettingsAreNot) {
  servePortal(2);
  QApplication::setPalette(darkPalette);
  PortalColorScheme scheme(app, nullptr);
  QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
  ASSERT_EQ(scheme.brightness(), Brightness::light);

  announce(appearance, "color-scheme", 1);
  ASSERT_TRUE(runUntil([&] { return changed.count() == 1; }));
  EXPECT_EQ(scheme.brightness(), Brightness::dark);

  // Signals arrive in order: by the time the last one counts, the others were seen and passed over.
  announce("org.gnome.desktop.interface", "color-scheme", 2);
  announce(appearance, "accent-color", 2);
  announce(appearance, "color-scheme", 1);  // unchanged
  // Withdrawing the preference leaves the brightness dark, because the palette is dark too, yet it
  // has to count as the second change: the signal follows the preference and not just the
  // brightness.
  announce(appearance, "color-scheme", 0);
  ASSERT_TRUE(runUntil([&] { return changed.count() >= 2; }));
  // Lets any surplus signal arrive, so that the exact count below would catch it.
  drainEvents();
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(scheme.preference(), std::nullopt);
  EXPECT_EQ(scheme.brightness(), Brightness::dark) << "back to the palette";
}

// Built while nobody owns the portal's name, the object starts from the light palette; its
// subscription has to work for an owner that appears afterwards.
TEST_F(PortalColorSchemeTest, APortalThatStartsLaterIsFollowed) {
  QApplication::setPalette(lightPalette);
  PortalColorScheme scheme(app, nullptr);
  QSignalSpy changed(&scheme, &DesktopColorScheme::changed);
  EXPECT_EQ(scheme.brightness(), Brightness::light);

  servePortal(1);
  ASSERT_TRUE(runUntil([&] { return app.interface()->isServiceRegistered(portalService).value(); }));
  drainEvents();  // QtDBus learns the new owner of the name it listens to
  announce(appearance, "color-scheme", 1);
  ASSERT_TRUE(runUntil([&] { return changed.count() == 1; }));
  EXPECT_EQ(scheme.brightness(), Brightness::dark);
}
