/*
 * Registers the bundled font files with Qt and offers their licence texts to the licence registry,
 * with both jobs driven by the same family list and folder rule.
 */
#include "app/core/theme/fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

#include "app/core/theme/license_registry.h"
#include "app/core/theme/text_style.h"

namespace {

const QStringList kFamilies = {kTextFamily, kDisplayFamily};

QString familyFolder(const QString& family) { return ":/assets/fonts/" + family.toLower(); }

// A file that cannot be opened gives an empty text, so its family still gets a licence entry.
QString readText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QStringList loadAppFonts() {
  static const QStringList loaded = [] {
    QStringList families;
    for (const QString& family : kFamilies) {
      const QDir folder(familyFolder(family));
      for (const QString& file : folder.entryList({"*.ttf"}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        // A family counts as loaded only under its exact name, and once however many files it has.
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family) && !families.contains(family)) {
          families << family;
        }
      }
    }
    return families;
  }();
  return loaded;
}

QString fontLicensePath(const QString& family) { return familyFolder(family) + "/OFL.txt"; }

void registerFontLicenses() {
  // The texts are read when the callback runs, not at registration.
  LicenseRegistry::addLicense([] {
    QList<LicenseEntry> entries;
    for (const QString& family : kFamilies) entries.append({{family}, readText(fontLicensePath(family))});
    return entries;
  });
}
