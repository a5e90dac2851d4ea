#pragma once

#include <QWidget>

// A section's title: upper case, medium label style, bold, letter spacing 1.4, muted, with 4 px at the
// sides, 8 above and 10 below.
class SectionTitle : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kLetterSpacing = 1.4;
  static constexpr QMargins kMargins{4, 8, 4, 10};

  explicit SectionTitle(QString title, QWidget* parent = nullptr);

  QString text() const;  // as shown, in upper case
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont _font() const;
  QString title;
};
