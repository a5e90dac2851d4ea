#pragma once

#include <optional>

#include <QWidget>

#include "app/core/theme/text_style.h"

// The maker's name, bold and underlined in the theme's link colour; activating it (pointer, Enter or
// Space) opens the company's website, and a message says so when the browser cannot be opened. Screen
// readers hear a link named "Halvorn website".
class CompanyLink : public QWidget {
  Q_OBJECT

 public:
  explicit CompanyLink(std::optional<TextStyle> style = std::nullopt, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  void open();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFont _font() const;
  TextStyle style;
};
