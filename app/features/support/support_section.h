#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

class ListRow;

// "Help & feedback": report a bug (a drafted mail and the full log on the clipboard), request a
// feature, and view the App's logs.
class SupportSection : public QWidget {
  Q_OBJECT

 public:
  explicit SupportSection(QWidget* parent = nullptr);

  // Asks how to report, then copies the full log and, for a mail, opens the draft.
  QCoro::Task<> reportBug();

 private:
  ListRow* bugRow;
};

// "Support Tavelin": share the App with friends, and the donation page on the website.
class ShareDonateSection : public QWidget {
  Q_OBJECT

 public:
  static inline const QString shareText = QStringLiteral(
      "I use Tavelin to see my internet speed live in the panel and run quick speed tests. Free, no ads. "
      "Get it here: ");

  explicit ShareDonateSection(QWidget* parent = nullptr);
};
