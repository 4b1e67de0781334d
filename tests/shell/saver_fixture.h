#pragma once
// A recording saver on the fake platform, started with a given command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "fakes.h"

namespace mossvale::testing {

class SaverFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are read from a fresh, empty configuration folder.
    config_dir = std::filesystem::temp_directory_path() /
                 ("mossvale_shell_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(config_dir);
    std::filesystem::create_directories(config_dir);
    setenv("XDG_CONFIG_HOME", config_dir.c_str(), 1);
  }
  void TearDown() override {
    app.reset();
    std::filesystem::remove_all(config_dir);
  }

  // Builds the saver for `command_switches` ("/s", "/p 1234", ...).
  RecordingSaver& make(const std::string& command_switches) {
    app.reset();
    platform.command = "\"/usr/games/mossvale\" " + command_switches;
    app = std::make_unique<RecordingSaver>(platform, events, graphics);
    return *app;
  }
  RecordingSaver& start(const std::string& command_switches) {
    make(command_switches);
    app->start_up();
    return *app;
  }

  bool happened(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  // The events in the order they happened, keeping only those named.
  std::vector<std::string> only(std::initializer_list<const char*> names) const {
    std::vector<std::string> kept;
    for (const std::string& e : events) {
      for (const char* n : names) {
        if (e == n) kept.push_back(e);
      }
    }
    return kept;
  }

  std::filesystem::path config_dir;
  FakePlatform platform;
  std::vector<std::string> events;
  FakeGraphics* graphics = nullptr;
  std::unique_ptr<RecordingSaver> app;
};

}  // namespace mossvale::testing
