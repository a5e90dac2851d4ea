/*
 * Puts a status notifier item on a private bus and checks it from the outside, as a panel and a
 * watcher would see it: registration, properties, introspection, clicks and change signals. The
 * item and the watch share one connection, the panel's side has another, and a FakeWatcher comes
 * and goes on a third. The item answers from the test's own event loop, so calls to it are
 * asynchronous and results are awaited with runUntil. Where something must not happen, the tests
 * run the loop a little longer with drainEvents and then look again.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "host/menubar/linux/status_notifier_item.h"
#include "host/menubar/linux/status_notifier_watch.h"
#include "host/menubar/panel_icon.h"
#include "host/meter/linux/dbus_signal_relay.h"
#include "tests/host/menubar/linux/fake_watcher.h"
#include "tests/support/event_loop.h"
#include "tests/support/linux/fake_dbus_service.h"
#include "tests/support/linux/private_bus.h"

namespace {

const QString watcherName = FakeWatcher::watcherName;
const QString watcherPath = FakeWatcher::watcherPath;
const QString itemInterface = "org.kde.StatusNotifierItem";
const QString itemPath = "/StatusNotifierItem";
const QString menuPath = "/MenuBar";
// A signal missing here is not heard by any test. No test expects NewTitle or NewStatus, but
// listening for them makes an unwanted one fail the comparison.
const QStringList changeSignals = {"NewIcon", "NewToolTip", "XAyatanaNewLabel", "NewTitle", "NewStatus"};

// The change signals a panel hears from items, with when it heard them.
struct Heard {
  // Arguments follow the name in parentheses, as in "XAyatanaNewLabel(a,)".
  QStringList names;
  // Milliseconds since listen() started the clock. An index here matches the same index in names
  // only while neither list is cleared alone.
  QList<qint64> times;
  QElapsedTimer clock;

  qsizetype count(const QString& name) const { return names.count(name); }
};

// One icon of IconPixmap, as a panel decodes it.
struct Pixmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;
};

QList<Pixmap> pixmaps(const QVariant& value) {
  QList<Pixmap> result;
  // Must stay const: QDBusArgument picks its reading or writing overloads by constness, and only
  // the const ones take a received value apart.
  const auto argument = value.value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    Pixmap pixmap;
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    result << pixmap;
  }
  argument.endArray();
  return result;
}

// Complex types reach the caller undecoded, so the current signature is that of the whole value.
// Nothing is read here, and the value can still be decoded afterwards.
QString signature(const QVariant& value) { return value.value<QDBusArgument>().currentSignature(); }

// What the item's introspection lists for its own interface: the properties with their types, and the
// argument types of its signals and of its methods (in).
struct Introspected {
  std::map<QString, QString> properties;
  std::map<QString, QStringList> announcements;
  std::map<QString, QStringList> methods;
};

// Walks the XML once. The pointer `arguments` stays on the list of the last signal or method seen,
// and the arg elements that follow are added to it.
Introspected introspected(const QString& xml) {
  Introspected result;
  QXmlStreamReader reader(xml);
  bool inItem = false;
  QStringList* arguments = nullptr;
  bool isMethod = false;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isEndElement() && reader.name() == QLatin1String("interface")) inItem = false;
    if (!reader.isStartElement()) continue;
    const auto attributes = reader.attributes();
    const QString name = attributes.value("name").toString();
    const auto element = reader.name();
    if (element == QLatin1String("interface")) {
      inItem = name == itemInterface;
    } else if (!inItem) {
      // The object also lists other interfaces, such as the standard ones for properties and
      // introspection; their members are left out.
      continue;
    } else if (element == QLatin1String("property")) {
      result.properties[name] = attributes.value("type").toString();
    } else if (element == QLatin1String("signal") || element == QLatin1String("method")) {
      isMethod = element == QLatin1String("method");
      // The lookup creates the entry, so a signal without arguments is listed with an empty list
      // and differs from one that is absent. Elements of a std::map keep their address, so the
      // pointer survives later insertions.
      arguments = &(isMethod ? result.methods : result.announcements)[name];
    } else if (element == QLatin1String("arg") && arguments &&
               !(isMethod && attributes.value("direction") == QLatin1String("out"))) {
      // A method's out arguments do not get here, but a signal's arguments do, whatever direction
      // they state.
      arguments->append(attributes.value("type").toString());
    }
  }
  return result;
}

// A view with every field a panel reads set.
PanelView sampleView() {
  PanelView view;
  view.look.down = "12";
  view.look.downUnit = "MB/s";
  view.look.up = "1.2";
  view.look.upUnit = "MB/s";
  // All four bytes differ, so a mix-up of the channels in the published icon shows.
  view.ink = 0xFF204080;
  // Worded differently from the tooltip, so that IconAccessibleDesc, which has to carry the
  // tooltip, cannot pass with this text.
  view.spoken = "Download 12 megabytes per second, upload 1.2 megabytes per second";
  view.label = "↓ 12 MB/s ↑ 1.2 MB/s";
  view.labelGuide = "↓ 888 MB/s ↑ 888 MB/s";
  view.toolTip = "Download 12 MB/s\nUpload 1.2 MB/s\nToday 3.4 GB";
  return view;
}

class StatusNotifierTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, which it could not do from a
  // constructor. The connections below have been requested by then.
  void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

  std::unique_ptr<FakeWatcher> startWatcher(const QString& connection, bool hostRegistered = true,
                                            const QString& refusal = {}) {
    // The tests reset the returned pointer to play a watcher that quits. With a refusal the fake
    // still lists the item before it answers, so registered() tells of the attempt and not of its
    // success.
    return std::make_unique<FakeWatcher>(bus.connect(connection), hostRegistered, refusal);
  }
  std::unique_ptr<StatusNotifierItem> makeItem() {
    // Every item of a test shares the fixture's watch, so what the watch learnt in one round
    // carries over to the next item.
    return std::make_unique<StatusNotifierItem>(itemBus, watch, menuPath);
  }
  // A call from the panel's side, answered while the event loop runs.
  QDBusMessage callItem(const StatusNotifierItem& item, const QString& interface, const QString& method,
                        const QVariantList& arguments = {}) {
    auto call = QDBusMessage::createMethodCall(item.serviceName(), itemPath, interface, method);
    call.setArguments(arguments);
    // A blocking call would stop the event loop that the item needs for its answer. If the five
    // seconds pass without one, reply() gives an invalid message, which the callers tell by its
    // type.
    QDBusPendingCall pending = panel.asyncCall(call);
    runUntil([&] { return pending.isFinished(); }, 5000);
    return pending.reply();
  }
  QVariantMap properties(const StatusNotifierItem& item) {
    const auto reply = callItem(item, "org.freedesktop.DBus.Properties", "GetAll", {itemInterface});
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    // A map inside a reply arrives as an undecoded QDBusArgument, so it needs qdbus_cast. Plain
    // values in it become ordinary variants, while structures and arrays of them stay undecoded
    // for pixmaps() and signature().
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
  }
  // The panel reaches the item by its service name once the bus gave it.
  bool waitForName(const StatusNotifierItem& item) {
    // Comparing the owner with the item's connection rules out a name held by somebody else. The
    // bus answers this question itself, so it may block without starving the item.
    return runUntil(
        [&] { return panel.interface()->serviceOwner(item.serviceName()).value() == itemBus.baseService(); }, 5000);
  }
  // The panel hears the change signals of any item.
  void listen(Heard& heard) {
    // `heard` is captured by reference by relays that the fixture owns, so the loop must not run
    // once it is out of scope.
    heard.clock.start();
    for (const auto& name : changeSignals) {
      auto relay = std::make_unique<DBusSignalRelay>([&heard](const QDBusMessage& message) {
        // The label signal with "a" and an empty guide becomes "XAyatanaNewLabel(a,)"; a signal
        // without arguments stays a bare name.
        auto text = message.member();
        if (!message.arguments().isEmpty()) {
          QStringList arguments;
          for (const auto& argument : message.arguments()) arguments << argument.toString();
          text += '(' + arguments.join(',') + ')';
        }
        heard.names << text;
        heard.times << heard.clock.elapsed();
      });
      // An empty service name matches any sender, so items made after this call are heard too.
      panel.connect(QString(), itemPath, itemInterface, name, relay.get(), SLOT(relay(QDBusMessage)));
      // The subscription ends when its relay is destroyed, hence the list in the fixture.
      relays.push_back(std::move(relay));
    }
  }

  // Members are destroyed in reverse order: the relays and the watch go before the connections
  // they use, and the bus goes last.
  PrivateBus bus;
  QDBusConnection itemBus = bus.connect("item");
  QDBusConnection panel = bus.connect("panel");
  StatusNotifierWatch watch{itemBus};
  std::vector<std::unique_ptr<DBusSignalRelay>> relays;
};

// The cases share one bus and one watch, so each has to end with its item and watcher gone before
// the next begins.
TEST_F(StatusNotifierTest, RegistersUnderItsOwnNameWhereAWatcherTakesIt) {
  struct Case {
    const char* name;
    bool watcherFirst;
    QString refusal;
    bool registered;
  };
  const Case cases[] = {
      {"a watcher already there", true, {}, true},
      {"a watcher that comes later", false, {}, true},
      {"a watcher that turns the item away", true, "no hosts here", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FakeWatcher> watcher;
    if (c.watcherFirst) {
      watcher = startWatcher("watcher", true, c.refusal);
      // Without this wait the item might be made before the watch knows of the watcher, and the
      // case would turn into the next one.
      ASSERT_TRUE(runUntil([&] { return watch.hasWatcher(); }, 5000));
    }
    auto item = makeItem();
    int registeredChanges = 0;
    QObject::connect(item.get(), &StatusNotifierItem::registeredChanged, [&] { ++registeredChanges; });
    ASSERT_TRUE(waitForName(*item));
    if (!c.watcherFirst) {
      // Gives a registration that comes too early the time to show itself.
      drainEvents(100);
      EXPECT_FALSE(item->isRegistered());
      watcher = startWatcher("watcher", true, c.refusal);
    }

    ASSERT_TRUE(runUntil([&] { return !watcher->registered().isEmpty(); }, 5000));
    // The watcher lists the item before its answer gets back, so the item needs a moment more to
    // learn the outcome. A second registration would also show up in this time.
    drainEvents(100);
    EXPECT_EQ(watcher->registered(), QStringList{item->serviceName()});
    EXPECT_EQ(item->isRegistered(), c.registered);
    // A refused item was never registered, so nothing changed and nothing may be announced.
    EXPECT_EQ(registeredChanges, c.registered ? 1 : 0);
    // The process id is checked, the last number is left open: process 4321 may own
    // org.kde.StatusNotifierItem-4321-1.
    const QRegularExpression form(
        QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-[0-9]+$").arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(form.match(item->serviceName()).hasMatch()) << item->serviceName().toStdString();

    // Once gone, the item no longer holds its name.
    const QString name = item->serviceName();
    item.reset();
    EXPECT_TRUE(runUntil([&] { return !panel.interface()->isServiceRegistered(name).value(); }, 5000));
    watcher.reset();
    // Otherwise the next case could take the departing watcher for its own.
    ASSERT_TRUE(runUntil([&] { return !watch.hasWatcher(); }, 5000));
  }
}

// The same item lives through both watchers and is not shown or remade in between, so it has to
// register again by itself.
TEST_F(StatusNotifierTest, RegistersAgainWithAWatcherThatRestarted) {
  int appeared = 0;
  QObject::connect(&watch, &StatusNotifierWatch::watcherAppeared, [&] { ++appeared; });
  auto first = startWatcher("first watcher");
  auto item = makeItem();
  ASSERT_TRUE(runUntil([&] { return item->isRegistered(); }, 5000));

  first.reset();
  EXPECT_TRUE(runUntil([&] { return !item->isRegistered(); }, 5000));
  EXPECT_FALSE(watch.hasWatcher());
  auto second = startWatcher("second watcher");
  EXPECT_TRUE(runUntil([&] { return item->isRegistered(); }, 5000));
  // The second watcher began with an empty list, so this one entry was made after the restart,
  // under the unchanged name.
  EXPECT_EQ(second->registered(), QStringList{item->serviceName()});
  EXPECT_EQ(appeared, 2);
}

TEST_F(StatusNotifierTest, HasHostFollowsTheWatcher) {
  // The bus's first answer, that no watcher runs, is news of its own.
  ASSERT_TRUE(runUntil([&] { return watch.isKnown(); }));
  EXPECT_FALSE(watch.hasWatcher());
  QList<std::pair<bool, bool>> states;  // (hasWatcher, hasHost) at each change
  QObject::connect(&watch, &StatusNotifierWatch::changed, [&] {
    states.append({watch.hasWatcher(), watch.hasHost()});
  });
  // Waits for at least `count` changes, then a little longer, so that a surplus change ends up in
  // the list and fails the comparison at the end.
  const auto settle = [&](qsizetype count) {
    EXPECT_TRUE(runUntil([&] { return states.size() >= count; }, 5000));
    drainEvents(100);
  };

  auto watcher = startWatcher("first watcher", false);
  settle(1);
  watcher->hostCame();
  settle(2);
  // The second arrival leaves the host property true, and so does a departure with others
  // remaining. Neither changes the state, so the count stays at two.
  watcher->hostCame();
  watcher->hostWent(true);
  drainEvents(200);
  EXPECT_EQ(states.size(), 2) << "a host went while another stayed";
  watcher->hostWent(false);
  settle(3);
  // Only the watcher speaks for the hosts.
  auto impostor = bus.connect("impostor");
  // The same signal as hostCame() sends, but from a connection that does not own the watcher's
  // name.
  impostor.send(QDBusMessage::createSignal(watcherPath, watcherName, "StatusNotifierHostRegistered"));
  drainEvents(200);
  EXPECT_EQ(states.size(), 3) << "a host announced by another program";
  watcher.reset();
  settle(4);
  watcher = startWatcher("second watcher", true);
  // Two changes for one start: the watcher is seen first, with no host known yet, and its host
  // property is read after that.
  settle(6);

  // In order: a watcher without a host, a host comes, the last host goes, the watcher goes, a new
  // watcher appears, its host is known.
  const QList<std::pair<bool, bool>> expected = {{true, false},  {true, true},  {true, false},
                                                 {false, false}, {true, false}, {true, true}};
  EXPECT_EQ(states, expected);
}

TEST_F(StatusNotifierTest, PublishesTheViewAsAPanelReadsIt) {
  auto item = makeItem();
  ASSERT_TRUE(waitForName(*item));
  const PanelView view = sampleView();
  item->show(view);
  const QVariantMap got = properties(*item);
  ASSERT_FALSE(got.isEmpty());

  const std::pair<const char*, QVariant> plain[] = {
      {"Category", QString("ApplicationStatus")},
      {"Id", QString("tavelin")},
      {"Title", QString("Tavelin")},
      {"Status", QString("Active")},
      {"WindowId", 0},
      {"IconName", QString()},
      {"IconThemePath", QString()},
      {"OverlayIconName", QString()},
      {"AttentionIconName", QString()},
      {"AttentionMovieName", QString()},
      {"ItemIsMenu", true},
      {"Menu", QVariant::fromValue(QDBusObjectPath(menuPath))},
      {"XAyatanaLabel", view.label},
      {"XAyatanaLabelGuide", view.labelGuide},
      {"XAyatanaOrderingIndex", 0u},
      {"IconAccessibleDesc", view.toolTip},
  };
  for (const auto& [name, value] : plain) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(got.contains(name));
    // QVariant may find numbers of different types equal, such as int 0 and unsigned 0, so the
    // type is compared on its own. WindowId has to be signed and XAyatanaOrderingIndex unsigned.
    EXPECT_EQ(got.value(name).metaType(), value.metaType());
    EXPECT_EQ(got.value(name), value);
  }

  ASSERT_EQ(signature(got.value("ToolTip")), "(sa(iiay)ss)");
  const auto toolTip = got.value("ToolTip").value<QDBusArgument>();
  QString iconName, title, text;
  toolTip.beginStructure();
  toolTip >> iconName;
  // The icon list has to be opened and closed even though it is empty, or the title would be read
  // from the wrong place.
  toolTip.beginArray();
  EXPECT_TRUE(toolTip.atEnd());
  toolTip.endArray();
  toolTip >> title >> text;
  toolTip.endStructure();
  EXPECT_EQ(iconName, "");
  EXPECT_EQ(title, "Tavelin");
  EXPECT_EQ(text, view.toolTip);

  for (const char* none : {"OverlayIconPixmap", "AttentionIconPixmap"}) {
    SCOPED_TRACE(none);
    // An empty list still carries its element type, and a host that decodes by signature depends
    // on it.
    EXPECT_EQ(signature(got.value(none)), "a(iiay)");
    EXPECT_TRUE(pixmaps(got.value(none)).isEmpty());
  }
}

// Hosts want each pixel as the bytes alpha, red, green, blue, whatever the machine's byte order.
TEST_F(StatusNotifierTest, PublishesTheIconAtEverySizeInNetworkByteOrder) {
  auto item = makeItem();
  ASSERT_TRUE(waitForName(*item));
  const PanelView view = sampleView();
  item->show(view);
  const QVariant value = properties(*item).value("IconPixmap");
  ASSERT_EQ(signature(value), "a(iiay)");
  const auto icons = pixmaps(value);
  ASSERT_EQ(icons.size(), qsizetype(PanelIcon::sizes.size()));
  const QByteArray solidInk("\xFF\x20\x40\x80", 4);
  for (qsizetype i = 0; i < icons.size(); ++i) {
    const int size = PanelIcon::sizes[i];
    SCOPED_TRACE(size);
    EXPECT_EQ(icons[i].width, size);
    EXPECT_EQ(icons[i].height, size);
    ASSERT_EQ(icons[i].bytes.size(), size * size * 4);
    // fitToPanel changes both in place, so each size starts from fresh copies of the view's
    // values.
    MenuBarLook look = view.look;
    QRgb ink = view.ink;
    PanelIcon::fitToPanel(look, ink, PanelIcon::paletteFollowsPanel());
    const QImage drawn = PanelIcon::image(look, ink, size);
    QByteArray expected;
    bool hasSolidInk = false;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb pixel = drawn.pixel(x, y);
        // Taking the channels out of the number gives the same order on every machine. A copy of
        // the memory would not: 0xFF204080 lies there as 80 40 20 FF on a little-endian one.
        const char argb[] = {char(qAlpha(pixel)), char(qRed(pixel)), char(qGreen(pixel)), char(qBlue(pixel))};
        expected.append(argb, 4);
        // Pixels with equal channels look alike in several byte orders, so at least one with four
        // different bytes is required.
        hasSolidInk = hasSolidInk || QByteArray(argb, 4) == solidInk;
      }
    }
    EXPECT_TRUE(hasSolidInk) << "no pixel of solid ink to tell the byte order by";
    EXPECT_EQ(icons[i].bytes, expected);
  }
}

TEST_F(StatusNotifierTest, IntrospectionListsWhatHostsRead) {
  auto item = makeItem();
  ASSERT_TRUE(waitForName(*item));
  const auto reply = callItem(*item, "org.freedesktop.DBus.Introspectable", "Introspect");
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  const Introspected got = introspected(reply.arguments().value(0).toString());

  const std::map<QString, QString> properties = {
      {"Category", "s"},
      {"Id", "s"},
      {"Title", "s"},
      {"Status", "s"},
      {"WindowId", "i"},
      {"IconThemePath", "s"},
      {"IconName", "s"},
      {"IconPixmap", "a(iiay)"},
      {"IconAccessibleDesc", "s"},
      {"OverlayIconName", "s"},
      {"OverlayIconPixmap", "a(iiay)"},
      {"AttentionIconName", "s"},
      {"AttentionIconPixmap", "a(iiay)"},
      {"AttentionMovieName", "s"},
      {"ToolTip", "(sa(iiay)ss)"},
      {"ItemIsMenu", "b"},
      {"Menu", "o"},
      {"XAyatanaLabel", "s"},
      {"XAyatanaLabelGuide", "s"},
      {"XAyatanaOrderingIndex", "u"},
  };
  // Comparing whole maps also catches a property that is listed but not expected.
  EXPECT_EQ(got.properties, properties);
  // The label comes first, the guide second.
  EXPECT_EQ(got.announcements.at("XAyatanaNewLabel"), (QStringList{"s", "s"}));
  for (const char* name : {"NewIcon", "NewToolTip", "NewTitle"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(got.announcements.contains(name));
    EXPECT_TRUE(got.announcements.at(name).isEmpty());
  }
  const std::map<QString, QStringList> methods = {
      {"Activate", {"i", "i"}}, {"ContextMenu", {"i", "i"}},          {"SecondaryActivate", {"i", "i"}},
      {"Scroll", {"i", "s"}},   {"ProvideXdgActivationToken", {"s"}},
  };
  EXPECT_EQ(got.methods, methods);
}

TEST_F(StatusNotifierTest, PassesTheHostsClicksOn) {
  auto item = makeItem();
  ASSERT_TRUE(waitForName(*item));
  QStringList heard;
  QObject::connect(item.get(), &StatusNotifierItem::activateRequested,
                   [&](QPoint at) { heard << QString("activate %1,%2").arg(at.x()).arg(at.y()); });
  QObject::connect(item.get(), &StatusNotifierItem::contextMenuRequested,
                   [&](QPoint at) { heard << QString("context menu %1,%2").arg(at.x()).arg(at.y()); });
  QObject::connect(item.get(), &StatusNotifierItem::secondaryActivateRequested, [&] { heard << "secondary"; });

  struct Case {
    const char* method;
    QVariantList arguments;
    QStringList heard;
  };
  // The last two calls have to be answered without an error although nothing is passed on.
  // Negative coordinates must come through unchanged.
  const Case cases[] = {
      {"Activate", {10, 20}, {"activate 10,20"}},
      {"ContextMenu", {-30, 1400}, {"context menu -30,1400"}},
      {"SecondaryActivate", {5, 6}, {"secondary"}},
      {"Scroll", {120, QString("vertical")}, {}},
      {"ProvideXdgActivationToken", {QString("token")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    heard.clear();
    const auto reply = callItem(*item, itemInterface, c.method, c.arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // There is no further wait after the reply, so the item has to emit its signal before the
    // answer is in.
    EXPECT_EQ(heard, c.heard);
  }
}

// Each signal tells of a change in what it describes, and only then.
TEST_F(StatusNotifierTest, AnnouncesOnlyWhatChanged) {
  Heard heard;
  listen(heard);
  const PanelView initial;
  const QString label = "↓ 1 kB/s ↑ 0 kB/s";
  const QString guide = "↓ 888 kB/s ↑ 888 kB/s";
  struct Case {
    const char* name;
    std::function<void(PanelView&)> change;
    QStringList heard;
  };
  // The expected names are in alphabetical order, because the heard ones are sorted before the
  // comparison. The label signal carries both texts, so the one a case leaves unset is empty.
  const Case cases[] = {
      {"label", [&](PanelView& v) { v.label = label; }, {"XAyatanaNewLabel(" + label + ",)"}},
      {"label guide", [&](PanelView& v) { v.labelGuide = guide; }, {"XAyatanaNewLabel(," + guide + ")"}},
      // The tooltip is also the icon's accessible description.
      {"tooltip", [](PanelView& v) { v.toolTip = "Download 1 kB/s"; }, {"NewIcon", "NewToolTip"}},
      {"rates in the icon", [](PanelView& v) { v.look.down = "12"; }, {"NewIcon"}},
      {"ink", [](PanelView& v) { v.ink = 0xFFFFFFFF; }, {"NewIcon"}},
      {"look the icon does not show", [](PanelView& v) { v.look.width = 140; }, {}},
      {"spoken text", [](PanelView& v) { v.spoken = "Download 1 kilobyte per second"; }, {}},
      {"nothing", [](PanelView&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new item for each case has sent nothing yet, so its signals are not held back by those of
    // the case before.
    auto item = makeItem();
    PanelView view = initial;
    c.change(view);
    heard.names.clear();
    item->show(view);
    // For a case that expects nothing this is true at once, and the drain below is what gives an
    // unwanted signal its chance.
    EXPECT_TRUE(runUntil([&] { return heard.names.size() >= c.heard.size(); }, 5000));
    drainEvents(150);
    heard.names.sort();
    EXPECT_EQ(heard.names, c.heard);
  }
}

// Changes that come faster than once a second go out together, a second after the last signals, so
// that a host reads the item once for them.
TEST_F(StatusNotifierTest, SendsEachSignalAtMostOnceASecond) {
  Heard heard;
  listen(heard);
  auto item = makeItem();
  // The signals would be heard without the name, but properties() calls the item by it.
  ASSERT_TRUE(waitForName(*item));
  PanelView view;
  view.label = "a";
  item->show(view);
  ASSERT_TRUE(runUntil([&] { return heard.names.size() == 1; }, 5000));

  view.label = "b";
  item->show(view);
  // The property has the new text before the signal comes.
  EXPECT_EQ(properties(*item).value("XAyatanaLabel"), "b");
  // This falls within the second after "a" was announced, so "b" is replaced before its turn and
  // no signal ever carries it.
  view.label = "c";
  view.toolTip = "tip";
  item->show(view);
  EXPECT_TRUE(runUntil([&] { return heard.names.size() == 4; }, 3000));
  drainEvents(300);
  EXPECT_EQ(heard.names, (QStringList{"XAyatanaNewLabel(a,)", "NewIcon", "NewToolTip", "XAyatanaNewLabel(c,)"}));
  ASSERT_EQ(heard.times.size(), 4);
  // Times are taken on arrival, so a late first signal shortens the measured gap; 900 instead of
  // 1000 allows for that.
  for (int later = 1; later < 4; ++later) EXPECT_GE(heard.times[later] - heard.times[0], 900) << later;
  EXPECT_LT(heard.times[3] - heard.times[1], 50) << "sent together";
}

}  // namespace
