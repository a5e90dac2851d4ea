/*
 * Tests how a feed's bytes become a list of releases and how the newest of them is chosen, using
 * XML held in memory. parseAppcast() gives either items or an error, compareVersions() orders two
 * version strings, and newestItem() picks from a list by version.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "host/app/appcast.h"

namespace {

// Declares the sparkle prefix for the items placed inside, so cases about a missing prefix or
// another root element must write their own XML.
QByteArray feedOf(const QByteArray& items) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<title>Tavelin</title>)" +
         items + "</channel></rss>";
}

}  // namespace

// Four items go in and three come out, as the third has no version in either form. The feed's
// fourth item is therefore items[2].
TEST(Appcast, ReadsItemsInBothVersionForms) {
  const Appcast feed = parseAppcast(feedOf(R"(
    <item>
      <title>Version 1.2</title>
      <link> https://tavelin.app/download/ </link>
      <sparkle:version>120</sparkle:version>
      <sparkle:shortVersionString>1.2</sparkle:shortVersionString>
      <enclosure url="https://tavelin.app/d/1.2.tar.gz" sparkle:version="999" sparkle:edSignature="c2ln"/>
      <description><![CDATA[<b>notes</b>]]></description>
    </item>
    <item>
      <enclosure url="https://tavelin.app/d/1.1.tar.gz" sparkle:version="110" sparkle:shortVersionString="1.1"/>
    </item>
    <item><title>no version: left out</title></item>
    <item><sparkle:version>100</sparkle:version></item>)"));
  // Both asserts stop the test before it indexes a list that may be too short.
  ASSERT_TRUE(feed.ok()) << feed.error.toStdString();
  ASSERT_EQ(feed.items.size(), 3u);
  const AppcastItem& first = feed.items[0];
  EXPECT_EQ(first.title, "Version 1.2");
  EXPECT_EQ(first.version, "120");  // the item's element wins over the enclosure's attribute
  EXPECT_EQ(first.displayVersion, "1.2");
  EXPECT_EQ(first.link, QUrl("https://tavelin.app/download/"));
  EXPECT_EQ(first.enclosure, QUrl("https://tavelin.app/d/1.2.tar.gz"));
  EXPECT_EQ(first.edSignature, "c2ln");
  EXPECT_EQ(feed.items[1].version, "110");
  EXPECT_EQ(feed.items[1].displayVersion, "1.1");
  EXPECT_EQ(feed.items[2].displayVersion, "100");  // no display version: the version itself
}

TEST(Appcast, RejectsWhatIsNotAFeed) {
  // In the truncated case, chopped(20) takes off the 16 characters of "</channel></rss>" and 4
  // more, so the text ends inside the closing version tag. The trailing garbage case adds a second
  // root element, which XML does not allow.
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"empty", ""},
      {"truncated", feedOf("<item><sparkle:version>2</sparkle:version>").chopped(20)},
      {"undeclared prefix", "<rss><channel><item><sparkle:version>2</sparkle:version></item></channel></rss>"},
      {"not RSS", R"(<feed xmlns="http://www.w3.org/2005/Atom"><entry/></feed>)"},
      {"no channel", "<rss version=\"2.0\"/>"},
      {"trailing garbage", feedOf("") + "<rss/>"},
      {"HTML error page", "<html><body>502 Bad Gateway</body></html>"},
  };
  for (const auto& [name, xml] : cases) {
    const Appcast feed = parseAppcast(xml);
    EXPECT_FALSE(feed.ok()) << name;
    // A rejected feed must carry no items either, so a caller that looks only at the items finds
    // no release in it.
    EXPECT_TRUE(feed.items.empty()) << name;
  }
  EXPECT_TRUE(parseAppcast("<rss").error.contains("line 1")) << "says where";
}

TEST(Appcast, EntityExpansionIsBounded) {
  QByteArray bomb = R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa">)";
  for (char c = 'b'; c <= 'j'; ++c)
    bomb += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" + "\">";
  bomb +=
      "]><rss><channel><item><title>&j;</title><sparkle:version "
      "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">&j;</sparkle:version></item></channel></"
      "rss>";
  // Ten levels of tenfold entities would be 10^10 characters; what is read stays small.
  const Appcast feed = parseAppcast(bomb);
  for (const AppcastItem& item : feed.items) {
    EXPECT_LT(item.title.size(), 100000);
    EXPECT_LT(item.version.size(), 100000);
  }
}

TEST(Appcast, ComparesVersionsLikeSparkle) {
  struct Case {
    const char *a, *b;
    // The exact result, not just its sign: compareVersions() must return -1, 0 or 1.
    int order;
  };
  // Two rows show the rule for numbers: 1.10 beats 1.9 because 10 is more than 9, and 1.5b3 loses
  // to 1.5b12 because 3 is less than 12, though as text both would go the other way.
  for (const Case& c : std::vector<Case>{
           {"1.0", "1.0", 0},
           {"1.10", "1.9", 1},   // numbers by value, not as text
           {"1.0.1", "1.0", 1},  // more numbers: newer
           {"1.5", "1.5b3", 1},  // a letter run marks a pre-release
           {"1.5b3", "1.5b12", -1},
           {"1.5a", "1.5b", -1},
           {"2.0", "1.99.99", 1},
           {"1.0 (5)", "1.0 (4)", 1},                                  // blanks and brackets only separate
           {"010", "9", 1},                                            // leading zeros count for nothing
           {"99999999999999999999999", "99999999999999999999998", 1},  // beyond 64 bits
           {"1..2", "1.2", -1},                                        // a period where a number belongs loses
           {"", "1", -1},
       }) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the two must flip the sign, so each row also covers the opposite order.
    EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(Appcast, NewestItemIsTheHighestVersion) {
  std::vector<AppcastItem> items(4);
  items[0].version = "1.9";
  items[1].version = "1.10";
  items[2].version = "1.10b1";
  items[3].version = "1.10";
  // 1.10 stands at places 1 and 3, and the first of equals wins; 1.10b1 is a pre-release and ranks
  // below both. The result points into the list passed in, so it is good only as long as that list
  // is.
  EXPECT_EQ(newestItem(items), &items[1]);
  EXPECT_EQ(newestItem({}), nullptr);
}
