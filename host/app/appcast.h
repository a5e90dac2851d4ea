#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QUrl>

// One release in an appcast: an RSS feed whose items carry Sparkle's version elements.
struct AppcastItem {
  QString title;
  QString version;         // sparkle:version, compared with the running program's version
  QString displayVersion;  // sparkle:shortVersionString, else `version`
  QUrl link;               // the release's download page
  QUrl enclosure;          // the release's archive
  QString edSignature;     // the archive's EdDSA signature, as published
};

struct Appcast {
  std::vector<AppcastItem> items;  // the items that name a version, in feed order
  QString error;                   // why the feed was rejected; empty when it was read

  bool ok() const { return error.isEmpty(); }
};

inline constexpr const char* sparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// Reads an appcast. A feed that is not well-formed XML, or not RSS with a channel, is rejected with
// the reason and where it was found; an item without a version is left out.
Appcast parseAppcast(const QByteArray& xml);

// Compares two version texts the way Sparkle's standard comparator does: numbers by value,
// "1.5" newer than "1.5b3", "1.5.1" newer than "1.5". Negative, zero or positive as a is older than,
// the same as or newer than b.
int compareVersions(const QString& a, const QString& b);

// The item with the highest version; the first of equals; nullptr for none.
const AppcastItem* newestItem(const std::vector<AppcastItem>& items);
