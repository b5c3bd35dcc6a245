#pragma once
// Backups that learning takes before it changes memory, one per call. They
// hold the user's own text, not screen data, so they live beside the
// learning history in "memory/.learning/backups", where a clear of the
// Total Recall store does not reach. Only the newest few of each document
// are kept, and a note's go with the note. Blocking file work.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

// Backups kept of one document (the dictionary, each note).
inline constexpr std::size_t kLearningBackupsKept = 5;

// "memory/.learning/backups/<kind>" ("core" or "knowledge").
std::filesystem::path learning_backups_dir(const std::filesystem::path& config_dir, std::string_view kind);
// "memory://.learning/backups/<kind>/<file name>".
std::string learning_backup_uri(std::string_view kind, const std::filesystem::path& backup);

// Milliseconds since the Unix epoch; 0 for a clock before it.
std::uint64_t learning_unix_ms_now();

// Writes `text` to dir / name_for(ms) for the current time; a name already
// taken moves on to the next free millisecond, so no backup replaces another.
// The error is the system's text.
Result<std::filesystem::path> write_learning_backup(const std::filesystem::path& dir, std::string_view text,
                                                    const std::function<std::string(std::uint64_t)>& name_for);

// The number of a backup of one document in `dir`, or nothing for another file.
using BackupNumber = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
// Deletes all but the `kept` backups with the greatest numbers; other files
// stay, and a file that cannot be deleted is left.
void prune_learning_backups(const std::filesystem::path& dir, std::size_t kept, const BackupNumber& number_of);

// A note's backup: "<stem>.<ms>.md" in the "knowledge" folder.
std::string knowledge_backup_name(std::string_view stem, std::uint64_t ms);
std::optional<std::uint64_t> knowledge_backup_number(std::string_view stem, const std::filesystem::path& entry);
// Deletes the learning backups of the note with file stem `stem`.
void remove_knowledge_learning_backups(const std::filesystem::path& config_dir, std::string_view stem);
// Gives the learning backups of a note whose file stem went from `old_stem`
// to `new_stem` the new stem, each keeping its number unless a backup of
// that name is there (then the next free one), and keeps the newest of them.
// The error is the system's text of the first backup that could not be moved.
Result<void> move_knowledge_learning_backups(const std::filesystem::path& config_dir, std::string_view old_stem,
                                             std::string_view new_stem);

}  // namespace orvane::memory
