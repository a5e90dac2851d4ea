/*
 * Builds complete themes from an accent colour and a brightness, and attaches them to widgets. The
 * colours are settled first; type, component styles and palette are then derived from them, both
 * for a fresh theme and for a blend of two. An applied theme lives in a child object of its
 * widget, listed in a shared table, and a look-up climbs the parents to the nearest widget that
 * has one. The table has no lock, so it belongs to the GUI thread.
 */
#include "app/core/theme/theme.h"

#include <memory>

#include <QHash>
#include <QWidget>

#include "app/core/theme/fonts.h"
#include "app/core/theme/layout.h"

namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor argb(unsigned value) { return QColor::fromRgba(value); }

// Near-black surfaces: the dark theme sits on true black instead of the scheme's dark greys.
void darkenSurfaces(ColorScheme& scheme) {
  scheme.surface = argb(0xFF000000);
  scheme.surfaceContainerLowest = argb(0xFF000000);
  scheme.surfaceContainerLow = argb(0xFF07070A);
  scheme.surfaceContainer = argb(0xFF0D0D11);
  scheme.surfaceContainerHigh = argb(0xFF141418);
  scheme.surfaceContainerHighest = argb(0xFF1C1C21);
}

// Reads the surface after any darkening, so a dark page is true black; a light page is the surface
// blended with a fixed pale tone.
QColor pageBackgroundOf(const ColorScheme& scheme) {
  if (scheme.brightness == Brightness::dark) return scheme.surface;
  return lerpColor(scheme.surface, argb(0xFFF6F4F2), 0.6);
}

// Shared by the bottom bar and the rail, which differ only in the label style passed in.
ComponentStyles::Navigation navigation(const Theme& t, const TextStyle& label) {
  const bool dark = t.brightness == Brightness::dark;
  ComponentStyles::Navigation n;
  n.height = 72;
  n.background = dark ? t.colorScheme.surfaceContainer : QColor(Qt::white);
  n.indicator = withAlpha(t.brand.accent, dark ? 0.22 : 0.16);
  n.selectedLabel = label.withWeight(QFont::Bold).withColor(t.brand.accentText);
  n.unselectedLabel = label.withWeight(QFont::Medium).withColor(t.mutedText());
  n.selectedIcon = t.brand.accentText;
  n.unselectedIcon = t.mutedText();
  return n;
}

// Reads the text theme as well as the colours, so both must be filled in before the call.
ComponentStyles componentStyles(const Theme& t) {
  const ColorScheme& cs = t.colorScheme;
  const Brand& b = t.brand;
  const QColor barrier = withAlpha(Qt::black, 0.54);

  ComponentStyles c;
  c.appBar = {Qt::transparent, 0, t.textTheme.headlineSmall.withColor(cs.onSurface)};
  TextStyle barLabel = t.textTheme.labelMedium;
  // Pins the bar's label size, so a change to labelMedium in the type scale would reach the rail
  // but not the bar.
  barLabel.size = 12;
  c.navigationBar = navigation(t, barLabel);
  c.navigationRail = navigation(t, t.textTheme.labelMedium);
  c.switchStyle = {Qt::white, b.accent};
  c.radioSelected = b.accent;
  c.segmented = {withAlpha(b.accent, 0.18), b.accentText, t.mutedText()};
  c.textButtonForeground = b.accentText;
  c.filledButton = {b.fill, b.onFill, QMargins(24, 16, 24, 16), 16,
                    t.textTheme.titleSmall.withWeight(QFont::Bold).withColor(b.onFill)};
  c.dialog = {cs.surfaceContainerHigh, 28, barrier};
  c.bottomSheet = {cs.surfaceContainerLow, 28, barrier, true};
  c.floatingSnackBar = true;
  return c;
}

QPalette paletteOf(const Theme& t) {
  const ColorScheme& cs = t.colorScheme;
  QPalette p;
  p.setColor(QPalette::Window, t.pageBackground);
  p.setColor(QPalette::WindowText, cs.onSurface);
  p.setColor(QPalette::Base, cs.surfaceContainerLowest);
  p.setColor(QPalette::AlternateBase, cs.surfaceContainerLow);
  p.setColor(QPalette::Text, cs.onSurface);
  p.setColor(QPalette::PlaceholderText, cs.onSurfaceVariant);
  p.setColor(QPalette::Button, cs.surfaceContainerHigh);
  p.setColor(QPalette::ButtonText, cs.onSurface);
  p.setColor(QPalette::BrightText, cs.error);
  p.setColor(QPalette::Highlight, t.brand.accent);
  p.setColor(QPalette::HighlightedText, t.brand.onFill);
  p.setColor(QPalette::Link, t.brand.accentText);
  p.setColor(QPalette::LinkVisited, t.brand.accentText);
  p.setColor(QPalette::ToolTipBase, cs.inverseSurface);
  p.setColor(QPalette::ToolTipText, cs.onInverseSurface);
  p.setColor(QPalette::Light, cs.surfaceContainerHighest);
  p.setColor(QPalette::Midlight, cs.surfaceContainerHigh);
  p.setColor(QPalette::Mid, cs.outlineVariant);
  p.setColor(QPalette::Dark, cs.outline);
  p.setColor(QPalette::Shadow, cs.shadow);
  const QColor disabled = withAlpha(cs.onSurface, 0.38);
  // Setting a role without a group, as above, writes it for all groups, so the disabled colours
  // must come last or they would be overwritten.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  return p;
}

// Fills the parts that follow from the colours: the type, the component styles and the palette.
Theme finish(Theme t) {
  // The type comes first because the component styles copy text styles out of it.
  t.textTheme = appTextTheme();
  t.components = componentStyles(t);
  t.palette = paletteOf(t);
  return t;
}

class ThemeHolder;

// The widgets that carry a theme. Every paint asks for its theme, so the look-up is by pointer.
QHash<const QObject*, ThemeHolder*>& holders() {
  static QHash<const QObject*, ThemeHolder*> all;
  return all;
}

// The theme a widget carries, as a child object so that it lives and dies with the widget.
class ThemeHolder : public QObject {
 public:
  // The table keeps one holder per object; a second would replace the first one's entry, so
  // applyTheme looks for an existing holder before making one.
  ThemeHolder(QObject* parent, const Theme& theme) : QObject(parent), theme(theme), owner(parent) {
    holders().insert(owner, this);
  }
  // Without this, a later widget at the same address would find a dead holder. The owner is
  // already being destroyed when its children go, so its pointer serves only as a key and is not
  // dereferenced.
  ~ThemeHolder() override { holders().remove(owner); }
  Theme theme;

 private:
  const QObject* owner;
};

ThemeHolder* holderOf(const QObject* object) { return holders().value(object); }

}  // namespace

Theme buildTheme(const QColor& accent, Brightness brightness) {
  Theme t;
  t.brightness = brightness;
  t.colorScheme = ColorScheme::fromSeed(accent, brightness);
  // Must precede the page background, which is taken from the surface, and the brand, which is
  // built against that background.
  if (brightness == Brightness::dark) darkenSurfaces(t.colorScheme);
  t.pageBackground = pageBackgroundOf(t.colorScheme);
  t.brand = Brand::build(accent, brightness, t.pageBackground);
  return finish(t);
}

Theme Theme::lerp(const Theme& a, const Theme& b, double t) {
  Theme r;
  // Brightness cannot be blended, so it flips halfway while the colours move gradually.
  r.brightness = t < 0.5 ? a.brightness : b.brightness;
  r.colorScheme = ColorScheme::lerp(a.colorScheme, b.colorScheme, t);
  r.pageBackground = lerpColor(a.pageBackground, b.pageBackground, t);
  r.brand = Brand::lerp(a.brand, b.brand, t);
  // Type, component styles and palette are rebuilt from the blended colours rather than
  // interpolated.
  return finish(r);
}

// The result refers to the holder's own theme: a later applyTheme on that widget changes it in
// place, and it ends with the widget. Copy it to keep a snapshot.
const Theme& Theme::of(const QWidget* element) {
  // parentWidget also crosses window borders, so a dialog with a parent finds its parent's theme.
  // A null element goes straight to the fallback.
  for (const QWidget* w = element; w != nullptr; w = w->parentWidget()) {
    if (const ThemeHolder* holder = holderOf(w)) return holder->theme;
  }
  static const Theme fallback = buildTheme(QColor::fromRgba(kDefaultAccent), Brightness::light);
  return fallback;
}

// Returns the widget whose theme Theme::of would find, or the window when no ancestor carries one.
// Unlike Theme::of, it needs a non-null element.
QWidget* themedRoot(QWidget* element) {
  for (QWidget* w = element; w != nullptr; w = w->parentWidget()) {
    if (holderOf(w)) return w;
  }
  return element->window();
}

void applyTheme(QWidget* root, const Theme& theme) {
  loadAppFonts();
  if (ThemeHolder* holder = holderOf(root)) {
    // Overwriting keeps the holder and the references handed out by Theme::of valid.
    holder->theme = theme;
  } else {
    // The root owns the holder as its parent, and the constructor enters it in the table.
    new ThemeHolder(root, theme);
  }
  root->setPalette(theme.palette);
  // bodyMedium sets its own size of 14, so the scale applies to 14 and not to the font from an
  // earlier call; applying a theme again does not make text grow. A scale of 1.2 gives 17 pixels.
  root->setFont(theme.textTheme.bodyMedium.font(root->font(), userTextScale()));
  root->update();
}
