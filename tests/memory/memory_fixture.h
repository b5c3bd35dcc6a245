#pragma once
// A configuration directory of its own for each memory test.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/config_dir.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::memory {

struct MemoryFolder : ::testing::Test {
  std::filesystem::path config() const { return base / "Orvane"; }
  std::filesystem::path memory() const { return config() / "memory"; }
  std::filesystem::path knowledge() const { return memory() / "knowledge"; }

  // Writes `text` at `path`, creating its folders.
  static void put(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string text(const std::filesystem::path& path) { return test::read_file(path); }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
};

}  // namespace orvane::memory
