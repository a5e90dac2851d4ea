#pragma once

#include <QString>

// The product's website: the full address for share texts and links, the host name for printed cards.
inline const QString kProductWebsite = QStringLiteral("https://tavelin.app");
inline const QString kProductHost = QStringLiteral("tavelin.app");
