#pragma once

#include <memory>

#include <qcoro/qcorotask.h>
#include <QString>

#include "app/core/error_hooks.h"
#include "engine/preferences_store.h"

// Who the reports belong to; the values are the deployment's.
struct CrashReportingOptions {
  QString apiKey;
  QString appId;
  QString senderId;
  QString projectId;
  QString storageBucket;
  QString bundleId;
};

// The crash-reporting service as the App uses it. The asynchronous operations throw on failure.
class CrashReportingClient {
 public:
  virtual ~CrashReportingClient() = default;

  // The service's name, as the log names it.
  virtual QString serviceName() const = 0;
  virtual QCoro::Task<> initialize(const CrashReportingOptions& options) = 0;
  virtual QCoro::Task<> setCollectionEnabled(bool enabled) = 0;
  virtual QCoro::Task<> deleteUnsentReports() = 0;
  virtual void recordError(const QString& error, const QString& stack, const QString& reason, bool fatal) = 0;
  virtual void recordToolkitError(const ToolkitError& error) = 0;

  // This platform's client, keeping its reports in `folder`.
  static std::unique_ptr<CrashReportingClient> platform(const QString& folder = defaultFolder());
  static QString defaultFolder();
};

// Forwards toolkit errors and uncaught errors to the crash-reporting service while the user allows it
// (the preference "crashReports", on unless turned off). Main thread only.
class CrashReporting {
 public:
  static inline const std::string consentKey = "crashReports";

  // Sets up the service, applies the stored consent and, when all of that worked, wraps the log's
  // error hooks so that errors are logged first and reported second. Never fails outward: a failure
  // is logged and the session goes on without reporting.
  static QCoro::Task<> init(engine::PreferencesStore& preferences,
                            std::unique_ptr<CrashReportingClient> client = CrashReportingClient::platform());
  // Applies a new consent; turning it off also deletes the reports not sent yet. Does nothing
  // before a successful `init`.
  static QCoro::Task<> setEnabled(bool enabled);

  static bool ready();
  static bool enabled();

  // Forgets the client and both flags, leaving the hooks as they are.
  static void resetForTests();

 private:
  static void _installReportingHooks();
};
