#pragma once

#include <memory>
#include <vector>

#include "host/menubar/status_item.h"
#include "host/menubar/tray_icon_item.h"

// A tray icon that records every view it is given. On Qt's offscreen platform it is never visible.
class RecordingItem : public TrayIconItem {
 public:
  using TrayIconItem::TrayIconItem;

  void show(const PanelView& view) override {
    views.push_back(view);
    TrayIconItem::show(view);
  }

  std::vector<PanelView> views;
};

// A panel whose items are recording tray icons, and whose answer to `showsItems` the test sets.
class TestPanel : public Panel {
 public:
  bool showsItems() const override { return shows; }
  std::unique_ptr<StatusItem> makeItem(QMenu& menu) override {
    auto made = std::make_unique<RecordingItem>(menu);
    item = made.get();
    return made;
  }
  void setShowsItems(bool now) {
    shows = now;
    emit showsItemsChanged();
  }

  bool shows = false;
  RecordingItem* item = nullptr;  // the last item made
};
