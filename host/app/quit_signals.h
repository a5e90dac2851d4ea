#pragma once

class QCoreApplication;

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the application's event loop, so that a
// session log-out or a service manager's stop goes through the same shutdown as the Quit command.
void quitOnSignals(QCoreApplication& app);
