#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/preferences_store.h"
#include "host/app/app_meter.h"
#include "host/app/app_window.h"
#include "host/app/main_window.h"

// A meter service as the application sees it, with the App's end of a real "qor/meter" channel
// that records every call the host makes.
struct MeterFixture : ::testing::Test {
  bool enabled = true;
  bool trayVisible = true;
  int flushes = 0;
  std::unique_ptr<engine::BinaryMessenger> hostEnd, appEnd;
  std::unique_ptr<engine::MethodChannel> hostChannel, appChannel;
  std::vector<engine::MethodCall> received;

  void SetUp() override {
    std::tie(hostEnd, appEnd) = engine::BinaryMessenger::createPair();
    hostChannel = std::make_unique<engine::MethodChannel>(*hostEnd, "qor/meter");
    appChannel = std::make_unique<engine::MethodChannel>(*appEnd, "qor/meter");
    appChannel->setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
      received.push_back(call);
      result.success();
    });
    installMeter();
  }

  void installMeter() {
    AppMeter::install({[this] { return enabled; },
                       [this] { return trayVisible; },
                       [this] { ++flushes; },
                       [this] { return hostChannel.get(); },
                       {}});
  }

  void TearDown() override {
    AppMeter::reset();
    QApplication::setQuitOnLastWindowClosed(true);
  }
};

// The same, with a main window whose preferences live in a folder of its own.
struct WindowFixture : MeterFixture {
  QTemporaryDir dir;
  std::unique_ptr<engine::PreferencesStore> prefs;
  std::unique_ptr<MainWindow> window;

  void SetUp() override {
    MeterFixture::SetUp();
    prefs = std::make_unique<engine::PreferencesStore>(dir.filePath("host.json"));
    window = std::make_unique<MainWindow>(*prefs);
  }
};
