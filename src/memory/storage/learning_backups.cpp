/*
 * Stores learning backups whose file names carry a millisecond number, and orders them by that
 * number, not by file times. Writing picks the number, pruning reads it back through a caller's
 * function that also decides which files belong to the document, so many documents can share one
 * folder. Removing and moving a note's backups are built on the same listing by stem, and both end
 * in the pruning step.
 */
#include "memory/storage/learning_backups.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/system_error.h"

namespace orvane::memory {

namespace fs = std::filesystem;

fs::path learning_backups_dir(const fs::path& config_dir, std::string_view kind) {
  return config_dir / "memory" / ".learning" / "backups" / kind;
}

std::string learning_backup_uri(std::string_view kind, const fs::path& backup) {
  return "memory://.learning/backups/" + std::string(kind) + "/" + backup.filename().string();
}

std::uint64_t learning_unix_ms_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

Result<fs::path> write_learning_backup(const fs::path& dir, std::string_view text,
                                       const std::function<std::string(std::uint64_t)>& name_for) {
  // Each turn stages the text for a new name, since a taken name ends that attempt. name_for must
  // give a different name for each number, or this loop would not end.
  for (std::uint64_t ms = learning_unix_ms_now();; ++ms) {
    const fs::path path = dir / name_for(ms);
    auto staged = core::stage_file(path, text);
    if (!staged) return fail(staged.error().system_text);
    auto committed = std::move(*staged).commit_no_replace();
    if (!committed) return fail(committed.error().system_text);
    if (*committed == core::CreateOutcome::created) return path;
  }
}

void prune_learning_backups(const fs::path& dir, std::size_t kept, const BackupNumber& number_of) {
  std::error_code error;
  std::vector<std::pair<std::uint64_t, fs::path>> backups;
  for (fs::directory_iterator entries(dir, error), end; !error && entries != end; entries.increment(error)) {
    if (auto number = number_of(entries->path())) backups.emplace_back(*number, entries->path());
  }
  // After a broken listing nothing is deleted, as the newest backups may be among those not seen.
  if (error) return;
  // Greatest number first, so the tail is what goes: with 5 kept, numbers 1 to 7 lose 2 and 1.
  std::ranges::sort(backups, [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = kept; i < backups.size(); ++i) fs::remove(backups[i].second, error);
}

std::string knowledge_backup_name(std::string_view stem, std::uint64_t ms) {
  return std::string(stem) + "." + std::to_string(ms) + ".md";
}

std::optional<std::uint64_t> knowledge_backup_number(std::string_view stem, const fs::path& entry) {
  const std::string name = entry.filename().string();
  std::string_view rest = name;
  if (!rest.starts_with(stem) || !rest.ends_with(".md")) return std::nullopt;
  rest.remove_prefix(stem.size());
  rest.remove_suffix(3);
  // The dot keeps longer stems apart: for stem "note", "note.5.md" leaves ".5" and gives 5, while
  // "notebook.5.md" leaves "book.5" and is refused.
  if (!rest.starts_with('.') || rest.size() < 2) return std::nullopt;
  rest.remove_prefix(1);
  std::uint64_t number = 0;
  const auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (failure != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return number;
}

void remove_knowledge_learning_backups(const fs::path& config_dir, std::string_view stem) {
  prune_learning_backups(learning_backups_dir(config_dir, "knowledge"), 0,
                         [&](const fs::path& entry) { return knowledge_backup_number(stem, entry); });
}

Result<void> move_knowledge_learning_backups(const fs::path& config_dir, std::string_view old_stem,
                                             std::string_view new_stem) {
  // With equal stems each backup would find its own name taken and be given another number.
  if (old_stem == new_stem) return {};
  const fs::path dir = learning_backups_dir(config_dir, "knowledge");
  // Listed in full before the first rename, so the renames do not change the folder while it is
  // being read.
  std::vector<std::pair<std::uint64_t, fs::path>> backups;
  std::error_code error;
  for (fs::directory_iterator entries(dir, error), end; !error && entries != end; entries.increment(error)) {
    if (auto number = knowledge_backup_number(old_stem, entries->path())) backups.emplace_back(*number, entries->path());
  }
  if (error && error != std::errc::no_such_file_or_directory) return fail(core::system_error_text(error));
  Result<void> moved;
  for (const auto& [number, path] : backups) {
    // Starts as "taken" to enter the loop; success or another error ends it. If number 100 is
    // taken under the new stem, 101 is tried next.
    int failure = EEXIST;
    for (std::uint64_t free = number; failure == EEXIST; ++free)
      failure = core::rename_no_replace(path, dir / knowledge_backup_name(new_stem, free));
    // The first error is kept for the caller, and the remaining backups are still tried.
    if (failure != 0 && moved) moved = fail(core::system_error_text(failure));
  }
  // Both stems' backups may now stand under the new one, so the limit is applied to them together.
  prune_learning_backups(dir, kLearningBackupsKept,
                         [&](const fs::path& entry) { return knowledge_backup_number(new_stem, entry); });
  return moved;
}

}  // namespace orvane::memory
