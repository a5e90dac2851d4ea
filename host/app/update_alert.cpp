/*
 * Shows the stages of an update check in message boxes, one at a time. Each stage goes through
 * _replace, which dismisses the box before and makes the next; open() then returns at once. A
 * closed box deletes itself, and the QPointer holding it turns null, so dismiss can be called at
 * any time.
 */
#include "host/app/update_alert.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

// The boxes have no parent, so one still open would otherwise outlive this object.
MessageBoxUpdateAlert::~MessageBoxUpdateAlert() { dismiss(); }

QMessageBox* MessageBoxUpdateAlert::_replace(const QString& text) {
  dismiss();
  box = new QMessageBox(QMessageBox::Information, "Software Update", text);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

void MessageBoxUpdateAlert::checking(std::function<void()> cancel) {
  QMessageBox* notice = _replace("Checking for updates…");
  notice->setStandardButtons(QMessageBox::Cancel);
  // Both the Cancel button and Escape end in rejected, so one connection covers them.
  QObject::connect(notice, &QMessageBox::rejected, notice, [cancel] { cancel(); });
  notice->open();
}

void MessageBoxUpdateAlert::available(const QString& version, const QUrl& page) {
  QMessageBox* notice = _replace(QString("Tavelin %1 is available.").arg(version));
  // Without a valid page the box offers only "Later".
  if (page.isValid()) {
    notice->setInformativeText("Its download page opens in your browser.");
    QPushButton* open = notice->addButton("Open Download Page", QMessageBox::AcceptRole);
    QObject::connect(open, &QPushButton::clicked, [page] { QDesktopServices::openUrl(page); });
  }
  notice->addButton("Later", QMessageBox::RejectRole);
  notice->open();
}

void MessageBoxUpdateAlert::upToDate(const QString& version) {
  _replace(QString("You're up to date.\nTavelin %1 is the newest version.").arg(version))->open();
}

void MessageBoxUpdateAlert::failed(const QString& description) {
  QMessageBox* notice = _replace("The update check failed.");
  notice->setIcon(QMessageBox::Warning);
  notice->setInformativeText(description);
  notice->open();
}

void MessageBoxUpdateAlert::dismiss() {
  if (!box) return;
  QMessageBox* old = box;
  // Cleared before close(), so that anything the closing sets off finds no current box.
  box = nullptr;
  // Closing the "Checking" notice ourselves must not cancel the check that just ended.
  QObject::disconnect(old, &QMessageBox::rejected, nullptr, nullptr);
  old->close();
}
