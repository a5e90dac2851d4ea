/*
 * Groups the registered licence texts by package and lays them out as a list beside the text of
 * the chosen package. The constructor takes the registry's entries once, so anything registered
 * later does not reach a page already built. From then on `opened`, where -1 means no package is
 * chosen, and the page's width steer _arrange, which alone decides which pane shows. That is why
 * open, _back and the resize handler all end by calling it.
 */
#include "app/features/settings/licences_page.h"

#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/core/app_icons.h"
#include "app/core/theme/layout.h"
#include "app/core/theme/theme.h"
#include "app/elements/icon_button.h"
#include "app/elements/list_row.h"
#include "app/elements/one_line_text.h"
#include "app/elements/pushed_page.h"

namespace {

const TextTheme& types() {
  static const TextTheme theme = appTextTheme();
  return theme;
}

// `file` is the base name of the licence text: "curl" is read from :/assets/licenses/curl.txt.
struct Component {
  const char* name;
  const char* file;
};

// The libraries the App links and ships with, and their licence texts among its resources.
constexpr Component kComponents[] = {
    {"Qt", "qt"}, {"QCoro", "qcoro"}, {"libcurl", "curl"}, {"OpenSSL", "openssl"}, {"SQLite", "sqlite"}, {"ICU", "icu"},
};

// A resource that cannot be opened gives an empty string, so its component stays in the list and
// still counts as one licence.
QString resourceText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QScrollArea* scrolling(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

void registerComponentLicenses() {
  // The texts are read inside the callback, so the resources are opened when the registry runs it.
  LicenseRegistry::addLicense([] {
    QList<LicenseEntry> entries;
    for (const Component& component : kComponents)
      entries.append({{QString::fromLatin1(component.name)},
                      resourceText(QStringLiteral(":/assets/licenses/%1.txt").arg(QLatin1String(component.file)))});
    return entries;
  });
}

QString licenceCountText(int count) {
  if (count == 0) return QStringLiteral("No licences.");
  if (count == 1) return QStringLiteral("1 licence.");
  return QStringLiteral("%1 licences.").arg(count);
}

// The lower-cased name is the key, so spellings that differ only in case merge and the map's order
// becomes the list's order. The spelling met last is the one shown: entries for "Qt", "ICU" and
// "qt" give "ICU" with one text, then "qt" with two. An entry that names several packages adds its
// text to each of them.
QList<LicencedPackage> licencedPackages(const QList<LicenseEntry>& entries) {
  std::map<QString, LicencedPackage> byKey;
  for (const LicenseEntry& entry : entries) {
    for (const QString& package : entry.packages) {
      LicencedPackage& listed = byKey[package.toLower()];
      listed.name = package;
      listed.texts.append(entry.text);
    }
  }
  QList<LicencedPackage> packages;
  for (auto& [key, package] : byKey) packages.append(std::move(package));
  return packages;
}

LicencesPage::LicencesPage(QWidget* parent)
    : QWidget(parent),
      listed(licencedPackages(LicenseRegistry::licenses())),
      listPane(new QWidget),
      detailPane(new QWidget),
      detailTitle(new OneLineText({}, types().titleMedium.withWeight(QFont::Bold))),
      detailText(new QTextEdit),
      detailBack(new IconButton(QStringLiteral("arrow-left"), tr("Back to the list"))) {
  setObjectName(QStringLiteral("licences-page"));
  auto* back = new IconButton(QStringLiteral("arrow-left"), tr("Back"));
  connect(back, &QAbstractButton::clicked, this, [this] {
    // Works only while the page is the direct child of a PushedPage; under any other parent the
    // button does nothing.
    if (auto* page = qobject_cast<PushedPage*>(parentWidget())) page->pop();
  });
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(back);
  top->addWidget(new OneLineText(tr("Licences"), types().titleLarge.withWeight(QFont::Bold)), 1);

  // The App itself, as the toolkit's licence page heads its list.
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(4);
  listColumn->addWidget(
      new OneLineText(QStringLiteral("Tavelin"), types().headlineSmall, QPalette::WindowText, Qt::AlignHCenter));
  if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
    listColumn->addWidget(new OneLineText(version, types().bodyMedium, QPalette::PlaceholderText, Qt::AlignHCenter));
  listColumn->addSpacing(12);
  QList<QWidget*> rows;
  for (qsizetype i = 0; i < listed.size(); ++i) {
    // The row keeps an index, not a pointer; it stays right because `listed` does not change after
    // construction.
    rows.append(new ListRow({}, listed[i].name, licenceCountText(int(listed[i].texts.size())),
                            new AppIcon(QStringLiteral("chevron-right"), 18), [this, i] { open(int(i)); }));
  }
  listColumn->addWidget(rowCard(rows));
  listColumn->addStretch();
  auto* listLayout = new QVBoxLayout(listPane);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->addWidget(scrolling(list));

  detailText->setReadOnly(true);
  detailText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  detailText->setFrameShape(QFrame::NoFrame);
  detailText->viewport()->setAutoFillBackground(false);
  detailText->setFont(types().bodySmall.font(font(), userTextScale()));
  auto* detailTop = new QHBoxLayout;
  detailTop->setSpacing(8);
  detailTop->addWidget(detailBack);
  detailTop->addWidget(detailTitle, 1);
  auto* detailColumn = new QVBoxLayout(detailPane);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailColumn->setSpacing(8);
  detailColumn->addLayout(detailTop);
  detailColumn->addWidget(detailText, 1);
  connect(static_cast<QAbstractButton*>(detailBack), &QAbstractButton::clicked, this, &LicencesPage::_back);

  auto* panes = new QHBoxLayout;
  panes->setSpacing(24);
  panes->addWidget(listPane);
  panes->addWidget(detailPane, 1);
  const QMargins padding = pagePadding(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(padding.left() - 8, padding.top(), padding.right(), padding.bottom());
  column->setSpacing(12);
  column->addLayout(top);
  column->addLayout(panes, 1);
  // Fills the detail pane with the first package, so a wide window has text to show from the
  // start. This leaves `opened` at 0, hence the reset and the second _arrange below.
  if (!listed.isEmpty()) open(0);
  opened = -1;  // on a narrow window the list shows first
  _arrange();
}

// An index outside the list is ignored and the open package stays.
void LicencesPage::open(int index) {
  if (index < 0 || index >= listed.size()) return;
  opened = index;
  const LicencedPackage& package = listed[index];
  detailTitle->setText(package.name);
  detailText->setPlainText(package.texts.join(QStringLiteral("\n\n────────\n\n")));
  detailText->setAccessibleName(tr("Licences of ") + package.name);
  _arrange();
  if (!isVisible()) return;
  // In the narrow layout the list has just been hidden along with the row that was pressed, so the
  // focus moves to the way back. With two panes it stays in the list.
  if (detailPane->isVisible() && !listPane->isVisible()) detailBack->setFocus();
}

void LicencesPage::_back() {
  opened = -1;
  _arrange();
}

// From 760 wide both panes show, the list fixed at 300. At 759 exactly one shows: the list while
// `opened` is -1, otherwise the detail pane.
void LicencesPage::_arrange() {
  const bool twoPanes = width() >= kTwoPaneWidth;
  if (twoPanes) {
    listPane->setFixedWidth(kListWidth);
  } else {
    // setFixedWidth set both the minimum and the maximum, so both must be lifted or the list would
    // stay 300 wide when alone.
    listPane->setMinimumWidth(0);
    listPane->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  listPane->setVisible(twoPanes || opened < 0);
  // With no packages there is nothing to read, so even a wide window shows the list pane alone.
  detailPane->setVisible(twoPanes ? !listed.isEmpty() : opened >= 0);
  detailBack->setVisible(!twoPanes);
}

void LicencesPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _arrange();
}

void LicencesPage::keyPressEvent(QKeyEvent* event) {
  // Escape leaves the text only when it covers the list. Otherwise the key goes on to the base
  // class, which lets a parent handle it.
  if (event->key() == Qt::Key_Escape && opened >= 0 && !listPane->isVisible()) {
    _back();
    return;
  }
  QWidget::keyPressEvent(event);
}

void showLicences(QWidget* context) { PushedPage::push(context, new LicencesPage); }
