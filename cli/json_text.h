#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

// JSON text written by hand, so that 64-bit counts keep every digit (QJsonValue holds numbers as
// doubles, which round above 2^53). Each function returns one JSON value as text.
namespace json {

QString string(const QString& text);
QString integer(std::int64_t value);
// With `decimals` digits after the point; null for a value that is not finite.
QString real(double value, int decimals);
inline QString null() { return QStringLiteral("null"); }
inline QString optionalString(const std::optional<QString>& text) { return text ? string(*text) : null(); }

// An object whose members keep the order they were added in.
class Object {
 public:
  Object& add(const QString& key, QString value) {
    members.emplace_back(key, std::move(value));
    return *this;
  }
  QString text() const;

 private:
  std::vector<std::pair<QString, QString>> members;
};

// An array of values, one per line, so that long lists stay readable and easy to split.
QString array(const QStringList& values);

}  // namespace json
