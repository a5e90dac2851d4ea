/*
 * Turns a data-centre code into a city name by searching a fixed table. The table's keys are
 * upper-case, three-letter codes and its labels are UTF-8 text. Its size is written out as 98, so
 * an added entry needs that number raised, or the code no longer compiles.
 */
#include "app/core/colos.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The service names its data centres by the IATA code of the nearest airport.
constexpr std::array<std::pair<const char*, const char*>, 98> colos{{
    {"BOM", "Mumbai"},         {"DEL", "New Delhi"},    {"MAA", "Chennai"},
    {"BLR", "Bengaluru"},      {"HYD", "Hyderabad"},    {"CCU", "Kolkata"},
    {"NAG", "Nagpur"},         {"AMD", "Ahmedabad"},    {"COK", "Kochi"},
    {"PAT", "Patna"},          {"IXC", "Chandigarh"},   {"BBI", "Bhubaneswar"},
    {"PNQ", "Pune"},           {"JAI", "Jaipur"},       {"LKO", "Lucknow"},
    {"GAU", "Guwahati"},       {"KHI", "Karachi"},      {"LHE", "Lahore"},
    {"ISB", "Islamabad"},      {"DAC", "Dhaka"},        {"CMB", "Colombo"},
    {"KTM", "Kathmandu"},      {"SIN", "Singapore"},    {"HKG", "Hong Kong"},
    {"NRT", "Tokyo"},          {"KIX", "Osaka"},        {"ICN", "Seoul"},
    {"TPE", "Taipei"},         {"BKK", "Bangkok"},      {"KUL", "Kuala Lumpur"},
    {"CGK", "Jakarta"},        {"MNL", "Manila"},       {"SGN", "Ho Chi Minh City"},
    {"HAN", "Hanoi"},          {"SYD", "Sydney"},       {"MEL", "Melbourne"},
    {"BNE", "Brisbane"},       {"PER", "Perth"},        {"AKL", "Auckland"},
    {"DXB", "Dubai"},          {"DOH", "Doha"},         {"RUH", "Riyadh"},
    {"BAH", "Bahrain"},        {"MCT", "Muscat"},       {"TLV", "Tel Aviv"},
    {"CAI", "Cairo"},          {"JNB", "Johannesburg"}, {"CPT", "Cape Town"},
    {"LOS", "Lagos"},          {"NBO", "Nairobi"},      {"LHR", "London"},
    {"MAN", "Manchester"},     {"DUB", "Dublin"},       {"AMS", "Amsterdam"},
    {"FRA", "Frankfurt"},      {"CDG", "Paris"},        {"MAD", "Madrid"},
    {"BCN", "Barcelona"},      {"LIS", "Lisbon"},       {"MXP", "Milan"},
    {"FCO", "Rome"},           {"ZRH", "Zurich"},       {"VIE", "Vienna"},
    {"BRU", "Brussels"},       {"CPH", "Copenhagen"},   {"ARN", "Stockholm"},
    {"OSL", "Oslo"},           {"HEL", "Helsinki"},     {"WAW", "Warsaw"},
    {"PRG", "Prague"},         {"BUD", "Budapest"},     {"OTP", "Bucharest"},
    {"ATH", "Athens"},         {"IST", "Istanbul"},     {"IAD", "Ashburn"},
    {"EWR", "Newark"},         {"JFK", "New York"},     {"BOS", "Boston"},
    {"ORD", "Chicago"},        {"DFW", "Dallas"},       {"IAH", "Houston"},
    {"ATL", "Atlanta"},        {"MIA", "Miami"},        {"DEN", "Denver"},
    {"LAX", "Los Angeles"},    {"SJC", "San Jose"},     {"SEA", "Seattle"},
    {"PHX", "Phoenix"},        {"YYZ", "Toronto"},      {"YUL", "Montréal"},
    {"YVR", "Vancouver"},      {"MEX", "Mexico City"},  {"GRU", "São Paulo"},
    {"GIG", "Rio de Janeiro"}, {"EZE", "Buenos Aires"}, {"SCL", "Santiago"},
    {"BOG", "Bogotá"},         {"LIM", "Lima"},
}};

}  // namespace

QString serverLabel(const QString& code) {
  // The keys are upper-case, so the input is raised to match: "fra" becomes "FRA" and finds
  // "Frankfurt". Spaces are not trimmed, so " fra" finds nothing.
  const QByteArray key = code.toUpper().toUtf8();
  // Comparing a QByteArray with a C string compares their contents, and the whole code must match:
  // "FRA1" is not taken for "FRA".
  const auto hit = std::find_if(colos.begin(), colos.end(), [&](const auto& entry) { return key == entry.first; });
  // A miss returns the caller's own text, not the upper-case key, so "Frankfurt" stays "Frankfurt"
  // and an empty code stays empty. No label is as short as a code, so labelling a result again
  // leaves it unchanged. fromUtf8 keeps the accents in names such as "Montréal".
  return hit == colos.end() ? code : QString::fromUtf8(hit->second);
}
