#pragma once

#include <QObject>

// A boolean that tells its listeners when it changes.
class ObservableFlag : public QObject {
  Q_OBJECT

 public:
  explicit ObservableFlag(bool value, QObject* parent = nullptr) : QObject(parent), current(value) {}

  bool value() const { return current; }
  void setValue(bool value) {
    if (value == current) return;
    current = value;
    emit changed(value);
  }

 signals:
  void changed(bool value);

 private:
  bool current;
};
