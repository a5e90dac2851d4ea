#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/core/test_unit.h"
#include "app/features/usage/usage_query.h"

class ActionButton;
class CardPreview;
struct SpeedTestResult;

// A dialog over the App that shows a picture card and hands it, as a 1080 × 1350 PNG, to the host's
// share picker: the title, the card's preview, and "Close" and "Share". It runs one action at a time;
// a share that the host shows closes the dialog, a failed one keeps it open with a message. Escape or a
// click beside it closes it; an action still running then finishes without touching it.
class ShareImageDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxPreviewWidth = 360;
  static constexpr int kPreviewRadius = 20;
  static constexpr int kTitleGap = 14;
  static constexpr int kButtonsGap = 12;
  static constexpr int kPadding = 24;
  static constexpr int kRadius = 28;
  static constexpr int kMessageMs = 4000;
  static inline const QString kFailure = QStringLiteral("Couldn't open sharing, please try again");

  struct Request {
    QString title;
    QWidget* card = nullptr;  // taken over; the render boundary
    QString text;             // sent along with the image
    QString fileName;         // without extension
  };

  // Opens the dialog over the App that holds `context`.
  ShareImageDialog(QWidget* context, Request request);
  ~ShareImageDialog() override;

  // The action running now ("share"), none while idle.
  const std::optional<QString>& busyAction() const { return busy; }
  QWidget* card() const { return boundary; }
  ActionButton* shareButton() const { return share; }
  ActionButton* closeButton() const { return closer; }
  QWidget* preview() const;
  // The preview's size in a window `windowHeight` tall: the card's 4 : 5 within 360 wide and
  // (windowHeight − 220) clamped to 200 … 600 high.
  static QSize previewSize(int windowHeight);
  // The dialog now open over the App that holds `context`, if any.
  static ShareImageDialog* current(const QWidget* context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  using Job = std::function<QCoro::Task<std::optional<QString>>()>;
  struct Outcome {
    bool close = false;
    std::optional<QString> message;
  };

  QCoro::Task<> _run(QString action, Job job);
  static QCoro::Task<Outcome> _act(Job job);
  QCoro::Task<std::optional<QString>> _share();
  // The card as PNG bytes at pixel ratio 3; none when the card is gone or rendering fails.
  std::optional<QByteArray> _capture() const;
  void _layout();
  void _close();

  Request request;
  QPointer<QWidget> boundary;
  std::optional<QString> busy;
  QWidget* surface;
  CardPreview* previewBox;
  ActionButton* share;
  ActionButton* closer;
  QPointer<QWidget> previousFocus;
};

// Opens the share dialog for a speed-test result: "Share your result", its ResultCard in `unit`, the
// text "Test yours: " and the website, and the file name "Speed test " and the result's time.
void showShareResult(QWidget* context, const SpeedTestResult& result, TestUnit unit);

// Opens the share dialog for a usage period: "Share your data usage", its UsageCard, the text
// "Track yours: " and the website, and the file name "Data usage " and the period's title.
void showShareUsage(QWidget* context, const std::vector<UsageBucket>& buckets, NetFilter filter, bool months,
                    bool hasHotspot, const QString& periodTitle);
