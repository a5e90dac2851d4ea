#pragma once

#include <QPointer>
#include <QWidget>

// A page pushed over the whole App (the licences, the log viewer): it covers the shell, takes its
// background from the theme, and starts below the window's title bar (`BelowTitleBar`). Escape or the
// page's own back button closes it; the home shell closes every pushed page before it follows a
// command of the host's menus.
class PushedPage : public QWidget {
  Q_OBJECT

 public:
  // Room kept free at the top for the window's title bar, drawn over the App.
  static constexpr int kBelowTitleBar = 28;

  // Lays `content` over the App that holds `context` and shows it; the page owns the content.
  static PushedPage* push(QWidget* context, QWidget* content);
  // The pages pushed over the App that holds `context`, oldest first.
  static QList<PushedPage*> pages(QWidget* context);
  static void closeAll(QWidget* context);

  QWidget* content() const { return body; }
  // Closes this page and gives the keyboard focus back to where it was.
  void pop();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  PushedPage(QWidget* root, QWidget* content);

  QWidget* body;
  QPointer<QWidget> previousFocus;
};
