#pragma once

#include <functional>

#include <QString>
#include <QWidget>

// Saving an export: the save dialog with a suggested file name, then the file written whole (or not
// at all), and a message over the window either way.
class CsvFile {
 public:
  // Asks where to save; an empty answer means the user cancelled. Tests put their own answer here.
  using PathChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
  static PathChooser choosePath;

  // Asks for a place with `suggestedName` in the documents folder and writes `text` there as UTF-8.
  // Returns whether the file was written.
  static bool save(QWidget* parent, const QString& suggestedName, const QString& text);
};
