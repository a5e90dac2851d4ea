#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

// A message's one action, pressed at most once; pressing it also closes the message.
struct MessageAction {
  QString label;
  std::function<void()> onPress;
};

// A short notice floating at the bottom of the App: the text and an optional action on the theme's
// inverse surface. It stays for its duration, then goes; a newer message replaces it at once. Screen
// readers are told of it as an alert.
class AppMessage : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{4000};
  static constexpr int kMargin = 16;
  static constexpr int kMaxWidth = 560;
  static constexpr int kRadius = 12;
  static constexpr QMargins kPadding{16, 12, 8, 12};

  // The message now shown over the App that holds `context`, if any.
  static AppMessage* current(const QWidget* context);

  QString text() const;
  QPushButton* actionButton() const { return button; }
  // Closes the message at once; a pending action is not run.
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend AppMessage* showAppMessage(QWidget*, const QString&, std::optional<MessageAction>, std::chrono::milliseconds);
  AppMessage(QWidget* root, const QString& text, std::optional<MessageAction> action, std::chrono::milliseconds shown);
  void _place();

  QLabel* label;
  QPushButton* button = nullptr;
  QTimer timer;
};

// Shows `text` (and `action`) over the App that holds `context` for `duration`, replacing any message
// shown there. Returns the message, or null without a context.
AppMessage* showAppMessage(QWidget* context, const QString& text, std::optional<MessageAction> action = std::nullopt,
                           std::chrono::milliseconds duration = AppMessage::kDefaultDuration);
