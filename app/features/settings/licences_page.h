#pragma once

#include <QList>
#include <QWidget>

#include "app/core/theme/license_registry.h"

class QScrollArea;
class QTextEdit;
class QLabel;
class OneLineText;

// Registers the licences of the components the App is built with and ships: Qt, QCoro, libcurl,
// OpenSSL, SQLite and ICU (the fonts register their own).
void registerComponentLicenses();

// "No licences.", "1 licence.", "3 licences."
QString licenceCountText(int count);

// One component on the licences page and every licence text registered for it.
struct LicencedPackage {
  QString name;
  QStringList texts;
};
// The registry's entries grouped by package, in alphabetical order.
QList<LicencedPackage> licencedPackages(const QList<LicenseEntry>& entries);

// "Licences": the App's name and version, the packages with their licence counts, and the chosen
// package's licence texts beside the list (below it on a narrow window, with a way back).
class LicencesPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTwoPaneWidth = 760;
  static constexpr int kListWidth = 300;

  explicit LicencesPage(QWidget* parent = nullptr);

  const QList<LicencedPackage>& packages() const { return listed; }
  // Shows the licences of the package at `index`.
  void open(int index);
  int openIndex() const { return opened; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _arrange();
  void _back();

  QList<LicencedPackage> listed;
  QWidget* listPane;
  QWidget* detailPane;
  OneLineText* detailTitle;
  QTextEdit* detailText;
  QWidget* detailBack;
  int opened = -1;
};

// Pushes the licences page over the App that holds `context`.
void showLicences(QWidget* context);
