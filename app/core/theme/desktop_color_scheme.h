#pragma once

#include <optional>

#include <QObject>

#include "app/core/theme/color_scheme.h"

// The desktop's choice between light and dark, followed while the App runs: the preference the
// desktop states when it can be asked (on Linux through the XDG desktop portal), else the brightness
// of the application's palette. Lives on the main thread.
class DesktopColorScheme : public QObject {
  Q_OBJECT

 public:
  explicit DesktopColorScheme(QObject* parent = nullptr);

  // The preference the desktop states; none when it cannot be asked or prefers neither.
  virtual std::optional<Brightness> preference() const = 0;

  // The stated preference, else the palette's brightness.
  Brightness brightness() const;

  // This platform's way of asking the desktop.
  static DesktopColorScheme* platform(QObject* parent);

 signals:
  // The desktop's choice may have changed: its stated preference, or its palette while it states none.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
