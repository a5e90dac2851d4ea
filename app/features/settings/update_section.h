#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QWidget>

#include "app/core/update_checker.h"

class AppIcon;
class GlassCard;
class OneLineText;
class QLabel;
class QBoxLayout;

// How long ago the last check was: "never", "just now", "12 min ago", "5 h ago", "yesterday", "3 days ago".
QString timeSinceCheck(std::optional<QDateTime> last, const QDateTime& now);

// The status card's texts for the checker's state at `now`.
struct UpdateTexts {
  QString title;
  QString subtitle;
};
UpdateTexts updateTexts(const UpdateChecker& checker, const QDateTime& now);

// The App's card (logo, name, version, maker) and the update status card drawn from the
// UpdateChecker: an icon tile, a title, a subtitle and the action ("Check now", "Update" or a spinner).
// On a card narrower than 260 (at the user's text size) the action sits below the texts.
class UpdateSection : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kNarrowCard = 260;

  explicit UpdateSection(QWidget* parent = nullptr);

  QString titleText() const;
  QString subtitleText() const;
  // The action now offered: the "Check now" or "Update" button, or the spinner while checking.
  QWidget* action() const { return shownAction; }
  bool actionBelow() const { return below; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _refresh();
  void _placeAction();
  QCoro::Task<> _update();

  QLabel* versionLine;
  GlassCard* statusCard;
  QWidget* iconTile;
  AppIcon* icon;
  OneLineText* title;
  QLabel* subtitle;
  QWidget* checkButton;
  QWidget* updateButton;
  QWidget* spinner;
  QWidget* shownAction = nullptr;
  QBoxLayout* statusLayout;
  bool below = false;
};
