#include "memory/storage/memory_file_write.h"

#include <cerrno>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "core/uuid.h"
#include "memory/storage/file_text.h"

namespace orvane::memory {

namespace {

std::string describe(const core::AtomicWriteError& error, const std::filesystem::path& target) {
  const auto with_temp = [&](std::string_view prefix) {
    return std::string(prefix) + error.temp_path.string() + ": " + error.system_text;
  };
  switch (error.step) {
    case core::AtomicWriteStep::no_parent:
      return "Invalid path: no parent directory";
    case core::AtomicWriteStep::create_temp:
      return with_temp("Failed to create temp file ");
    case core::AtomicWriteStep::write:
      return with_temp("Failed to write temp file ");
    case core::AtomicWriteStep::sync:
      return with_temp("Failed to sync temp file ");
    case core::AtomicWriteStep::replace:
      return "Failed to rename temp file to " + target.string() + ": " + error.system_text;
  }
  return error.system_text;
}

Result<core::StagedFile> stage(const std::filesystem::path& path, std::string_view bytes) {
  if (path.parent_path().empty()) return fail("Invalid path: no parent directory");
  auto staged = core::stage_file_named(path, bytes, "." + core::uuid_v4() + ".tmp");
  if (!staged) return fail(describe(staged.error(), path));
  return std::move(*staged);
}

}  // namespace

// Renames are not retried: the sharing violations that retries wait out do not
// occur on this platform.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  auto staged = stage(path, bytes);
  if (!staged) return fail(staged.error());
  carry_creation_time(path, staged->temp_path());
  if (auto replaced = std::move(*staged).commit_replace(); !replaced) return fail(describe(replaced.error(), path));
  return {};
}

Result<bool> create_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  auto staged = stage(path, bytes);
  if (!staged) return fail(staged.error());
  auto created = std::move(*staged).commit_no_replace();
  if (!created) return fail(describe(created.error(), path));
  return *created == core::CreateOutcome::created;
}

}  // namespace orvane::memory
