#pragma once

#include <optional>

#include <QColor>
#include <QPushButton>
#include <QVariantAnimation>

// A themed push button: an optional line icon and a label. Filled takes the brand's fill with its
// on-fill text; tonal the accent at 16 % with the accent text colour; text has no fill and the accent
// text colour. Without a label it is a round icon button, named by its tooltip. While busy the icon
// turns into a spinning 16 px ring. It takes keyboard focus and shows a ring while it has it.
class ActionButton : public QPushButton {
  Q_OBJECT

 public:
  enum class Kind { filled, tonal, text };

  static constexpr int kIconSize = 18;
  static constexpr int kSpinnerSize = 16;
  static constexpr int kHeight = 40;
  static constexpr int kIconGap = 8;
  static constexpr int kTurnMs = 900;

  ActionButton(Kind kind, QString icon, const QString& label, QWidget* parent = nullptr);

  // A colour of its own for the text and icon (a destructive action's error colour).
  void setForeground(std::optional<QColor> colour);
  void setBusy(bool value);
  bool isBusy() const { return busy; }
  Kind kind() const { return look; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font() const;
  QColor _foreground() const;
  int _paddingX() const;

  Kind look;
  QString icon;
  std::optional<QColor> foreground;
  bool busy = false;
  QVariantAnimation turn;  // degrees of the spinner
};
