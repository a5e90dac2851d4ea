/*
 * Exports a QMenu over a private D-Bus bus and checks what a menu host on a second connection
 * reads, triggers and hears. A test usually fills the menu, calls start() to export it, then sends
 * requests through call() and compares the decoded replies. Both ends live on one thread, so
 * requests are asynchronous and the event loop runs until the answer arrives. Layout trees are
 * flattened to indented text for comparison, and LayoutUpdated signals gather in one list that
 * shows when, and how often, the menu announced a change.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QAction>
#include <QActionGroup>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMenu>
#include <QXmlStreamReader>

#include "host/menubar/linux/dbus_menu.h"
#include "host/menubar/linux/dbus_menu_types.h"
#include "tests/support/event_loop.h"
#include "tests/support/linux/private_bus.h"

using namespace Qt::StringLiterals;

namespace {

const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The LayoutUpdated revisions a host hears.
class LayoutSignals : public QObject {
  Q_OBJECT

 public:
  // Kept in order of arrival, so a test can wait for the first entry and also prove that no extra
  // one came.
  QList<uint> revisions;

 public slots:
  void heard(uint revision, int parent) {
    // Parent 0 is the root: each change is announced for the whole tree, not for a single submenu.
    EXPECT_EQ(parent, 0);
    revisions << revision;
  }
};

QString text(const QVariant& value) {
  // Plain values arrive already converted, while nested D-Bus types stay packed in a
  // QDBusArgument. The shortcut is the one such property read here, so anything packed is decoded
  // as one.
  if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return value.toString();
  QStringList chords;  // a shortcut, "aas"
  // The keys of a chord are joined by "+" and chords by a space: [["Alt", "Super", ","], ["p"]]
  // becomes "Alt+Super+, p".
  for (const auto& chord : qdbus_cast<DBusMenuShortcut>(value)) chords << chord.join('+');
  return chords.join(' ');
}

// Properties as "name=value", in name order.
QString text(const QVariantMap& properties) {
  QStringList pairs;
  // QVariantMap iterates by key, which keeps the expected strings independent of the order in
  // which the properties were sent.
  for (auto it = properties.begin(); it != properties.end(); ++it) pairs << it.key() + '=' + text(it.value());
  return pairs.join(' ');
}

// One line per item, indented by its depth: easy to compare and to read when a test fails.
void describe(const DBusMenuLayoutItem& item, int depth, QStringList& lines) {
  // An item without properties still gives a line holding its indentation, so the position of each
  // item in the tree remains visible.
  lines << QString(depth * 2, ' ') + text(item.properties);
  for (const auto& child : item.children) describe(child, depth + 1, lines);
}

// Returns std::string because GoogleTest prints that readably when a comparison fails.
std::string describe(const DBusMenuLayoutItem& item) {
  QStringList lines;
  describe(item, 0, lines);
  return lines.join('\n').toStdString();
}

void collectIds(const DBusMenuLayoutItem& item, std::map<QString, int>& ids) {
  for (const auto& child : item.children) {
    // The key is the label as sent, with "_" marking the mnemonic, so "&Refresh" is found as
    // "_Refresh". Items sharing a label overwrite each other, and separators, which have no label,
    // share the empty key. The root's own id is not recorded.
    ids[child.properties.value(QStringLiteral("label")).toString()] = child.id;
    collectIds(child, ids);
  }
}

// The data argument of Event has the signature "v". Without the QDBusVariant wrapper the number
// would go out as a plain "i" and the call would not match the method.
QVariant noData() { return QVariant::fromValue(QDBusVariant(0)); }

// Members are destroyed in reverse order, so the declarations matter: the export goes before the
// menu it serves, and both connections go before the bus object.
class DBusMenuTest : public ::testing::Test {
 protected:
  struct Layout {
    // Revision 0 with an empty root is also what layout() returns for a reply it cannot use.
    uint revision = 0;
    DBusMenuLayoutItem root;
  };

  void SetUp() override {
    ASSERT_TRUE(bus.isRunning());
    // The subscription is in place before any test calls start(), so the first announcement cannot
    // be missed. The sender is the connection's unique name, since no well-known name is
    // registered.
    ASSERT_TRUE(host.connect(service.baseService(), menuPath, menuInterface, QStringLiteral("LayoutUpdated"),
                             &layoutSignals, SLOT(heard(uint, int))));
  }

  // Called after a test has built its initial menu; what is changed later has to reach the host as
  // a new revision.
  void start() { exported = std::make_unique<DBusMenu>(service, menuPath, menu); }

  // A call from the host, answered while the event loop runs: the export serves from this thread.
  QDBusMessage call(const QString& method, const QVariantList& arguments, const QString& interface = menuInterface) {
    auto message = QDBusMessage::createMethodCall(service.baseService(), menuPath, interface, method);
    message.setArguments(arguments);
    // A blocking call would hold up the very thread that has to produce the answer.
    const auto pending = host.asyncCall(message);
    // After a timeout the test goes on with an invalid message, so callers check the signature or
    // the type before they rely on the content.
    EXPECT_TRUE(runUntil([&] { return pending.isFinished(); }, 10000)) << method.toStdString();
    return pending.reply();
  }

  // The defaults ask for everything: parent 0 is the root, depth -1 sets no limit, and an empty
  // list of names selects all properties.
  Layout layout(int parent = 0, int depth = -1, const QStringList& names = {}) {
    const auto reply = call(QStringLiteral("GetLayout"), {parent, depth, names});
    // The reply holds the revision and then one item: its id, its properties, and its children,
    // each wrapped in a variant.
    EXPECT_EQ(reply.signature(), QStringLiteral("u(ia{sv}av)")) << reply.errorMessage().toStdString();
    // An error reply does not carry these two arguments, so indexing it would go out of range.
    if (reply.arguments().size() != 2) return {};
    return {reply.arguments()[0].toUInt(), qdbus_cast<DBusMenuLayoutItem>(reply.arguments()[1])};
  }

  std::map<QString, int> ids() {
    // Reads the layout anew on each call, so the result reflects the menu at that moment.
    std::map<QString, int> ids;
    collectIds(layout().root, ids);
    return ids;
  }

  PrivateBus bus;
  QDBusConnection service = bus.connect(QStringLiteral("dbus-menu-service"));
  QDBusConnection host = bus.connect(QStringLiteral("dbus-menu-host"));
  LayoutSignals layoutSignals;
  QMenu menu;
  std::unique_ptr<DBusMenu> exported;
};

// Properties at their default, such as enabled=true, are expected in the reply too. A hidden
// action stays in the tree with visible=false instead of being left out, which keeps the positions
// of its siblings.
TEST_F(DBusMenuTest, LayoutShowsEveryKindOfItem) {
  menu.addAction(QStringLiteral("&Refresh"))->setShortcut(Qt::CTRL | Qt::Key_R);
  menu.addSeparator();
  menu.addAction(QStringLiteral("Wi‑Fi && Ethernet: 1 GB"))->setEnabled(false);
  menu.addAction(QStringLiteral("Hidden line"))->setVisible(false);
  auto* units = menu.addMenu(QStringLiteral("&Units"));
  // QActionGroup is exclusive by default. That is what turns the two checkable actions into radio
  // items, while "Show &total", outside the group, becomes a checkmark.
  auto* exclusive = new QActionGroup(units);
  for (const auto& unit : {QStringLiteral("Bits"), QStringLiteral("Bytes")}) {
    auto* choice = units->addAction(unit);
    choice->setCheckable(true);
    exclusive->addAction(choice);
  }
  exclusive->actions().last()->setChecked(true);
  units->addSeparator();
  units->addAction(QStringLiteral("Show &total"))->setCheckable(true);
  // The plus key is sent as the word "plus", whereas the comma below is sent as the character
  // itself.
  menu.addAction(QStringLiteral("Zoom &in"))->setShortcut(Qt::CTRL | Qt::Key_Plus);
  // Two chords in sequence, with Meta sent as "Super". The modifiers are flags, so their order
  // here has no effect on the "Alt+Super" in the reply.
  menu.addAction(QStringLiteral("Pin"))
      ->setShortcut(QKeySequence(Qt::META | Qt::ALT | Qt::Key_Comma, QKeyCombination(Qt::Key_P)));
  start();

  const auto read = layout();

  EXPECT_EQ(describe(read.root),
            "children-display=submenu\n"
            "  enabled=true label=_Refresh shortcut=Control+r visible=true\n"
            "  enabled=true type=separator visible=true\n"
            "  enabled=false label=Wi‑Fi & Ethernet: 1 GB visible=true\n"
            "  enabled=false label=Hidden line visible=false\n"
            "  children-display=submenu enabled=true label=_Units visible=true\n"
            "    enabled=true label=Bits toggle-state=0 toggle-type=radio visible=true\n"
            "    enabled=true label=Bytes toggle-state=1 toggle-type=radio visible=true\n"
            "    enabled=true type=separator visible=true\n"
            "    enabled=true label=Show _total toggle-state=0 toggle-type=checkmark visible=true\n"
            "  enabled=true label=Zoom _in shortcut=Control+plus visible=true\n"
            "  enabled=true label=Pin shortcut=Alt+Super+, p visible=true");
}

TEST_F(DBusMenuTest, LabelsTranslateQtsMnemonics) {
  // Qt marks a mnemonic with "&" and writes a literal one as "&&"; dbusmenu does the same with "_"
  // and "__". Reading from the left, "&&&Quit" is a literal "&" and then a marked Q. In "&_x" the
  // marker is dropped and the underscore is doubled, and a lone "&" at the end disappears.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("Wi‑Fi && Ethernet: 1 GB"), QStringLiteral("Wi‑Fi & Ethernet: 1 GB")},
      {QStringLiteral("Save &As && Close"), QStringLiteral("Save _As & Close")},
      {QStringLiteral("&&&Quit"), QStringLiteral("&_Quit")},
      {QStringLiteral("snake_case"), QStringLiteral("snake__case")},
      {QStringLiteral("&_x"), QStringLiteral("__x")},
      {QStringLiteral("100&"), QStringLiteral("100")},
  };
  for (const auto& [qt, dbusmenu] : cases) menu.addAction(qt);
  start();

  const auto read = layout(0, 1, {QStringLiteral("label")});

  // Stops the test on a mismatch, because the loop below indexes the children by case number.
  ASSERT_EQ(read.root.children.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(text(read.root.children[i].properties), "label=" + cases[i].second) << cases[i].first.toStdString();
}

TEST_F(DBusMenuTest, IdsStayWithTheirActionsAsTheMenuChanges) {
  menu.addAction(QStringLiteral("First"));
  auto* second = menu.addAction(QStringLiteral("Second"));
  auto* units = menu.addMenu(QStringLiteral("Units"));
  units->addAction(QStringLiteral("Bits"));
  start();
  // Taken before any change, as the baseline that the announced revision has to exceed.
  const auto revision = layout().revision;
  auto before = ids();
  ASSERT_EQ(before.size(), 4u);

  // The new action may well get the removed one's address.
  delete second;
  menu.addAction(QStringLiteral("Third"));
  units->addAction(QStringLiteral("Bytes"));
  // The announcement arrives through the event loop, so it cannot be expected right after the
  // edits.
  ASSERT_TRUE(runUntil([&] { return !layoutSignals.revisions.isEmpty(); }, 10000));
  EXPECT_GT(layoutSignals.revisions.constLast(), revision);
  auto after = ids();

  EXPECT_EQ(after.count(QStringLiteral("Second")), 0u);
  for (const auto& kept : {QStringLiteral("First"), QStringLiteral("Units"), QStringLiteral("Bits")})
    EXPECT_EQ(after[kept], before[kept]) << kept.toStdString();
  // The earlier ids include that of the deleted "Second", so this also proves that a freed id is
  // not handed to a new action.
  for (const auto& added : {QStringLiteral("Third"), QStringLiteral("Bytes")})
    for (const auto& [label, id] : before) EXPECT_NE(after[added], id) << added.toStdString();
  EXPECT_NE(after[QStringLiteral("Third")], after[QStringLiteral("Bytes")]);

  // Below a submenu, and only so deep.
  const auto below = layout(after[QStringLiteral("Units")], -1, {QStringLiteral("label")}).root;
  // The requested parent is itself the root of the reply, with its own properties.
  EXPECT_EQ(describe(below), "label=Units\n  label=Bits\n  label=Bytes");
  EXPECT_TRUE(layout(0, 0).root.children.isEmpty());
  // With "Second" gone, child 1 is "Units". Depth 1 lists it but leaves out its own children.
  EXPECT_TRUE(layout(0, 1).root.children[1].children.isEmpty());
}

// AboutToShow runs the menu's aboutToShow handlers before it replies, and the reply tells the host
// whether the layout changed and should be read again.
TEST_F(DBusMenuTest, AboutToShowLetsTheMenuFillItsLinesAndAnnouncesOneRevision) {
  auto* usage = menu.addAction(QStringLiteral("Today: …"));
  auto* units = menu.addMenu(QStringLiteral("Units"));
  int shown = 0;
  int unitsShown = 0;
  QObject::connect(&menu, &QMenu::aboutToShow, [&] {
    // The handler makes two separate changes, text and enabled state, which must end up in a
    // single revision.
    ++shown;
    usage->setText(QStringLiteral("Today: 2 GB"));
    usage->setEnabled(false);
  });
  QObject::connect(units, &QMenu::aboutToShow, [&] { ++unitsShown; });
  start();
  const auto before = layout(0, 1, {QStringLiteral("label"), QStringLiteral("enabled")});

  EXPECT_EQ(call(QStringLiteral("AboutToShow"), {0}).arguments(), QVariantList{true});

  EXPECT_EQ(shown, 1);
  const auto after = layout(0, 1, {QStringLiteral("label"), QStringLiteral("enabled")});
  EXPECT_GT(after.revision, before.revision);
  EXPECT_EQ(text(after.root.children[0].properties), "enabled=false label=Today: 2 GB");
  ASSERT_TRUE(runUntil([&] { return !layoutSignals.revisions.isEmpty(); }, 10000));
  // Waiting for the first signal alone would miss a second one that arrives slightly later, so
  // events are run a while longer before the list is compared.
  drainEvents(200);
  EXPECT_EQ(layoutSignals.revisions, QList<uint>{after.revision});

  // Nothing new the second time; a submenu runs its own.
  EXPECT_EQ(call(QStringLiteral("AboutToShow"), {0}).arguments(), QVariantList{false});
  EXPECT_EQ(call(QStringLiteral("AboutToShow"), {ids()[QStringLiteral("Units")]}).arguments(), QVariantList{false});
  // Still 2 after the call for "Units": showing a submenu does not run its parent's handler, and
  // neither does reading the layout through ids().
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(unitsShown, 1);

  // A change later on, as a live line ticks, is a revision of its own.
  usage->setText(QStringLiteral("Today: 3 GB"));
  ASSERT_TRUE(runUntil([&] { return layoutSignals.revisions.size() == 2; }, 10000));
  EXPECT_GT(layoutSignals.revisions[1], after.revision);
  EXPECT_EQ(layout().root.children[0].properties.value(QStringLiteral("label")), QStringLiteral("Today: 3 GB"));
}

TEST_F(DBusMenuTest, EventsTriggerTheActions) {
  int refreshed = 0;
  int shown = 0;
  menu.addAction(QStringLiteral("Refresh"), [&] { ++refreshed; });
  QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shown; });
  auto* units = menu.addMenu(QStringLiteral("Units"));
  auto* exclusive = new QActionGroup(units);
  auto* bits = exclusive->addAction(units->addAction(QStringLiteral("Bits")));
  auto* bytes = exclusive->addAction(units->addAction(QStringLiteral("Bytes")));
  bits->setCheckable(true);
  bytes->setCheckable(true);
  bytes->setChecked(true);
  start();
  auto id = ids();

  call(QStringLiteral("Event"), {id[QStringLiteral("Refresh")], QStringLiteral("clicked"), noData(), 0u});
  // The action is waited for, not expected by the time the reply arrives.
  EXPECT_TRUE(runUntil([&] { return refreshed == 1; }, 10000));

  call(QStringLiteral("Event"), {id[QStringLiteral("Bits")], QStringLiteral("clicked"), noData(), 0u});
  EXPECT_TRUE(runUntil([&] { return bits->isChecked(); }, 10000));
  // The click goes through the action group, so checking "Bits" unchecks "Bytes" just as a click
  // in a Qt menu would.
  EXPECT_FALSE(bytes->isChecked());
  // The text starts with an empty line because "Units" itself has no toggle-state.
  EXPECT_EQ(describe(layout(id[QStringLiteral("Units")], -1, {QStringLiteral("toggle-state")}).root),
            "\n  toggle-state=1\n  toggle-state=0");

  call(QStringLiteral("Event"), {0, QStringLiteral("opened"), noData(), 0u});
  // Also shows that the two clicks before it did not emit aboutToShow.
  EXPECT_EQ(shown, 1);

  // An id the menu does not have is passed over; the group form names it.
  EXPECT_EQ(call(QStringLiteral("Event"), {999, QStringLiteral("clicked"), noData(), 0u}).type(),
            QDBusMessage::ReplyMessage);
  // One known and one unknown id in the same group: the known one must still be triggered, and the
  // reply lists just the unknown one.
  const QList<DBusMenuEvent> events{{id[QStringLiteral("Refresh")], QStringLiteral("clicked"), QDBusVariant(0), 0},
                                    {999, QStringLiteral("clicked"), QDBusVariant(0), 0}};
  const auto reply = call(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
  ASSERT_EQ(reply.signature(), QStringLiteral("ai")) << reply.errorMessage().toStdString();
  EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments()[0]), QList<int>{999});
  EXPECT_TRUE(runUntil([&] { return refreshed == 2; }, 10000));
}

TEST_F(DBusMenuTest, UnknownItemsAndWrongArgumentsAreErrors) {
  menu.addAction(QStringLiteral("Refresh"));
  start();
  // The rows cover unknown ids, a parent sent as a string instead of an integer, a property the
  // item lacks since "Refresh" is not checkable, and a method that does not exist.
  const std::pair<QString, QVariantList> calls[] = {
      {QStringLiteral("GetLayout"), {999, -1, QStringList()}},
      {QStringLiteral("GetLayout"), {QStringLiteral("0"), -1, QStringList()}},
      {QStringLiteral("GetProperty"), {999, QStringLiteral("label")}},
      {QStringLiteral("GetProperty"), {1, QStringLiteral("toggle-state")}},
      {QStringLiteral("AboutToShow"), {999}},
      {QStringLiteral("Rearrange"), {}},
  };
  for (const auto& [method, arguments] : calls)
    EXPECT_EQ(call(method, arguments).type(), QDBusMessage::ErrorMessage) << method.toStdString();

  const auto reply = call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 999})});
  ASSERT_EQ(reply.signature(), QStringLiteral("aiai")) << reply.errorMessage().toStdString();
  // The first list holds the menus that need reading again, here none as no handler changes
  // anything; the second holds the ids that were not found.
  EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments()[0]), QList<int>());
  EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments()[1]), QList<int>{999});
}

TEST_F(DBusMenuTest, PropertiesKeepToTheNamesAskedFor) {
  menu.addAction(QStringLiteral("&Refresh"))->setShortcut(Qt::CTRL | Qt::Key_R);
  menu.addAction(QStringLiteral("Quit"))->setEnabled(false);
  start();
  auto id = ids();
  const auto refresh = id[QStringLiteral("_Refresh")];
  const auto quit = id[QStringLiteral("Quit")];

  const auto reply =
      call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{refresh, 999, quit}),
                                                  QStringList{QStringLiteral("label"), QStringLiteral("enabled")}});

  ASSERT_EQ(reply.signature(), QStringLiteral("a(ia{sv})")) << reply.errorMessage().toStdString();
  QStringList items;
  for (const auto& item : qdbus_cast<QList<DBusMenuItemProperties>>(reply.arguments()[0]))
    items << QString::number(item.id) + ": " + text(item.properties);
  EXPECT_EQ(items, (QStringList{QString::number(refresh) + ": enabled=true label=_Refresh",
                                QString::number(quit) + ": enabled=false label=Quit"}));
  const auto shortcut = call(QStringLiteral("GetProperty"), {refresh, QStringLiteral("shortcut")});
  ASSERT_EQ(shortcut.signature(), QStringLiteral("v")) << shortcut.errorMessage().toStdString();
  // The reply is a variant that holds the packed shortcut, so it is unwrapped once before text()
  // decodes it.
  EXPECT_EQ(text(shortcut.arguments()[0].value<QDBusVariant>().variant()), "Control+r");
}

// The menu is left empty, since what is checked here belongs to the interface and not to its
// items.
TEST_F(DBusMenuTest, IntrospectionAndPropertiesDescribeTheInterface) {
  start();

  const auto all = call(QStringLiteral("GetAll"), {menuInterface}, propertiesInterface);
  ASSERT_EQ(all.signature(), QStringLiteral("a{sv}")) << all.errorMessage().toStdString();
  const auto values = qdbus_cast<QVariantMap>(all.arguments()[0]);
  EXPECT_EQ(values.value(QStringLiteral("Version")), QVariant(3u));
  EXPECT_EQ(values.value(QStringLiteral("TextDirection")), QStringLiteral("ltr"));
  EXPECT_EQ(values.value(QStringLiteral("Status")), QStringLiteral("normal"));
  EXPECT_EQ(values.value(QStringLiteral("IconThemePath")).toStringList(), QStringList());
  const auto version = call(QStringLiteral("Get"), {menuInterface, QStringLiteral("Version")}, propertiesInterface);
  ASSERT_EQ(version.signature(), QStringLiteral("v")) << version.errorMessage().toStdString();
  EXPECT_EQ(version.arguments()[0].value<QDBusVariant>().variant(), QVariant(3u));

  const auto introspection =
      call(QStringLiteral("Introspect"), {}, QStringLiteral("org.freedesktop.DBus.Introspectable"));
  ASSERT_EQ(introspection.signature(), QStringLiteral("s")) << introspection.errorMessage().toStdString();
  // Each member of the menu's interface as "kind name(in)(out)".
  QStringList members;
  QXmlStreamReader xml(introspection.arguments()[0].toString());
  bool inMenu = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attributes = xml.attributes();
    // Set again at each interface element, so members of the other interfaces in the same XML are
    // passed over.
    if (xml.name() == u"interface") inMenu = attributes.value("name"_L1) == menuInterface;
    if (!inMenu) continue;
    if (xml.name() == u"method" || xml.name() == u"signal") {
      // Starts with two empty pairs of brackets, for the arguments in and out, which the arg
      // elements that follow fill in.
      members << xml.name().toString() + ' ' + attributes.value("name"_L1).toString() + "()()";
    } else if (xml.name() == u"property") {
      members << "property " + attributes.value("name"_L1).toString() + ' ' + attributes.value("type"_L1).toString();
    } else if (xml.name() == u"arg") {
      auto& member = members.last();
      // Signal arguments are not marked "in", so they land in the second pair.
      const bool in = attributes.value("direction"_L1) == u"in";
      // Counted from the end, 3 is just inside the first pair and 1 just inside the second:
      // "Event()()" has 9 characters, so "i" goes in at 6 and gives "Event(i)()". This works as
      // long as a method's in arguments come before its out arguments.
      member.insert(member.size() - (in ? 3 : 1), attributes.value("type"_L1));
    }
  }
  // atEnd() is also true after a parse error, so without this check broken XML would show up
  // merely as a short list.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The order is part of the comparison, so moving a member in the introspection data also fails
  // the test.
  EXPECT_EQ(members.join('\n').toStdString(),
            "property Version u\n"
            "property TextDirection s\n"
            "property Status s\n"
            "property IconThemePath as\n"
            "method GetLayout(iias)(u(ia{sv}av))\n"
            "method GetGroupProperties(aias)(a(ia{sv}))\n"
            "method GetProperty(is)(v)\n"
            "method Event(isvu)()\n"
            "method EventGroup(a(isvu))(ai)\n"
            "method AboutToShow(i)(b)\n"
            "method AboutToShowGroup(ai)(aiai)\n"
            "signal ItemsPropertiesUpdated()(a(ia{sv})a(ias))\n"
            "signal LayoutUpdated()(ui)\n"
            "signal ItemActivationRequested()(iu)");
}

}  // namespace

#include "dbus_menu_test.moc"
