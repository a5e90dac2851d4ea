#pragma once

#include <QColor>
#include <QMargins>
#include <QPalette>

#include "app/core/theme/brand.h"
#include "app/core/theme/color_scheme.h"
#include "app/core/theme/text_style.h"

class QWidget;

// How the App's components look; every colour here already follows the theme's brightness.
struct ComponentStyles {
  struct AppBar {
    QColor background;     // transparent
    double elevation = 0;  // flat
    TextStyle title;       // headline small in the text colour
  } appBar;

  struct Navigation {
    double height = 0;  // of the bottom bar
    QColor background;
    QColor indicator;
    TextStyle selectedLabel, unselectedLabel;
    QColor selectedIcon, unselectedIcon;
  } navigationBar, navigationRail;

  struct Switch {
    QColor thumbOn, trackOn;
  } switchStyle;

  QColor radioSelected;

  struct Segmented {
    QColor selectedBackground, selectedForeground, unselectedForeground;
  } segmented;

  QColor textButtonForeground;

  struct FilledButton {
    QColor background, foreground;
    QMargins padding;
    double radius = 0;
    TextStyle text;
  } filledButton;

  struct Dialog {
    QColor background;
    double radius = 0;
    QColor barrier;
  } dialog;

  struct BottomSheet {
    QColor background;
    double topRadius = 0;
    QColor barrier;
    bool showDragHandle = false;
  } bottomSheet;

  bool floatingSnackBar = false;
};

// Everything the App draws takes its colours and type from one Theme. A root widget carries it
// (applyTheme); any element below reads it with Theme::of(this) or Brand::of(this), best in its
// paintEvent. applyTheme installs the theme's QPalette and default font on the root, which Qt
// propagates to plain widgets below (each gets QEvent::PaletteChange when the palette differs), and
// repaints the tree.
struct Theme {
  Brightness brightness = Brightness::light;
  ColorScheme colorScheme;
  QColor pageBackground;  // the scaffold background
  Brand brand;
  TextTheme textTheme;
  ComponentStyles components;
  QPalette palette;

  // Secondary text and icons.
  QColor mutedText() const { return colorScheme.onSurfaceVariant; }

  // The theme carried by the nearest of `element` and its ancestors that has one; without any, the
  // light theme of the default accent.
  static const Theme& of(const QWidget* element);

  // The theme part-way from a to b: colours blend linearly, Brand as Brand::lerp, the brightness and
  // type switch at t = 0.5; derived styles follow the blended colours.
  static Theme lerp(const Theme& a, const Theme& b, double t);
};

inline constexpr unsigned kDefaultAccent = 0xFFFF6D00;

// The complete theme for the user's accent and a brightness.
Theme buildTheme(const QColor& accent, Brightness brightness);

// The widget whose theme governs `element` (its window when none does): what an overlay of the whole
// App, such as a dialog, lies over.
QWidget* themedRoot(QWidget* element);

// Makes `theme` govern `root` and every widget below it: palette, default font and Theme::of.
void applyTheme(QWidget* root, const Theme& theme);
