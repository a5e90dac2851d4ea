/*
 * Turns a speed-test result into JSON or plain text, for stored results and for a test that has
 * just finished. Both JSON forms take their measurements from addMeasurements, which keeps the
 * keys and their order the same in the two. The text forms share msText and mbpsText, so their
 * numbers are formatted as in the CSV export.
 */
#include "cli/result_text.h"

#include "app/core/csv_export.h"
#include "app/core/format.h"

namespace {

// Times and rates use the same decimals as the CSV columns.
QString msJson(double value) { return json::real(value, 3); }
QString mbpsJson(double value) { return json::real(value, 2); }
// An absent value keeps its key and becomes null, so readers find the same keys in every object.
QString optionalMsJson(const std::optional<double>& value) { return value ? msJson(*value) : json::null(); }

QString msText(double value) { return csv::ms(value) + " ms"; }
QString mbpsText(double value) { return csv::mbps(value) + " Mbit/s"; }

// The measurements every form shows, in the order they are shown.
json::Object& addMeasurements(json::Object& object, const SpeedTestResult& r) {
  // add() hands back the object, so a caller can chain its own keys after these.
  return object.add("ping", msJson(r.ping))
      .add("jitter", msJson(r.jitter))
      .add("download", mbpsJson(r.download))
      .add("upload", mbpsJson(r.upload))
      .add("loadedPingDown", optionalMsJson(r.loadedPingDown))
      .add("loadedPingUp", optionalMsJson(r.loadedPingUp));
}

QString loadedText(const SpeedTestResult& r) {
  // Only when both directions are missing is the whole row "not measured"; with one missing, that
  // one shows as "--" beside the other's figure.
  if (!r.loadedPingDown && !r.loadedPingUp) return QStringLiteral("not measured");
  const auto part = [](const std::optional<double>& v) { return v ? msText(*v) : QStringLiteral("--"); };
  return part(r.loadedPingDown) + " downloading, " + part(r.loadedPingUp) + " uploading";
}

}  // namespace

QString resultJson(const SpeedTestResult& r) {
  json::Object object;
  object.add("id", r.id ? json::integer(*r.id) : json::null()).add("time", json::string(csv::isoTime(r.time)));
  return addMeasurements(object, r)
      .add("server", json::optionalString(r.server))
      .add("ip", json::optionalString(r.ip))
      .add("network", json::string(r.net))
      .add("dataUsed", json::integer(r.dataUsed))
      .text();
}

// The server comes last because it is the one field that can be left out; without it the line ends
// at the network and no gap remains.
QString resultLine(const SpeedTestResult& r) {
  return r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + "  down " + mbpsText(r.download) + "  up " +
         mbpsText(r.upload) + "  ping " + msText(r.ping) + "  jitter " + msText(r.jitter) + "  " + networkLabel(r.net) +
         (r.server ? "  " + *r.server : QString());
}

QString testJson(const SpeedTestResult& r, const ServedBy& site) {
  json::Object object;
  // Unlike resultJson, this form has no id, and the site's colo and city stand in for the stored
  // server.
  object.add("time", json::string(csv::isoTime(r.time)));
  return addMeasurements(object, r)
      .add("colo", json::optionalString(site.colo))
      .add("city", json::optionalString(site.city))
      .add("ip", json::optionalString(r.ip))
      .add("network", json::string(r.net))
      .add("dataUsed", json::integer(r.dataUsed))
      .text();
}

QString testText(const SpeedTestResult& r, const ServedBy& site) {
  // The longest label, "Loaded ping", has 11 characters, so padding to 14 leaves at least three
  // spaces before the value.
  const auto row = [](const QString& label, const QString& value) { return label.leftJustified(14) + value + u'\n'; };
  // The city is preferred, then the colo, then "unknown". With both, as in city "Paris" and colo
  // "CDG", the row reads "Paris (CDG)".
  QString server = site.city.value_or(site.colo.value_or(QStringLiteral("unknown")));
  if (site.city && site.colo) server += " (" + *site.colo + ")";
  return row("Ping", msText(r.ping) + " (jitter " + msText(r.jitter) + ")") + row("Download", mbpsText(r.download)) +
         row("Upload", mbpsText(r.upload)) + row("Loaded ping", loadedText(r)) + row("Server", server) +
         row("IP address", r.ip.value_or(QStringLiteral("unknown"))) + row("Network", networkLabel(r.net)) +
         row("Data used", formatBytes(double(r.dataUsed)));
}
