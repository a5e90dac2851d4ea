#pragma once

#include <QString>
#include <QUrl>

#include "app/core/app_config.h"

// The product's website: the full address for share texts and links, the host name for printed cards.
inline const QString kProductWebsite = QString::fromLatin1(AppConfig::productWebsite);
inline const QString kProductHost = QUrl(kProductWebsite).host();
