#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

// One action row of a dialog frame, as the frame draws it.
struct DialogButtonSpec {
  QString label;
  bool primary = false;
  bool destructive = false;
};

// Carries a dialog's outcome to the task that waits for it; it outlives the frame, which may go with
// its window at any time.
class DialogOutcome : public QObject {
  Q_OBJECT

 signals:
  // The index of the pressed action, or -1 when the dialog was dismissed.
  void finished(int action);
};

// Whether the dialog shows its icon circle: the available height over the user's text scale is at
// least 300, or 420 when the dialog holds extra content.
bool dialogShowsIconCircle(double availableHeight, double textScale, bool hasContent);

// The App's dialog frame, laid over a whole window: the window behind dims with black at 35 % and
// blurs, and a card at most 400 wide holds an icon circle, the title, an optional message and content,
// and the actions, one per full-width row. Escape or a click outside the card dismisses it; Tab moves
// between the actions and Enter presses the focused action, or the primary one. It fades in and scales
// from 0.9 to 1, and deletes itself once closed.
class DialogFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxCardWidth = 400;
  static constexpr int kSideMargin = 24;
  static constexpr int kVerticalMargin = 16;
  static constexpr int kCornerRadius = 28;
  static constexpr int kContentTop = 28;
  static constexpr int kIconCircle = 64;
  static constexpr int kIconSize = 28;
  static constexpr int kActionHeight = 50;
  static constexpr int kActionGap = 4;
  static constexpr double kBarrierOpacity = 0.35;
  static constexpr double kBlurRadius = 6;
  static constexpr int kOpenMs = 220;
  static constexpr int kCloseMs = 150;

  struct Content {
    QString icon;
    QString title;
    QString message;           // none when empty
    QWidget* extra = nullptr;  // taken over by the frame
    bool destructive = false;  // the tone: the error colour instead of the accent text colour
    QList<DialogButtonSpec> actions;
  };

  DialogFrame(QWidget* window, Content content, DialogOutcome* outcome);
  ~DialogFrame() override;

  bool showsIconCircle() const;
  QList<QPushButton*> actionButtons() const { return buttons; }
  QRect cardGeometry() const;

  // Closes the dialog with the action's index, or dismissed (-1); later calls change nothing.
  void finish(int action);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QWidget* _buildCard(Content& content);
  void _layoutCard();
  void _animate(bool open);
  void _step(double t);
  void _settle();

  QPointer<DialogOutcome> outcome;
  bool finished = false;
  bool hasExtra = false;
  QPixmap blurredBackdrop;
  QWidget* card = nullptr;
  QWidget* iconCircle = nullptr;
  QList<QPushButton*> buttons;
  int defaultIndex = -1;  // the action Enter presses: the first primary one, else the first
  QPointer<QWidget> previousFocus;
  bool opening = true;
  QVariantAnimation animation;
  double shown = 0;      // the opening curve's value: 0 closed, 1 open
  QPixmap cardSnapshot;  // drawn scaled while the card moves in or out
};
