/*
 * Answers a panel host's dbusmenu calls from a live QMenu and tells the host when that menu
 * changes. Calls enter through handleMessage, are matched by name and signature, and read the
 * actions by id at that moment, so no copy of the menu is kept. In the other direction, event
 * filters and QAction signals lead to _changed, which raises the revision and queues a
 * LayoutUpdated signal. The two paths meet in `revisionOpen`: reading the layout closes the
 * revision, so a later change has to open another.
 */
#include "host/menubar/linux/dbus_menu.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QTimer>

#include "host/menubar/linux/dbus_menu_types.h"

namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Qt adds the standard interfaces (Properties, Introspectable, Peer) around this.
const char introspection[] = R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})" direction="out"/>
      <arg name="removedProps" type="a(ias)" direction="out"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u" direction="out"/>
      <arg name="parent" type="i" direction="out"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i" direction="out"/>
      <arg name="timestamp" type="u" direction="out"/>
    </signal>
  </interface>
)xml";

// Qt marks a mnemonic with "&" and writes a literal "&" as "&&"; dbusmenu marks it with "_" and
// writes a literal "_" as "__". A trailing "&" marks nothing, as in Qt; one before "_" is dropped, as
// dbusmenu has no way to mark an underscore.
QString dbusLabel(const QString& text) {
  QString label;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    // The pair has to be tested before the single "&", and its second half skipped, or "A && B"
    // would gain mnemonic marks. For example, "&Save_as && quit" becomes "_Save__as & quit".
    if (c == u'&' && next == u'&') {
      label += u'&';
      ++i;
    } else if (c == u'&') {
      // "A&_B" comes out as "A__B": the mark is dropped and the next round doubles the underscore.
      if (!next.isNull() && next != u'_') label += u'_';
    } else if (c == u'_') {
      label += QStringLiteral("__");
    } else {
      label += c;
    }
  }
  return label;
}

// Letters as the lower-case keysym names both GTK and Qt hosts parse; "+" and "-" by name because
// hosts join the tokens with "+"; any other key as Qt writes it.
QString keyName(Qt::Key key) {
  if (key == Qt::Key_Plus) return QStringLiteral("plus");
  if (key == Qt::Key_Minus) return QStringLiteral("minus");
  const auto text = QKeySequence(QKeyCombination(key)).toString(QKeySequence::PortableText);
  return key >= Qt::Key_A && key <= Qt::Key_Z ? text.toLower() : text;
}

// Builds one token list per chord, modifiers first and the key last. Ctrl+K, Ctrl++ gives
// [["Control", "k"], ["Control", "plus"]]; an empty sequence gives an empty list.
DBusMenuShortcut dbusShortcut(const QKeySequence& sequence) {
  DBusMenuShortcut chords;
  for (int i = 0; i < sequence.count(); ++i) {
    const auto modifiers = sequence[i].keyboardModifiers();
    QStringList tokens;
    if (modifiers & Qt::ControlModifier) tokens << QStringLiteral("Control");
    if (modifiers & Qt::AltModifier) tokens << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier) tokens << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier) tokens << QStringLiteral("Super");
    tokens << keyName(sequence[i].key());
    chords << tokens;
  }
  return chords;
}

// "enabled" and "visible" are always sent: hosts that merge updates into what they hold would keep
// a "false" that a later answer merely left out.
QVariantMap actionProperties(const QAction& action) {
  QVariantMap properties{{QStringLiteral("enabled"), action.isEnabled()},
                         {QStringLiteral("visible"), action.isVisible()}};
  if (action.isSeparator()) {
    properties[QStringLiteral("type")] = QStringLiteral("separator");
    return properties;
  }
  properties[QStringLiteral("label")] = dbusLabel(action.text());
  if (action.menu()) properties[QStringLiteral("children-display")] = QStringLiteral("submenu");
  if (action.isCheckable()) {
    const auto* group = action.actionGroup();
    const bool radio = group && group->isExclusive();
    properties[QStringLiteral("toggle-type")] = radio ? QStringLiteral("radio") : QStringLiteral("checkmark");
    properties[QStringLiteral("toggle-state")] = action.isChecked() ? 1 : 0;
  }
  if (!action.shortcut().isEmpty())
    properties[QStringLiteral("shortcut")] = QVariant::fromValue(dbusShortcut(action.shortcut()));
  return properties;
}

// Keeps the named properties that exist; an empty list asks for all of them. `erase` already
// returns the next position, so the iterator is advanced by hand only past kept entries.
QVariantMap only(QVariantMap properties, const QStringList& names) {
  if (names.isEmpty()) return properties;
  for (auto it = properties.begin(); it != properties.end();)
    it = names.contains(it.key()) ? ++it : properties.erase(it);
  return properties;
}

QDBusMessage unknownItem(const QDBusMessage& call, int id) {
  return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("There is no menu item %1").arg(id));
}

}  // namespace

class DBusMenu::Object : public QDBusVirtualObject {
 public:
  explicit Object(DBusMenu& owner) : owner(owner) {}

  QString introspect(const QString&) const override { return QString::fromLatin1(introspection); }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QDBusMessage _answer(const QDBusMessage& call);
  QDBusMessage _getLayout(const QDBusMessage& call);
  QDBusMessage _getGroupProperties(const QDBusMessage& call);
  QDBusMessage _getProperty(const QDBusMessage& call);
  QDBusMessage _event(const QDBusMessage& call);
  QDBusMessage _eventGroup(const QDBusMessage& call);
  QDBusMessage _aboutToShow(const QDBusMessage& call);
  QDBusMessage _aboutToShowGroup(const QDBusMessage& call);
  QDBusMessage _busProperties(const QDBusMessage& call);

  DBusMenu& owner;
};

// D-Bus lets a caller leave the interface out, and such a call is taken as one for the menu.
// Returning false hands the message back to Qt.
bool DBusMenu::Object::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  QDBusMessage reply;
  if (message.interface() == propertiesInterface)
    reply = _busProperties(message);
  else if (message.interface() == menuInterface || message.interface().isEmpty())
    reply = _answer(message);
  else
    return false;  // Introspectable and Peer are Qt's
  if (message.isReplyRequired()) connection.send(reply);
  return true;
}

// Looks the method up by name and compares the whole argument signature before calling it. That
// check is what allows the handlers to index `arguments` without testing its length: GetProperty
// sent with "i" alone gets InvalidArgs and does not reach arguments[1].
QDBusMessage DBusMenu::Object::_answer(const QDBusMessage& call) {
  using Answer = QDBusMessage (Object::*)(const QDBusMessage&);
  struct Method {
    QString signature;
    Answer answer;
  };
  static const QHash<QString, Method> methods{
      {QStringLiteral("GetLayout"), {QStringLiteral("iias"), &Object::_getLayout}},
      {QStringLiteral("GetGroupProperties"), {QStringLiteral("aias"), &Object::_getGroupProperties}},
      {QStringLiteral("GetProperty"), {QStringLiteral("is"), &Object::_getProperty}},
      {QStringLiteral("Event"), {QStringLiteral("isvu"), &Object::_event}},
      {QStringLiteral("EventGroup"), {QStringLiteral("a(isvu)"), &Object::_eventGroup}},
      {QStringLiteral("AboutToShow"), {QStringLiteral("i"), &Object::_aboutToShow}},
      {QStringLiteral("AboutToShowGroup"), {QStringLiteral("ai"), &Object::_aboutToShowGroup}},
  };
  const auto method = methods.constFind(call.member());
  if (method == methods.constEnd())
    return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(call.member()));
  if (call.signature() != method->signature)
    return call.createErrorReply(QDBusError::InvalidArgs,
                                 QStringLiteral("%1 takes (%2)").arg(call.member(), method->signature));
  return (this->*method->answer)(call);
}

// Answers with the revision and the item tree together, so that the host can tell whether a later
// LayoutUpdated is newer than what it holds.
QDBusMessage DBusMenu::Object::_getLayout(const QDBusMessage& call) {
  const auto arguments = call.arguments();
  const int id = arguments[0].toInt();
  if (!owner._exists(id)) return unknownItem(call, id);
  const auto layout = owner._layout(id, arguments[1].toInt(), arguments[2].toStringList());
  // The host now holds this revision: any later change must give a new one.
  owner.revisionOpen = false;
  return call.createReply({QVariant(owner.revision), QVariant::fromValue(layout)});
}

QDBusMessage DBusMenu::Object::_getGroupProperties(const QDBusMessage& call) {
  const auto arguments = call.arguments();
  const auto names = arguments[1].toStringList();
  QList<DBusMenuItemProperties> items;
  for (int id : qdbus_cast<QList<int>>(arguments[0]))
    if (owner._exists(id)) items << DBusMenuItemProperties{id, owner._properties(id, names)};
  return call.createReply(QVariant::fromValue(items));
}

QDBusMessage DBusMenu::Object::_getProperty(const QDBusMessage& call) {
  const auto arguments = call.arguments();
  const int id = arguments[0].toInt();
  const auto name = arguments[1].toString();
  if (!owner._exists(id)) return unknownItem(call, id);
  const auto properties = owner._properties(id, {name});
  // Properties that do not apply are absent from the map, so asking a plain item for
  // "toggle-state" is an error, not an empty value.
  if (!properties.contains(name))
    return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Menu item %1 has no %2").arg(id).arg(name));
  return call.createReply(QVariant::fromValue(QDBusVariant(properties.value(name))));
}

QDBusMessage DBusMenu::Object::_event(const QDBusMessage& call) {
  const auto arguments = call.arguments();
  const int id = arguments[0].toInt();
  if (owner._exists(id)) owner._event(id, arguments[1].toString());
  return call.createReply();
}

// Handles the events in the order given and goes on past unknown ids, which it returns. With
// events for 3 and 99, where 99 is unknown, 3 is acted on and the reply is [99].
QDBusMessage DBusMenu::Object::_eventGroup(const QDBusMessage& call) {
  QList<int> idErrors;
  for (const auto& event : qdbus_cast<QList<DBusMenuEvent>>(call.arguments().constFirst())) {
    if (owner._exists(event.id))
      owner._event(event.id, event.eventId);
    else
      idErrors << event.id;
  }
  return call.createReply(QVariant::fromValue(idErrors));
}

QDBusMessage DBusMenu::Object::_aboutToShow(const QDBusMessage& call) {
  const int id = call.arguments().constFirst().toInt();
  if (!owner._exists(id)) return unknownItem(call, id);
  return call.createReply(owner._aboutToShow(id));
}

QDBusMessage DBusMenu::Object::_aboutToShowGroup(const QDBusMessage& call) {
  QList<int> updatesNeeded;
  QList<int> idErrors;
  for (int id : qdbus_cast<QList<int>>(call.arguments().constFirst())) {
    if (!owner._exists(id))
      idErrors << id;
    else if (owner._aboutToShow(id))
      updatesNeeded << id;
  }
  return call.createReply({QVariant::fromValue(updatesNeeded), QVariant::fromValue(idErrors)});
}

QDBusMessage DBusMenu::Object::_busProperties(const QDBusMessage& call) {
  const auto arguments = call.arguments();
  const QVariantMap values{
      {QStringLiteral("Version"), 3u},
      {QStringLiteral("TextDirection"),
       owner.menu.layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr")},
      {QStringLiteral("Status"), QStringLiteral("normal")},
      {QStringLiteral("IconThemePath"), QStringList()},
  };
  const auto signature = call.signature();
  // Get, GetAll and Set all start with a string, so this guards the read of arguments[0]; the
  // exact signature test for Get below does the same for arguments[1].
  if (signature.isEmpty() || !signature.startsWith(u's'))
    return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("The interface name comes first"));
  const auto interface = arguments[0].toString();
  if (!interface.isEmpty() && interface != menuInterface)
    return call.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface %1").arg(interface));
  if (call.member() == QStringLiteral("GetAll") && signature == QStringLiteral("s")) return call.createReply(values);
  if (call.member() == QStringLiteral("Get") && signature == QStringLiteral("ss")) {
    const auto name = arguments[1].toString();
    if (!values.contains(name))
      return call.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property %1").arg(name));
    return call.createReply(QVariant::fromValue(QDBusVariant(values.value(name))));
  }
  if (call.member() == QStringLiteral("Set") && signature == QStringLiteral("ssv"))
    return call.createErrorReply(QDBusError::PropertyReadOnly, QStringLiteral("The menu's properties are read-only"));
  return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(call.member()));
}

// The types are registered first, as replies cannot be marshalled without them, and the menu is
// walked before the export, so that ids exist when the first call comes. Ids follow that walk:
// File with New inside it, then Quit, get 1, 2 and 3.
DBusMenu::DBusMenu(QDBusConnection bus, const QString& path, QMenu& menu, QObject* parent)
    : QObject(parent), bus(bus), objectPath(path), menu(menu), object(std::make_unique<Object>(*this)) {
  registerDBusMenuTypes();
  _watch(&menu);
  if (!this->bus.registerVirtualObject(objectPath, object.get(), QDBusConnection::SingleNode))
    qWarning("The menu cannot be exported at %s", qPrintable(objectPath));
}

// Unregisters first, so that the bus no longer points at `object` when the members are destroyed.
// Submenus deleted earlier have left null pointers in `watched`.
DBusMenu::~DBusMenu() {
  bus.unregisterObject(objectPath);
  for (const auto& menu : watched)
    if (menu) menu->removeEventFilter(this);
}

// Sees the actions of the menu and its submenus come, change and go, and lets the event continue
// to the menu. A change may also arrive through QAction::changed; _changed folds both into one
// revision.
bool DBusMenu::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
      // A new action, or one that may have been given a submenu.
      _track(static_cast<QActionEvent*>(event)->action());
      _changed();
      break;
    case QEvent::ActionRemoved:
      _changed();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// Returns the action's id, giving it one if it is new; 0 can mean "not seen" because `nextId`
// starts at 1. Ids are not reused: a destroyed action's entry in `actions` turns null, so a late
// call with the old id finds nothing instead of another item.
int DBusMenu::_track(QAction* action) {
  auto id = ids.value(action);
  if (!id) {
    id = nextId++;
    ids.insert(action, id);
    actions.insert(id, action);
    connect(action, &QAction::changed, this, &DBusMenu::_changed);
    // A later action may be given the same address.
    connect(action, &QObject::destroyed, this, [this, action] { ids.remove(action); });
  }
  // Outside the block above, because a known action may have been given a submenu since.
  if (auto* submenu = action->menu()) _watch(submenu);
  return id;
}

// Calls _track for the menu's actions, which comes back here for their submenus, so one call
// covers the tree. A deleted menu's entry is null and so does not hide a new menu at the same
// address.
void DBusMenu::_watch(QMenu* submenu) {
  if (watched.contains(submenu)) return;
  watched << submenu;
  submenu->installEventFilter(this);
  for (auto* action : submenu->actions()) _track(action);
}

bool DBusMenu::_exists(int id) const { return id == 0 || actions.value(id); }

QMenu* DBusMenu::_menuOf(int id) const {
  if (id == 0) return &menu;
  const auto action = actions.value(id);
  return action ? action->menu() : nullptr;
}

// Depth counts the levels still to add: 0 gives the item alone, 1 adds its direct children, and -1
// counts away from 0 and so takes in the whole tree. _track returns a child's existing id or gives
// it one here.
DBusMenuLayoutItem DBusMenu::_layout(int id, int depth, const QStringList& names) {
  DBusMenuLayoutItem item{id, _properties(id, names), {}};
  auto* submenu = _menuOf(id);
  if (!submenu || depth == 0) return item;
  for (auto* action : submenu->actions()) item.children << _layout(_track(action), depth - 1, names);
  return item;
}

// Call it for an existing id: the action is dereferenced unchecked. The root has no action of its
// own and reports that it holds a submenu.
QVariantMap DBusMenu::_properties(int id, const QStringList& names) const {
  if (id == 0) return only({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
  return only(actionProperties(*actions.value(id)), names);
}

// Lets the menu's handlers refill it and returns whether they changed anything, by comparing
// revisions. If revision 5 were still open, a change would join it and look like none; once it is
// closed, the change makes 6 and the host learns to read again.
bool DBusMenu::_aboutToShow(int id) {
  auto* submenu = _menuOf(id);
  if (!submenu) return false;
  const auto before = revision;
  revisionOpen = false;  // what changes now must show as a new revision
  emit submenu->aboutToShow();
  return revision != before;
}

// The action is the timer's context, so a click is dropped if the action is destroyed before the
// timer fires. The root has no entry in `actions`, so a click on 0 does nothing. Other event ids,
// such as "hovered", are ignored.
void DBusMenu::_event(int id, const QString& eventId) {
  if (eventId == QStringLiteral("clicked")) {
    // After the answer has gone: what the action does may take a while.
    if (auto action = actions.value(id)) QTimer::singleShot(0, action, &QAction::trigger);
  } else if (eventId == QStringLiteral("opened")) {
    // The same signal as for AboutToShow, so a host that sends both runs the handlers twice for
    // one opening.
    if (auto* submenu = _menuOf(id)) emit submenu->aboutToShow();
  } else if (eventId == QStringLiteral("closed")) {
    if (auto* submenu = _menuOf(id)) emit submenu->aboutToHide();
  }
}

// Every change within one turn of the event loop joins one new revision, announced once.
void DBusMenu::_changed() {
  // From a closed revision 4, three changes in a row give 5 and one queued signal. If the host
  // reads the layout after the second, the third gives 6, and the same queued signal then
  // announces 6.
  if (!revisionOpen) {
    ++revision;
    revisionOpen = true;
  }
  if (announceQueued) return;
  announceQueued = true;
  QMetaObject::invokeMethod(this, &DBusMenu::_announce, Qt::QueuedConnection);
}

void DBusMenu::_announce() {
  announceQueued = false;
  revisionOpen = false;
  auto signal = QDBusMessage::createSignal(objectPath, menuInterface, QStringLiteral("LayoutUpdated"));
  // A uint and an int, matching the declared "u" and "i". Parent 0 makes the host read again from
  // the root, whichever item changed.
  signal << revision << 0;
  bus.send(signal);
}
