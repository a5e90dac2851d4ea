#pragma once

#include <optional>

#include <QString>

#include "app/data/speed_test_result.h"
#include "cli/json_text.h"

// What the engine learnt about the serving site, beside the stored result.
struct ServedBy {
  std::optional<QString> colo;
  std::optional<QString> city;
};

// A stored result as one JSON object, its keys the CSV columns.
QString resultJson(const SpeedTestResult& result);
// A stored result as one line of the text history.
QString resultLine(const SpeedTestResult& result);

// A finished test as the speedtest command's JSON object.
QString testJson(const SpeedTestResult& result, const ServedBy& site);
// A finished test as a few labelled lines.
QString testText(const SpeedTestResult& result, const ServedBy& site);
