#pragma once

#include <functional>

#include <QTest>

// Runs the event loop until `done` holds or `ms` milliseconds pass; returns whether it held.
inline bool runUntil(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }

// Runs the event loop for `ms` milliseconds, so that anything already posted is delivered.
inline void drainEvents(int ms = 50) { QTest::qWait(ms); }
