#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "value.h"

namespace engine {

// A typed key-value store kept in one JSON file, rewritten atomically on every change.
//
// Each entry keeps its kind (bool, integer, double, string, bytes, list or map), so a string stored
// under a key that is usually a bool reads back as a string. Integers are written as decimal text so
// that every 64-bit value survives. A missing file starts empty; an unreadable or malformed one also
// starts empty, is copied aside as "<file>.unreadable" and is said so once on the log.
class PreferencesStore {
 public:
  explicit PreferencesStore(QString filePath);

  // The file for one side ("host" or "app") in the application's configuration folder.
  static QString defaultPath(const QString& side);

  std::optional<Value> get(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;
  std::optional<std::string> getString(const std::string& key) const;
  bool contains(const std::string& key) const;
  std::vector<std::string> keys() const;

  // Writes through at once. A null value removes the key. Returns false when the file could not be
  // written; the value is kept in memory either way.
  bool set(const std::string& key, Value value);
  bool remove(const std::string& key);

  const QString& path() const { return filePath; }
  // Why the file could not be read at start, or empty.
  const QString& loadError() const { return loadFailure; }

 private:
  bool save();

  QString filePath;
  QString loadFailure;
  mutable std::mutex lock;
  Map entries;
};

}  // namespace engine
