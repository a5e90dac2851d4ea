#pragma once

#include <QTemporaryDir>

// A throwaway home for the demo: HOME and the XDG folders point into a fresh temporary folder, so
// that the App's preferences, databases and log never touch the real user's files. Make it before
// the application object, which reads those variables once; the folder is removed with it.
class DemoHome {
 public:
  DemoHome();

  bool isValid() const { return folder.isValid(); }
  QString path() const { return folder.path(); }
  QString errorString() const { return folder.errorString(); }

 private:
  QTemporaryDir folder;
};
