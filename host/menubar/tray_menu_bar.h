/*
 * Adapts the menu bar controller to the interface the meter service calls. It keeps no state of
 * its own: calls are forwarded, and settings and callbacks are written straight into the
 * controller's fields, so reading one back gives what the controller holds now.
 */
#pragma once

#include "host/menubar/menu_bar_controller.h"
#include "host/meter/meter_menu_bar.h"

// The tray item as the meter service sees it.
class TrayMenuBar : public MeterMenuBar {
 public:
  // Keeps a reference without owning it, so the controller must outlive this object.
  explicit TrayMenuBar(MenuBarController& controller) : controller(controller) {}

  void show() override { controller.show(); }
  void hide() override { controller.hide(); }
  bool isVisible() const override { return controller.isVisible(); }
  bool canShowItem() const override { return controller.canShowItem(); }
  void update(double rx, double tx) override { controller.update(rx, tx); }
  // Received rate first, then sent, the order update takes them in.
  std::pair<double, double> last() const override { return {controller.last.rx, controller.last.tx}; }

  void setBits(bool bits) override { controller.bits = bits; }
  bool bits() const override { return controller.bits; }
  void setMode(const QString& mode) override { controller.mode = mode; }
  QString mode() const override { return controller.mode; }
  void setStyle(const QString& style) override;
  // After setStyle with an unknown name this returns the name of oneLine, not the text passed in.
  QString style() const override { return rawValue(controller.style); }
  void setAccent(quint32 accent) override { controller.accent = accent; }

  void showToday(const Usage& today) override { controller.showToday(today); }
  void showPlan(const std::optional<PlanStatus>& status) override { controller.showPlan(status); }
  // Replaces the earlier callback, as the other two callback setters do.
  void setTodayRefresh(std::function<void()> refresh) override { controller.refreshToday = std::move(refresh); }
  void setOnChange(std::function<void(const QString&, const engine::Value&)> onChange) override {
    controller.onChange = std::move(onChange);
  }
  void setOnPanelChange(std::function<void()> changed) override { controller.onPanelChange = std::move(changed); }

 private:
  MenuBarController& controller;
};
