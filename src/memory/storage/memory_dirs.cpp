/*
 * Turns a folder name given by the front end into a path below the configuration directory, and
 * makes sure that folder exists.
 */
#include "memory/storage/memory_dirs.h"

#include "core/config_dir.h"
#include "core/system_error.h"
#include "core/text.h"

namespace orvane::memory {

namespace fs = std::filesystem;

Result<fs::path> memory_dir_for_target(const std::optional<std::string>& target) {
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  const fs::path memory = *config_dir / "memory";
  const std::string name(core::trim_white_space(target.value_or("root")));
  fs::path folder;
  if (name.empty() || name == "root" || name == "memory") {
    folder = memory;
  } else if (name == "knowledge" || name == "topics") {
    folder = memory / "knowledge";
  } else {
    // Refused before anything is created, so an unknown name leaves no folder behind.
    return fail("Unknown memory directory target: " + name);
  }
  std::error_code error;
  // Tests the error, not the returned bool, which is also false for a folder that already exists.
  if (fs::create_directories(folder, error); error)
    return fail("Failed to create memory directory: " + core::system_error_text(error));
  return folder;
}

}  // namespace orvane::memory
