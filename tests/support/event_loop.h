#pragma once

#include <functional>

#include <QTest>

// Runs the event loop until `done` holds or `ms` milliseconds pass; returns whether it held. The default
// is generous because it is spent only by a test that is failing anyway, and a sanitizer build that
// shares the machine with other tests can take seconds to lay out and paint a screen.
inline bool runUntil(const std::function<bool()>& done, int ms = 30000) { return QTest::qWaitFor(done, ms); }

// Runs the event loop for `ms` milliseconds, so that anything already posted is delivered.
inline void drainEvents(int ms = 50) { QTest::qWait(ms); }
