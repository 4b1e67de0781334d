/*
 * Gives each test its own configuration folder and restores the process environment afterwards.
 * SetUp saves any old XDG_CONFIG_HOME before replacing it, and TearDown puts it back or unsets it.
 * file_ is the registry file under that folder, which the helpers write and read as raw bytes so
 * tests can set exact text and inspect it.
 */
#pragma once
// A private configuration folder per test: XDG_CONFIG_HOME points at a fresh
// temporary directory, removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/registry_store.h"

namespace mossvale::test {

class ConfigDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = std::string(old);
    std::string pattern = (std::filesystem::temp_directory_path() / "mossvale-settings-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so afterwards pattern names the directory it created.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    file_ = dir_ / "mossvale3d" / "registry.reg";
  }
  void TearDown() override {
    std::error_code ec;
    // Owner permissions are added back first so remove_all can delete the path if a test changed
    // them. The error_code overloads keep cleanup from throwing.
    std::filesystem::permissions(file_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

  void write_file(const std::string& text) {
    std::filesystem::create_directories(file_.parent_path());
    // Binary mode writes every byte unchanged, including an embedded NUL.
    std::ofstream out(file_, std::ios::binary);
    out << text;
  }
  std::string read_file() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A file holding `lines` under the saver's key.
  void write_saver_values(const std::string& lines) {
    write_file("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D "
               "Screensaver]\n" + lines);
  }

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::optional<std::string> saved_;
};

}  // namespace mossvale::test
