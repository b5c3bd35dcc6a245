#pragma once
// A configuration directory of its own and a process that has not read
// config.json yet, for tests of the load and save protocol.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/store/config_file_state.h"
#include "core/config_dir.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::config::test {

class ConfigStoreTest : public ::testing::Test {
 protected:
  ConfigStoreTest() { reset_config_file_state(); }
  ~ConfigStoreTest() override { reset_config_file_state(); }

  std::filesystem::path dir() const { return temp_ / "Orvane"; }
  std::filesystem::path config_path() const { return dir() / "config.json"; }
  std::filesystem::path backups() const { return dir() / ".backups"; }

  void write_config(const std::string& text) {
    std::filesystem::create_directories(dir());
    std::ofstream(config_path(), std::ios::binary) << text;
  }
  std::string config_text() const { return orvane::test::read_file(config_path()); }

  static unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
  }

  // Names in the configuration directory that look like staged writes.
  std::vector<std::string> temporary_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".config.") && name.ends_with(".tmp")) names.push_back(name);
    }
    return names;
  }

  orvane::test::TempDir temp_;
  core::ScopedConfigBaseOverride base_{temp_.path()};
};

}  // namespace orvane::config::test
