/*
 * Holds one process-wide list of callbacks and runs them afresh on each request, caching nothing.
 */
#include "app/core/theme/license_registry.h"

#include <vector>

namespace {

std::vector<LicenseRegistry::Source>& sources() {
  // Built on first use, so sources may register during static initialisation.
  static std::vector<LicenseRegistry::Source> all;
  return all;
}

}  // namespace

void LicenseRegistry::addLicense(Source source) { sources().push_back(std::move(source)); }

QList<LicenseEntry> LicenseRegistry::licenses() {
  QList<LicenseEntry> entries;
  for (const Source& source : sources()) entries += source();
  return entries;
}

void LicenseRegistry::reset() { sources().clear(); }
