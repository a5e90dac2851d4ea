/*
 * Runs the preferences store against real files in temporary folders, often writing through one
 * instance and reading through another on the same path. A change is in the file as soon as set()
 * or remove() returns, without waiting for the instance to go away. Trouble shows in loadError()
 * or in the result of set(), and the store stays usable.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "engine/preferences_store.h"

using namespace engine;

TEST(PreferencesStore, KeepsKindsAcrossReopen) {
  QTemporaryDir dir;
  // The folder "sub" does not exist yet, so the first write has to create it.
  const QString path = dir.filePath("sub/prefs.json");
  const std::pair<std::string, Value> entries[] = {
      {"meter.enabled", true},
      {"meter.unitBits", "yes"},  // a string under a key that is usually a bool stays a string
      {"meter.accent", std::int64_t{0xFF3D7BFA}},
      {"big", std::numeric_limits<std::int64_t>::min()},
      {"ratio", 1.0},
      {"name", "Wi\u2011Fi"},
      {"frame", Bytes{0, 1, 2, 255}},
      {"list", List{1, "a", Map{{"k", 2.5}}}},
  };
  {
    PreferencesStore store(path);
    for (const auto& [key, value] : entries) ASSERT_TRUE(store.set(key, value));
  }
  PreferencesStore reopened(path);
  EXPECT_TRUE(reopened.loadError().isEmpty());
  for (const auto& [key, value] : entries) EXPECT_EQ(reopened.get(key), value) << key;
  EXPECT_EQ(reopened.getBool("meter.unitBits"), std::nullopt);
  EXPECT_EQ(reopened.getString("meter.unitBits"), "yes");
  // An integer can be read as a double, but not the reverse: "ratio" holds 1.0 and still gives no
  // int.
  EXPECT_EQ(reopened.getDouble("meter.accent"), double(0xFF3D7BFA));
  EXPECT_EQ(reopened.getInt("ratio"), std::nullopt);

  reopened.remove("name");
  EXPECT_FALSE(PreferencesStore(path).contains("name"));
}

TEST(PreferencesStore, UnreadableFileStartsEmptyAndIsKept) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prefs.json");
  // Three kinds of damage: broken JSON, valid JSON whose root is not an object, and bytes that are
  // not UTF-8.
  for (const QByteArray& garbage : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("\xff\xfe")}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(garbage);
    file.close();

    PreferencesStore store(path);
    EXPECT_FALSE(store.loadError().isEmpty());
    EXPECT_TRUE(store.keys().empty());
    // The old bytes are set aside before a later set() writes over the path. Each round replaces
    // the copy left by the one before.
    QFile kept(path + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_TRUE(store.set("a", 1));
    EXPECT_EQ(PreferencesStore(path).getInt("a"), 1);
  }
}

TEST(PreferencesStore, MalformedEntriesAreSkippedOthersLoad) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prefs.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // An entry is an object with a single kind tag, and integers are written as decimal text. One
  // bad entry costs only itself.
  file.write(
      R"({"good": {"int": "5"}, "badInt": {"int": "five"}, "untagged": 3, "twoTags": {"bool": true, "int": "1"}})");
  file.close();
  PreferencesStore store(path);
  EXPECT_EQ(store.keys(), std::vector<std::string>{"good"});
  EXPECT_EQ(store.getInt("good"), 5);
}

TEST(PreferencesStore, FailedWriteKeepsValueInMemory) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreferencesStore store(dir.filePath("file/prefs.json"));  // its folder is a regular file
  // The result tells of the failed write, while the new value still holds for this instance.
  EXPECT_FALSE(store.set("k", true));
  EXPECT_EQ(store.getBool("k"), true);
}
