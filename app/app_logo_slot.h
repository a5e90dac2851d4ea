#pragma once

#include <QWidget>

// Placeholder until the drawn logo lands.
inline QWidget* makeAppLogo(int size, QWidget* parent) {
  auto* logo = new QWidget(parent);
  logo->setFixedSize(size, size);
  return logo;
}
