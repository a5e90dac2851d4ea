#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "app/features/support/bug_report.h"

class QAbstractButton;
class QTextEdit;
class QStackedLayout;

// "App logs": what a bug report would hold, as selectable monospaced text, with a back button and a
// copy button. The report is collected after the page's first frame; until then a spinner shows and
// the copy button is disabled. Pushed over the App as a PushedPage.
class LogViewerPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kLineHeight = 1.4;

  explicit LogViewerPage(QWidget* parent = nullptr);

  const std::optional<BugReport>& report() const { return collected; }
  QAbstractButton* copyButton() const { return copy; }
  QAbstractButton* backButton() const { return back; }
  QTextEdit* textView() const { return text; }

  void copyLogs();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<> _collect();

  QAbstractButton* back;
  QAbstractButton* copy;
  QTextEdit* text;
  QStackedLayout* body;
  std::optional<BugReport> collected;
  bool started = false;
};
