#pragma once
// A configuration directory of its own for each skills test, with helpers
// that lay out skill folders and read what the store wrote.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/config_dir.h"
#include "skills/skill_entry.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::skills {

struct SkillsFolder : ::testing::Test {
  std::filesystem::path config() const { return base / "Orvane"; }
  std::filesystem::path skills() const { return config() / "skills"; }
  std::filesystem::path scope_dir(SkillScope scope) const { return skills() / std::string(scope_word(scope)); }
  std::filesystem::path state_file() const { return skills() / "skills-state.json"; }

  // Writes `text` at `path`, creating its folders.
  static void put(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string text(const std::filesystem::path& path) { return test::read_file(path); }

  // A hand-made skill folder.
  void put_skill(SkillScope scope, const std::string& folder, const std::string& description,
                 const std::string& body) const {
    put(scope_dir(scope) / folder / "SKILL.md",
        "---\nname: " + folder + "\ndescription: " + description + "\n---\n\n" + body);
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
};

}  // namespace orvane::skills
