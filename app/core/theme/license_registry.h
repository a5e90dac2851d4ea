#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

// One licence of the App's components: the packages it covers and its text.
struct LicenseEntry {
  QStringList packages;
  QString text;
};

// The App's licence registry. Sources are added at start and read only when the licences page asks,
// so that no licence text is loaded before it is shown.
class LicenseRegistry {
 public:
  using Source = std::function<QList<LicenseEntry>()>;

  static void addLicense(Source source);
  // Every entry of every source, in the order the sources were added.
  static QList<LicenseEntry> licenses();
  // Forgets every source (for tests).
  static void reset();
};
