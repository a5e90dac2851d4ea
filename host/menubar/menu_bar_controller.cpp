/*
 * Keeps a panel item and its menu in step with the current rates, today's usage, the plan and the
 * chosen style. Rates enter through update, which builds a look, wraps it in a view and hands that
 * to the item; style choices, palette changes and a new tray height run the same path again with
 * the last rates. The menu and the item exist only between show and hide, while the settings and
 * figures they display stay in the controller and fill the next menu. What the user picks leaves
 * through the callbacks whose names begin with "on".
 */
#include "host/menubar/menu_bar_controller.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPalette>
#include <QScreen>

#include "host/menubar/menu_bar_renderer.h"
#include "host/menubar/panel_text.h"
#include "host/menubar/plan_text.h"
#include "host/menubar/speed_format.h"
#include "host/meter/login_item.h"

namespace {

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two values mean something.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A rate text split at its first space into number and unit; without a space it is all number.
std::pair<QString, QString> split(const QString& rate) {
  // "12.3 MB/s" becomes "12.3" and "MB/s".
  const qsizetype space = rate.indexOf(' ');
  if (space < 0) return {rate, {}};
  return {rate.left(space), rate.mid(space + 1)};
}

// Menu titles treat '&' as a mnemonic marker; a literal one is doubled.
QString menuTitle(QString text) { return text.replace('&', QStringLiteral("&&")); }

double screenPixelRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1;
}

// The desktop offers no panel colour, so the application palette stands in for the panel's appearance.
bool paletteIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace

// The login and update actions belong to the controller and not to the menu, which is built anew
// by each show. Their text and state therefore survive a hide, and they can be set before a menu
// exists.
MenuBarController::MenuBarController(std::unique_ptr<Panel> panel, QObject* parent)
    : QObject(parent),
      uptime(steadySeconds),
      panel(std::move(panel)),
      loginItem(new QAction(QStringLiteral("Open at Login"), this)),
      updateItem(new QAction(QStringLiteral("Check for Updates…"), this)) {
  loginItem->setCheckable(true);
  connect(loginItem, &QAction::triggered, this, [this] { toggleLogin(); });
  connect(updateItem, &QAction::triggered, this, [this] { onCommand(QStringLiteral("checkUpdates"), 0); });
  connect(this->panel.get(), &Panel::showsItemsChanged, this, [this] { onPanelChange(); });
}

// Hiding first takes the event filter off the application and destroys the item while the menu it
// refers to is still there.
MenuBarController::~MenuBarController() { hide(); }

void MenuBarController::show() {
  if (item) return;
  // The menu comes first because the item is made with a reference to it.
  itemMenu = _buildMenu();
  item = panel->makeItem(*itemMenu);
  connect(item.get(), &StatusItem::openWindowRequested, this, [this] { onOpenApp(); });
  connect(item.get(), &StatusItem::messageClicked, this, [this] { onCommand(QStringLiteral("page"), 2); });
  // The tray's height sets the image's scale, so a new height needs a new look even at unchanged
  // rates.
  connect(item.get(), &StatusItem::heightChanged, this, [this] { update(last.rx, last.tx); });
  connect(item.get(), &StatusItem::visibilityChanged, this, [this] { onPanelChange(); });
  shown.reset();
  shownLabel.clear();
  qApp->installEventFilter(this);
  // A fresh item starts at zero rates, which also replace the last ones, until the next update.
  update(0, 0);
}

void MenuBarController::hide() {
  // The application object may already be gone when the controller is destroyed.
  if (qApp) qApp->removeEventFilter(this);
  // The item goes before the menu it refers to. The lists and planItem hold pointers to actions
  // that die with the menu, so they are emptied too; the fill methods take empty ones to mean that
  // there is no menu.
  item.reset();
  itemMenu.reset();
  todayItems.clear();
  planItem = nullptr;
  styleItems.clear();
  modeItems.clear();
  unitItems.clear();
  shown.reset();
}

bool MenuBarController::isVisible() const { return item && item->isVisible(); }

// Asks about the panel, not the item: it can be true while nothing is shown because show has not
// been called.
bool MenuBarController::canShowItem() const { return panel->showsItems(); }

void MenuBarController::update(double rx, double tx) {
  last = {rx, tx};
  // Building a look reads the item's height, so without an item only the rates are kept.
  if (!item) return;
  shown = _look(rx, tx);
  shownLabel = MenuBarRenderer::spokenLabel(rx, tx, bits);
  _showItem();
}

// The item compares with what it shows and draws only what changed.
void MenuBarController::_showItem() { item->show(_view(*shown, last.rx, last.tx)); }

// The spoken text comes from shownLabel, so update sets that before the view is built. The other
// texts are made here from the rates and today's usage, which is why a new usage figure only needs
// a new view and not a new look.
PanelView MenuBarController::_view(const MenuBarLook& look, double rx, double tx) const {
  PanelView view;
  view.look = look;
  view.ink = QGuiApplication::palette().color(QPalette::WindowText).rgba();
  view.spoken = shownLabel;
  view.label = PanelText::label(rx, tx, bits, mode);
  view.labelGuide = PanelText::guide(bits, mode);
  view.toolTip = PanelText::toolTip(rx, tx, bits, today);
  return view;
}

MenuBarLook MenuBarController::_look(double rx, double tx) {
  MenuBarLook look;
  look.style = style;
  look.mode = mode;
  look.bits = bits;
  const QString down = SpeedFormat::string(rx, bits);
  const QString up = SpeedFormat::string(tx, bits);
  // The classic style keeps each rate in one piece, while the others need number and unit apart.
  if (style == MenuBarStyle::classic) {
    look.down = down;
    look.up = up;
  } else {
    std::tie(look.down, look.downUnit) = split(down);
    std::tie(look.up, look.upUnit) = split(up);
  }
  // Accent and darkness stay at fixed values in the styles that don't use them. A new accent then
  // leaves those looks equal to the ones before, and an equal look needs no new drawing.
  look.accent = style == MenuBarStyle::colour ? accent : 0;
  look.scale = _scale();
  look.dark = style == MenuBarStyle::colour && paletteIsDark();
  // The width is measured last, once the texts, the style and the scale are in the look.
  look.width = MenuBarRenderer::width(look);
  // For one line, the measured width passes through fit with the time and a key such as
  // "total|true", which changes with the mode or the unit.
  if (style == MenuBarStyle::oneLine)
    look.width =
        fit.width(look.width, uptime(), mode + '|' + (bits ? QStringLiteral("true") : QStringLiteral("false")));
  return look;
}

// Taller trays and high-density screens get a larger image, so the text stays sharp; the classic
// style keeps its fixed 22-point layout.
double MenuBarController::_scale() const {
  if (style == MenuBarStyle::classic) return 1;
  const int trayHeight = item->height();
  // An item without a tray icon reports height 0 and counts as 22 points. A tray of 24 at pixel
  // ratio 2 gives 48 / 22, about 2.18; one of 16 at ratio 1 would give 0.73 and is raised to 1.
  const double points = trayHeight > 0 ? trayHeight : 22;
  return std::max(points * screenPixelRatio() / 22, 1.0);
}

// The colour style carries its own colours, so its look changes with the appearance; the others take
// the new text colour.
bool MenuBarController::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application sees the events of its other objects too, so only the
  // application's own palette change counts. The event is passed on in either case.
  if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp && item) update(last.rx, last.tx);
  return QObject::eventFilter(watched, event);
}

// The version goes through menuTitle because it comes from outside and could contain an ampersand.
void MenuBarController::setUpdate(const std::optional<QString>& version) {
  updateItem->setText(version ? QStringLiteral("Update to ") + menuTitle(*version) + QStringLiteral("…")
                              : QStringLiteral("Check for Updates…"));
}

// Builds the menu from top to bottom, as the order of the calls is the order on screen. The
// disabled lines at the top only inform. The three for today stay blank until they are filled, at
// the latest when the menu is about to open, while the plan line is filled at once from what is
// already known.
std::unique_ptr<QMenu> MenuBarController::_buildMenu() {
  auto menu = std::make_unique<QMenu>();
  for (int i = 0; i < 3; ++i) {
    QAction* line = menu->addAction(QString());
    line->setEnabled(false);
    todayItems.append(line);
  }
  planItem = menu->addAction(QString());
  planItem->setEnabled(false);
  _fillPlan();
  menu->addSeparator();
  // The reference to the menu is used only while this method runs. The connected lambda holds its
  // own copies of the name and the argument, since it runs long afterwards.
  const auto command = [this, &menu](const QString& title, QKeySequence key, const QString& name, int arg) {
    QAction* action = menu->addAction(title);
    action->setShortcut(key);
    action->setData(name);
    connect(action, &QAction::triggered, this, [this, name, arg] { onCommand(name, arg); });
  };
  QAction* open = menu->addAction(QStringLiteral("Open Tavelin"));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(open, &QAction::triggered, this, [this] { onOpenApp(); });
  command(QStringLiteral("Run Speed Test"), QKeySequence(Qt::CTRL | Qt::Key_R), QStringLiteral("runTest"), 0);
  command(QStringLiteral("Data Usage…"), QKeySequence(Qt::CTRL | Qt::Key_U), QStringLiteral("page"), 2);
  command(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), QStringLiteral("settings"), 0);
  // Adding an existing action does not hand over ownership, so it outlives this menu.
  menu->addAction(updateItem);
  menu->addSeparator();
  menu->addMenu(_buildStyleMenu(*menu));
  menu->addAction(loginItem);
  menu->addSeparator();
  QAction* quit = menu->addAction(QStringLiteral("Quit Tavelin"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
  connect(menu.get(), &QMenu::aboutToShow, this, &MenuBarController::menuNeedsUpdate);
  return menu;
}

// The submenu is a child of the menu and its groups are children of the submenu, so everything
// goes when the menu does.
QMenu* MenuBarController::_buildStyleMenu(QMenu& parent) {
  auto* styles = new QMenu(QStringLiteral("Panel Style"), &parent);
  const auto group = [&](QList<QAction*>& items, std::initializer_list<std::pair<QString, QVariant>> choices,
                         void (MenuBarController::*pick)(const QVariant&)) {
    // One choice of each group at a time: menus and panels draw the group as radio items.
    auto* exclusive = new QActionGroup(styles);
    for (const auto& [title, value] : choices) {
      QAction* action = styles->addAction(title);
      action->setCheckable(true);
      action->setActionGroup(exclusive);
      action->setData(value);
      // The choice travels as the action's data, and its type matters: the pick methods ignore a
      // value of another type. Styles and modes are strings, units are booleans.
      connect(action, &QAction::triggered, this, [this, action, pick] { (this->*pick)(action->data()); });
      items.append(action);
    }
  };
  group(styleItems,
        {{QStringLiteral("One Line"), QStringLiteral("oneLine")},
         {QStringLiteral("Two Lines"), QStringLiteral("classic")},
         {QStringLiteral("Two Lines, Colour Arrows"), QStringLiteral("colour")}},
        &MenuBarController::pickStyle);
  styles->addSeparator();
  group(modeItems,
        {{QStringLiteral("Download and Upload"), QStringLiteral("total")},
         {QStringLiteral("Download Only"), QStringLiteral("download")},
         {QStringLiteral("Upload Only"), QStringLiteral("upload")}},
        &MenuBarController::pickMode);
  styles->addSeparator();
  group(unitItems, {{QStringLiteral("KB/s · MB/s"), false}, {QStringLiteral("Kbps · Mbps"), true}},
        &MenuBarController::pickUnit);
  return styles;
}

// Runs each time the menu is about to open. Today's lines first show the figures at hand; a later
// showToday writes them again.
void MenuBarController::menuNeedsUpdate() {
  if (todayItems.size() != 3) return;
  _fillToday();
  refreshToday();
  // The login state can be changed outside the program, so it is read anew and not remembered.
  loginItem->setChecked(LoginItem::isOn());
  // The marks come from the current settings, whatever was clicked last: with bits false, the
  // entry for KB/s and MB/s is checked.
  for (QAction* a : styleItems) a->setChecked(a->data().toString() == rawValue(style));
  for (QAction* a : modeItems) a->setChecked(a->data().toString() == mode);
  for (QAction* a : unitItems) a->setChecked(a->data().toBool() == bits);
}

// The figures are kept even without a menu, and the next one starts from them.
void MenuBarController::showToday(const Usage& usage) {
  today = usage;
  _fillToday();
  if (item && shown) _showItem();  // the tooltip carries today's total
}

void MenuBarController::_fillToday() {
  if (todayItems.size() != 3) return;
  const Usage& usage = today;
  const qint64 wifi = usage.wifiRx + usage.wifiTx;
  const qint64 mobile = usage.mobileRx + usage.mobileTx;
  todayItems[0]->setText(QStringLiteral("Today: ") + ByteFormat::string(wifi + mobile));
  // The literal ampersand in this line would otherwise be taken as a mnemonic marker. The escape
  // is a non-breaking hyphen, which keeps the word in one piece.
  todayItems[1]->setText(menuTitle(QStringLiteral("Wi\u2011Fi & Ethernet: ") + ByteFormat::string(wifi) +
                                   QStringLiteral("   ↓ ") + ByteFormat::string(usage.wifiRx) + QStringLiteral("  ↑ ") +
                                   ByteFormat::string(usage.wifiTx)));
  todayItems[2]->setText(QStringLiteral("Hotspot: ") + ByteFormat::string(mobile));
  // The first line already includes mobile traffic, so a zero line is left out without losing
  // anything.
  todayItems[2]->setVisible(mobile != 0);
}

// A status that arrives while no menu exists is kept, and _buildMenu puts it into the next one. An
// empty status hides the line.
void MenuBarController::showPlan(const std::optional<PlanStatus>& status) {
  plan = status;
  _fillPlan();
}

void MenuBarController::_fillPlan() {
  if (!planItem) return;
  planItem->setVisible(plan.has_value());
  if (plan) planItem->setText(PlanText::menuLine(*plan));
}

// False means that the message was not shown, either because there is no item or because the item
// declined it.
bool MenuBarController::showMessage(const QString& title, const QString& text) {
  return item && item->showMessage(title, text);
}

// The three pick methods work alike: check the value's type, set the member, redraw with the last
// rates, then report the setting by name. A value that fails the check changes nothing and is not
// reported. Here the string must also name a known style.
void MenuBarController::pickStyle(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return;
  const auto picked = menuBarStyleFrom(value.toString());
  if (!picked) return;
  style = *picked;
  update(last.rx, last.tx);
  onChange(QStringLiteral("menuBarStyle"), rawValue(*picked));
}

void MenuBarController::pickMode(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return;
  mode = value.toString();
  update(last.rx, last.tx);
  onChange(QStringLiteral("iconMode"), mode);
}

void MenuBarController::pickUnit(const QVariant& value) {
  // The type must match exactly, so an integer 1 is not taken for true.
  if (value.typeId() != QMetaType::Bool) return;
  bits = value.toBool();
  update(last.rx, last.tx);
  onChange(QStringLiteral("unitBits"), bits);
}

// While approval is pending, the click leads to the system settings and leaves the login item
// alone. Otherwise it flips the state: enabled is switched off, and every other status is switched
// on. Clicking also flips the action's own mark, which menuNeedsUpdate sets to the real state at
// the next opening.
void MenuBarController::toggleLogin() {
  const LoginItem::Status status = LoginItem::status();
  if (status == LoginItem::Status::requiresApproval)
    LoginItem::openSystemSettings();
  else
    LoginItem::set(status != LoginItem::Status::enabled);
}
