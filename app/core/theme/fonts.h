#pragma once

#include <QString>
#include <QStringList>

// The App's two font families, "Manrope" and "Outfit", ship inside the App as resources under
// ":/assets/fonts/<family in lower case>/" with their OFL.txt.

// Registers every shipped font file with Qt's font database, once; later calls return the first
// result. Returns the families that loaded; a family that failed leaves Qt to fall back to a system
// font, so nothing else fails. applyTheme calls it, so themed widgets never miss the fonts.
QStringList loadAppFonts();

// The path of a family's licence text among the App's resources.
QString fontLicensePath(const QString& family);

// Adds one licence source to the registry: an entry for "Manrope", then one for "Outfit", each naming
// the family as its package and holding the text of its OFL.txt.
void registerFontLicenses();
