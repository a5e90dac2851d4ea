#include <gtest/gtest.h>

#include <memory>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMenu>

#include "host/menubar/linux/linux_panel.h"
#include "host/menubar/linux/panel_item.h"
#include "tests/host/menubar/linux/fake_watcher.h"
#include "tests/support/event_loop.h"
#include "tests/support/linux/private_bus.h"

namespace {

TEST(PanelForm, FollowsTheWatcherThenTheSession) {
  using Form = PanelItem::Form;
  struct Case {
    bool known, watcher, x11;
    Form form;
  };
  for (const Case& c : {Case{true, true, true, Form::statusNotifier}, Case{true, true, false, Form::statusNotifier},
                        Case{true, false, true, Form::trayIcon}, Case{true, false, false, Form::none},
                        Case{false, false, true, Form::none}})
    EXPECT_EQ(PanelItem::formFor(c.known, c.watcher, c.x11), c.form) << c.known << c.watcher << c.x11;
}

// The XEmbed tray is asked about only once the bus has said that no watcher runs: asking would settle
// Qt's tray icons as D-Bus items for the rest of the process.
TEST(PanelShowsItems, WhenTheWatcherHasAHostOrElseAnX11TrayRuns) {
  struct Case {
    bool known, watcher, host, x11, tray;
    bool shows, trayAsked;
  };
  const Case cases[] = {
      {true, true, true, true, true, true, false},     {true, true, false, true, true, false, false},
      {true, true, true, false, false, true, false},   {true, false, false, true, true, true, true},
      {true, false, false, true, false, false, true},  {true, false, false, false, true, false, false},
      {false, false, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    bool asked = false;
    const bool shows = LinuxPanel::showsItems(c.known, c.watcher, c.host, c.x11, [&] {
      asked = true;
      return c.tray;
    });
    EXPECT_EQ(shows, c.shows) << c.watcher << c.host << c.x11 << c.tray;
    EXPECT_EQ(asked, c.trayAsked) << c.watcher << c.host << c.x11 << c.tray;
  }
}

QVariant itemProperty(QDBusConnection bus, const QString& service, const QString& name) {
  QDBusMessage get =
      QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
  get << QStringLiteral("org.kde.StatusNotifierItem") << name;
  // The item answers from this thread's event loop, so the call must not block it.
  QDBusPendingCall pending = bus.asyncCall(get);
  runUntil([&] { return pending.isFinished(); });
  return pending.reply().arguments().value(0).value<QDBusVariant>().variant();
}

// Offscreen, as in a Wayland session: no item until a watcher comes, then Tavelin's own item with the
// last view; none again once the watcher goes.
TEST(PanelItemOnABus, TakesAndDropsTheStatusNotifierFormAsWatchersComeAndGo) {
  PrivateBus bus;
  ASSERT_TRUE(bus.isRunning());
  QDBusConnection tavelin = bus.connect("tavelin");
  QDBusConnection desktop = bus.connect("desktop");
  LinuxPanel panel(tavelin);
  int panelChanges = 0;
  QObject::connect(&panel, &Panel::showsItemsChanged, [&] { ++panelChanges; });
  QMenu menu;
  menu.addAction("Open Tavelin");
  const std::unique_ptr<StatusItem> item = panel.makeItem(menu);
  const auto& form = static_cast<PanelItem&>(*item);
  int windowRequests = 0;
  QObject::connect(item.get(), &StatusItem::openWindowRequested, [&] { ++windowRequests; });
  PanelView view;
  view.label = "↓ 1.0 KB/s";
  item->show(view);
  drainEvents();
  EXPECT_EQ(form.form(), PanelItem::Form::none);
  EXPECT_FALSE(item->isVisible());
  EXPECT_FALSE(panel.showsItems());

  auto watcher = std::make_unique<FakeWatcher>(desktop, true);
  ASSERT_TRUE(runUntil([&] { return item->isVisible(); }));
  EXPECT_EQ(form.form(), PanelItem::Form::statusNotifier);
  EXPECT_TRUE(panel.showsItems());
  EXPECT_EQ(panelChanges, 1);
  ASSERT_EQ(watcher->registered().size(), 1);
  const QString service = watcher->registered().front();
  EXPECT_EQ(itemProperty(desktop, service, "XAyatanaLabel").toString(), view.label);

  // A primary click where no menu of ours can open brings the window.
  QDBusMessage activate =
      QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate");
  activate << 10 << 10;
  desktop.asyncCall(activate);
  EXPECT_TRUE(runUntil([&] { return windowRequests == 1; }));

  watcher.reset();
  ASSERT_TRUE(runUntil([&] { return form.form() == PanelItem::Form::none; }));
  EXPECT_FALSE(item->isVisible());
  EXPECT_FALSE(panel.showsItems());
  EXPECT_EQ(panelChanges, 2);
}

}  // namespace
