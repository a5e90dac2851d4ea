/*
 * Turns feed XML into a list of releases and orders them by version. Parsing descends from rss
 * through channel to item on one shared stream, so each reader must consume its element up to the
 * end tag before its caller goes on. An XML error anywhere, even after the last item, empties the
 * list. The comparison splits both versions into parts and lets the first differing pair decide,
 * and newestItem relies on its sign.
 */
#include "host/app/appcast.h"

#include <QXmlStreamReader>

namespace {

bool isSparkle(const QXmlStreamReader& reader, QStringView name) {
  return reader.namespaceUri() == QLatin1String(sparkleNamespace) && reader.name() == name;
}

bool isPlain(const QXmlStreamReader& reader, QStringView name) {
  return reader.namespaceUri().isEmpty() && reader.name() == name;
}

// Stops at the element's own end tag and leaves out text inside child elements, so the caller's
// loop goes on with the next sibling.
QString text(QXmlStreamReader& reader) { return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed(); }

// Fills a version only while it is empty, and a version element that comes after the enclosure
// overwrites it in readItem, so the order within the item does not matter.
void readEnclosure(QXmlStreamReader& reader, AppcastItem& item) {
  const QXmlStreamAttributes attributes = reader.attributes();
  const QString ns = QLatin1String(sparkleNamespace);
  item.enclosure = QUrl(attributes.value("url").trimmed().toString());
  item.edSignature = attributes.value(ns, "edSignature").toString();
  // Older feeds put the versions on the enclosure; the item's own elements take precedence.
  if (item.version.isEmpty()) item.version = attributes.value(ns, "version").trimmed().toString();
  if (item.displayVersion.isEmpty())
    item.displayVersion = attributes.value(ns, "shortVersionString").trimmed().toString();
  // Moves past the enclosure's end tag. Without this, the next readNextStartElement in readItem
  // would meet that tag, return false and end the item early.
  reader.skipCurrentElement();
}

void readItem(QXmlStreamReader& reader, std::vector<AppcastItem>& items) {
  AppcastItem item;
  while (reader.readNextStartElement()) {
    if (isSparkle(reader, u"version"))
      item.version = text(reader);
    else if (isSparkle(reader, u"shortVersionString"))
      item.displayVersion = text(reader);
    else if (isPlain(reader, u"title"))
      item.title = text(reader);
    else if (isPlain(reader, u"link"))
      item.link = QUrl(text(reader));
    else if (isPlain(reader, u"enclosure"))
      readEnclosure(reader, item);
    else
      reader.skipCurrentElement();
  }
  if (item.version.isEmpty()) return;
  // Done after the loop because the enclosure may supply either version as late as the item's last
  // element.
  if (item.displayVersion.isEmpty()) item.displayVersion = item.version;
  items.push_back(std::move(item));
}

void readChannel(QXmlStreamReader& reader, std::vector<AppcastItem>& items) {
  while (reader.readNextStartElement()) {
    if (isPlain(reader, u"item"))
      readItem(reader, items);
    else
      reader.skipCurrentElement();
  }
}

}  // namespace

Appcast parseAppcast(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  Appcast feed;
  bool rss = false, channel = false;
  if (reader.readNextStartElement() && isPlain(reader, u"rss")) {
    rss = true;
    while (reader.readNextStartElement()) {
      if (isPlain(reader, u"channel")) {
        channel = true;
        readChannel(reader, feed.items);
      } else {
        reader.skipCurrentElement();
      }
    }
  }
  while (!reader.hasError() && !reader.atEnd()) reader.readNext();
  // readNextStartElement returns false on an error just as at an end tag, so the loops above end
  // quietly and a parse error is noticed only here.
  if (reader.hasError()) {
    feed.error = QString("The update feed is not valid XML (line %1, column %2: %3).")
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber())
                     .arg(reader.errorString());
  } else if (!rss || !channel) {
    feed.error = "The update feed is not an RSS feed with a channel.";
  }
  if (!feed.ok()) feed.items.clear();
  return feed;
}

namespace {

enum class Kind { number, period, separator, string };

Kind kindOf(QChar c) {
  // Tested before the punctuation check, which would also match a period and turn it into a mere
  // separator.
  if (c == '.') return Kind::period;
  if (c.isDigit()) return Kind::number;
  if (c.isSpace() || c.isPunct()) return Kind::separator;
  return Kind::string;
}

// Runs of digits, runs of other characters, and single periods; blanks and punctuation only
// separate.
std::vector<QString> parts(const QString& version) {
  std::vector<QString> out;
  QString run;
  Kind runKind = Kind::separator;
  for (QChar c : version) {
    const Kind kind = kindOf(c);
    // A period ends a run even after another period, so each one stands alone. "1.5b3" gives 1, .,
    // 5, b, 3, while "1-2" gives just 1 and 2.
    if (kind != runKind || kind == Kind::period) {
      if (runKind != Kind::separator && !run.isEmpty()) out.push_back(run);
      run.clear();
    }
    run += c;
    runKind = kind;
  }
  // No further character follows to push the last run out.
  if (runKind != Kind::separator && !run.isEmpty()) out.push_back(run);
  return out;
}

// Digit runs of any length, without overflow: fewer significant digits is smaller.
int compareNumbers(QStringView a, QStringView b) {
  while (a.size() > 1 && a.front() == '0') a = a.mid(1);
  while (b.size() > 1 && b.front() == '0') b = b.mid(1);
  // With leading zeros gone, the longer run is the larger number: "10" beats "9", though it sorts
  // before it as text. Runs of equal length compare correctly as text.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int compareVersions(const QString& a, const QString& b) {
  const std::vector<QString> pa = parts(a), pb = parts(b);
  const std::size_t shared = std::min(pa.size(), pb.size());
  for (std::size_t i = 0; i < shared; ++i) {
    const Kind ka = kindOf(pa[i].front()), kb = kindOf(pb[i].front());
    // Two periods are equal and need no comparison. For "1.5b3" against "1.5.1", the first three
    // parts match, then b meets a period and makes the first version older.
    if (ka == kb) {
      if (ka == Kind::number) {
        if (int c = compareNumbers(pa[i], pb[i])) return sign(c);
      } else if (ka == Kind::string) {
        if (int c = pa[i].compare(pb[i])) return sign(c);
      }
    } else if (ka == Kind::string || kb == Kind::string) {
      // A letter suffix marks a pre-release: anything else at that place is newer.
      return ka == Kind::string ? -1 : 1;
    } else {
      // A number against a period: the number is newer.
      return ka == Kind::number ? 1 : -1;
    }
  }
  if (pa.size() == pb.size()) return 0;
  // One has more parts: more numbers make it newer ("1.5.1" > "1.5"), a letter run makes it a
  // pre-release of the shorter one ("1.5b3" < "1.5").
  const bool aLonger = pa.size() > pb.size();
  // The sizes differ, so the longer list has a part at this index. If one version has no parts at
  // all, this is the other's first part.
  const QString& extra = aLonger ? pa[shared] : pb[shared];
  const bool longerIsNewer = kindOf(extra.front()) != Kind::string;
  // For a = "1.5" and b = "1.5b3", aLonger is false and the extra part b makes longerIsNewer
  // false; they agree, so a is newer.
  return (aLonger == longerIsNewer) ? 1 : -1;
}

// The result points into `items` and is valid only while that vector lives unchanged.
const AppcastItem* newestItem(const std::vector<AppcastItem>& items) {
  const AppcastItem* newest = nullptr;
  for (const AppcastItem& item : items)
    if (!newest || compareVersions(item.version, newest->version) > 0) newest = &item;
  return newest;
}
