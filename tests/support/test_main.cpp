#include <gtest/gtest.h>

#include <QApplication>

// Tests that touch widgets, timers or channels need the application object and its event loop.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
