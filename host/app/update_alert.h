#pragma once

#include <functional>
#include <memory>

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>

// What a check that the user asked for shows: a notice while it runs (with a way to cancel it), then
// its result. Scheduled checks show nothing; their result reaches the App and the tray item.
class UpdateAlert {
 public:
  virtual ~UpdateAlert() = default;
  virtual void checking(std::function<void()> cancel) = 0;
  virtual void available(const QString& version, const QUrl& page) = 0;
  virtual void upToDate(const QString& version) = 0;
  virtual void failed(const QString& description) = 0;
  virtual void dismiss() = 0;
};

// Message boxes that do not block the event loop; each one replaces the one before.
class MessageBoxUpdateAlert : public UpdateAlert {
 public:
  ~MessageBoxUpdateAlert() override;
  void checking(std::function<void()> cancel) override;
  void available(const QString& version, const QUrl& page) override;
  void upToDate(const QString& version) override;
  void failed(const QString& description) override;
  void dismiss() override;

 private:
  QMessageBox* _replace(const QString& text);
  QPointer<QMessageBox> box;
};
