/*
 * Replaces or creates memory files through a staged temporary, and clears temporaries that were
 * left behind. Both writers go through stage, which puts the bytes beside the target under a
 * random name, and then commit: one over the old file, the other only if the name is free.
 * Failures at either step become text in describe. The sweep recognizes leftovers by the name
 * pattern stage uses, so the two must change together.
 */
#include "memory/storage/memory_file_write.h"

#include <cerrno>

#include "core/atomic_file.h"
#include "core/system_error.h"
#include "core/uuid.h"
#include "memory/storage/file_text.h"
#include "memory/storage/learning_backups.h"

namespace orvane::memory {

namespace {

std::string describe(const core::AtomicWriteError& error, const std::filesystem::path& target) {
  // Used for the steps that fail on the temporary itself; a failed rename names the target
  // instead.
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
  // A bare name such as "note.md" has an empty parent and is refused before anything is staged.
  if (path.parent_path().empty()) return fail("Invalid path: no parent directory");
  auto staged = core::stage_file_named(path, bytes, "." + core::uuid_v4() + ".tmp");
  if (!staged) return fail(describe(staged.error(), path));
  return std::move(*staged);
}

constexpr std::string_view kTempSuffix = ".tmp";

// "." + a lower-case hyphenated UUID + ".tmp", as stage names them.
bool is_staged_name(std::string_view name) {
  constexpr std::size_t kUuidLength = 36;
  // The whole name must be 1 + 36 + 4 = 41 characters, which also keeps the substr and the loop
  // below in range.
  if (name.size() != 1 + kUuidLength + kTempSuffix.size() || !name.starts_with('.') || !name.ends_with(kTempSuffix))
    return false;
  const std::string_view uuid = name.substr(1, kUuidLength);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = uuid[i];
    // At places 8, 13, 18 and 23 only a hyphen passes, elsewhere only 0-9 or a-f. An upper-case
    // digit therefore makes the name foreign, and the file stays.
    if (hyphen_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::size_t remove_stale_memory_temp_files(const std::filesystem::path& config_dir) {
  const std::filesystem::path memory = config_dir / "memory";
  std::size_t removed = 0;
  for (const std::filesystem::path& documents : {memory, memory / "knowledge"}) {
    // These folders hold the user's own documents, so the strict name test decides what may be
    // removed.
    removed += core::remove_stale_files_named(documents, is_staged_name);
  }
  for (const std::string_view kind : {"core", "knowledge"}) {
    removed += core::remove_stale_temp_files(learning_backups_dir(config_dir, kind));
  }
  return removed;
}

// Renames are not retried: the sharing violations that retries wait out do not
// occur on this platform.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  auto staged = stage(path, bytes);
  if (!staged) return fail(staged.error());
  // This has to precede the rename, while `path` still names the old file.
  carry_creation_time(path, staged->temp_path());
  if (auto replaced = std::move(*staged).commit_replace(); !replaced) return fail(describe(replaced.error(), path));
  return {};
}

Result<bool> create_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  auto staged = stage(path, bytes);
  if (!staged) return fail(staged.error());
  auto created = std::move(*staged).commit_no_replace();
  if (!created) return fail(describe(created.error(), path));
  // An occupied target is an outcome, not an error, so a caller can tell a taken name from a
  // failed write.
  return *created == core::CreateOutcome::created;
}

}  // namespace orvane::memory
