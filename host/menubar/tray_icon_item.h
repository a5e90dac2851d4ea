#pragma once

#include <memory>
#include <optional>

#include <QImage>

#include "host/menubar/status_item.h"

class QSystemTrayIcon;
class QWidget;

// The item in an XEmbed system tray (Qt's QSystemTrayIcon): the wide image of the rates in a widget
// that the tray embeds at the width the image needs, named for screen readers by the spoken label.
// A click opens the menu, as the context click does.
class TrayIconItem : public StatusItem {
  Q_OBJECT

 public:
  explicit TrayIconItem(QMenu& menu);
  ~TrayIconItem() override;

  void show(const PanelView& view) override;
  bool isVisible() const override;
  int height() const override;
  bool showMessage(const QString& title, const QString& text) override;

  // Qt's icon, for tests.
  const QSystemTrayIcon& trayIcon() const { return *icon; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _setIcon();
  void _dressWidget();
  QWidget* _widget() const;

  QMenu& menu;
  std::unique_ptr<QSystemTrayIcon> icon;
  std::optional<PanelView> shown;
  QImage drawn;  // before a template style is tinted
};
