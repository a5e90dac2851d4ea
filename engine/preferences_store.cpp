/*
 * Keeps typed preferences in memory and mirrors them in one JSON file. The constructor loads the
 * file, reads are answered from memory, and each change rewrites the whole file before it returns.
 * `toJson` and `fromJson` must stay a matching pair, since a kind that only one of them knows
 * would not survive a restart. The typed getters and `remove` take no lock themselves but go
 * through `get` and `set`, which do.
 */
#include "preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace engine {

namespace {

// Every entry is {"<kind>": payload}, so the kind survives JSON's single number type.
QJsonValue toJson(const Value& value) {
  // Integers are written as text to keep all their digits: read as a double, 9007199254740993
  // would become 9007199254740992. So 5 is stored as {"int": "5"}, and a list holding it as
  // {"list": [{"int": "5"}]}.
  QJsonObject tagged;
  if (const auto* b = value.asBool())
    tagged["bool"] = *b;
  else if (const auto* i = value.asInt())
    tagged["int"] = QString::number(*i);
  else if (const auto* d = value.asDouble())
    tagged["double"] = *d;
  else if (const auto* s = value.asString())
    tagged["string"] = QString::fromStdString(*s);
  else if (const auto* bytes = value.asBytes())
    tagged["bytes"] = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())).toBase64());
  else if (const auto* list = value.asList()) {
    QJsonArray items;
    for (const auto& item : *list) items.append(toJson(item));
    tagged["list"] = items;
  } else if (const auto* map = value.asMap()) {
    QJsonObject fields;
    for (const auto& [key, item] : *map) fields[QString::fromStdString(key)] = toJson(item);
    tagged["map"] = fields;
  } else {
    tagged["null"] = QJsonValue();
  }
  return tagged;
}

std::optional<Value> fromJson(const QJsonValue& json) {
  // Exactly one field is required, which also makes the `begin()` calls below valid. A bare 5 or
  // an object with two fields is refused.
  if (!json.isObject() || json.toObject().size() != 1) return std::nullopt;
  const QJsonObject tagged = json.toObject();
  const QString kind = tagged.begin().key();
  const QJsonValue payload = tagged.begin().value();
  if (kind == "null") return Value();
  if (kind == "bool" && payload.isBool()) return Value(payload.toBool());
  if (kind == "double" && payload.isDouble()) return Value(payload.toDouble());
  if (kind == "string" && payload.isString()) return Value(payload.toString());
  if (kind == "int" && payload.isString()) {
    bool ok = false;
    // `ok` turns false for text that is not a number or does not fit in 64 bits, and the entry is
    // then refused rather than read as 0.
    qlonglong i = payload.toString().toLongLong(&ok);
    return ok ? std::optional<Value>(Value(static_cast<std::int64_t>(i))) : std::nullopt;
  }
  if (kind == "bytes" && payload.isString()) {
    // Without the abort option, Qt skips invalid characters and would return altered bytes as if
    // they were good.
    auto decoded =
        QByteArray::fromBase64Encoding(payload.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return Value(Bytes(decoded.decoded.begin(), decoded.decoded.end()));
  }
  if (kind == "list" && payload.isArray()) {
    List items;
    for (const auto& item : payload.toArray()) {
      auto value = fromJson(item);
      // One unreadable item refuses the whole list, so a caller never gets a list with items
      // silently missing; maps below follow the same rule.
      if (!value) return std::nullopt;
      items.push_back(std::move(*value));
    }
    return Value(std::move(items));
  }
  if (kind == "map" && payload.isObject()) {
    Map fields;
    const QJsonObject object = payload.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      auto value = fromJson(it.value());
      if (!value) return std::nullopt;
      fields.set(it.key().toStdString(), std::move(*value));
    }
    return Value(std::move(fields));
  }
  return std::nullopt;
}

}  // namespace

PreferencesStore::PreferencesStore(QString path) : filePath(std::move(path)) {
  QFile file(filePath);
  // A missing file is the normal first start: the store begins empty, with no warning and no copy.
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) {
    loadFailure = file.errorString();
  } else {
    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
      // Valid JSON such as [1] leaves no parse error to quote, so it gets a text of its own.
      // `loadFailure` must not stay empty here, because that is what marks success below.
      loadFailure = parseError.error != QJsonParseError::NoError ? parseError.errorString() : "not a JSON object";
    } else {
      const QJsonObject object = document.object();
      for (auto it = object.begin(); it != object.end(); ++it) {
        // An entry of an unknown shape is skipped; the others still load.
        if (auto value = fromJson(it.value())) entries.set(it.key().toStdString(), std::move(*value));
      }
    }
  }
  if (loadFailure.isEmpty()) return;
  // Keep the unreadable file beside the new one, so that the next write loses nothing for good.
  const QString kept = filePath + ".unreadable";
  // `QFile::copy` does not overwrite, so an earlier copy has to go first; just the latest one is
  // kept.
  QFile::remove(kept);
  QFile::copy(filePath, kept);
  qWarning("Preferences %s could not be read (%s); a copy is kept as %s", qPrintable(filePath), qPrintable(loadFailure),
           qPrintable(kept));
}

QString PreferencesStore::defaultPath(const QString& side) {
  QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
  return folder.filePath(side + "-preferences.json");
}

std::optional<Value> PreferencesStore::get(const std::string& key) const {
  std::lock_guard guard(lock);
  const Value* found = entries.find(key);
  // The value is copied out while the lock is held, so the result stays valid whatever other
  // threads set later.
  return found ? std::optional<Value>(*found) : std::nullopt;
}

std::optional<bool> PreferencesStore::getBool(const std::string& key) const {
  auto value = get(key);
  // A value of another kind reads as absent, just like a missing key; nothing is converted.
  return value && value->isBool() ? std::optional<bool>(*value->asBool()) : std::nullopt;
}

std::optional<std::int64_t> PreferencesStore::getInt(const std::string& key) const {
  auto value = get(key);
  return value && value->isInt() ? std::optional<std::int64_t>(*value->asInt()) : std::nullopt;
}

std::optional<double> PreferencesStore::getDouble(const std::string& key) const {
  auto value = get(key);
  // The 0 is only the fallback that `numberOr` asks for; `isNumber` has already been checked.
  return value && value->isNumber() ? std::optional<double>(value->numberOr(0)) : std::nullopt;
}

std::optional<std::string> PreferencesStore::getString(const std::string& key) const {
  auto value = get(key);
  return value && value->isString() ? std::optional<std::string>(*value->asString()) : std::nullopt;
}

bool PreferencesStore::contains(const std::string& key) const {
  std::lock_guard guard(lock);
  return entries.contains(key);
}

std::vector<std::string> PreferencesStore::keys() const {
  std::lock_guard guard(lock);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.first);
  return names;
}

bool PreferencesStore::set(const std::string& key, Value value) {
  // Held until the file is written, so that `save` sees settled entries and files are written in
  // the order of the changes. If saving fails, the new value still stays in memory and the caller
  // gets false.
  std::lock_guard guard(lock);
  if (value.isNull())
    entries.erase(key);
  else
    entries.set(key, std::move(value));
  return save();
}

// Setting null erases the key, and the file is rewritten even if the key was not there.
bool PreferencesStore::remove(const std::string& key) { return set(key, Value()); }

bool PreferencesStore::save() {
  QJsonObject object;
  for (const auto& [key, value] : entries) object[QString::fromStdString(key)] = toJson(value);
  // The folder may not exist yet on a first start. A failure here is not checked, as opening the
  // file then fails and is reported.
  QDir().mkpath(QFileInfo(filePath).absolutePath());
  QSaveFile file(filePath);
  // `QSaveFile` writes to a temporary file and replaces the real one at `commit`, so a failure at
  // any of these steps leaves the former preferences in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
    qWarning("Preferences %s could not be written: %s", qPrintable(filePath), qPrintable(file.errorString()));
    return false;
  }
  return true;
}

}  // namespace engine
