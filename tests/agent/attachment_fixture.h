/*
 * Points HOME at a temporary folder while a test runs and puts the old value back afterwards. The
 * members are set up before the constructor's body, so the configuration base is redirected first
 * and the home folder is created after that.
 */
#pragma once
// A home folder of its own for each attachment test, with the configuration
// folder inside it (home/cfg/Orvane) and the knowledge folder below that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/config_dir.h"
#include "support/temp_dir.h"

namespace orvane::agent {

struct AttachmentFolders : ::testing::Test {
  AttachmentFolders() {
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    std::filesystem::create_directories(home());
    setenv("HOME", home().c_str(), 1);
  }
  ~AttachmentFolders() override {
    if (saved_home_) {
      setenv("HOME", saved_home_->c_str(), 1);
    } else {
      // HOME was not set before, which is not the same as being empty.
      unsetenv("HOME");
    }
  }

  std::filesystem::path home() const { return std::filesystem::canonical(base.path()) / "home"; }
  std::filesystem::path config() const { return home() / "cfg" / "Orvane"; }
  std::filesystem::path knowledge() const { return config() / "memory" / "knowledge"; }
  std::filesystem::path documents() const { return home() / "Documents"; }

  static void put(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  test::TempDir base;
  std::optional<std::string> saved_home_;
  // home() resolves base alone, which is why this can run before the home folder exists; base must
  // stay declared above it.
  core::ScopedConfigBaseOverride override_{home() / "cfg"};
};

}  // namespace orvane::agent
