/*
 * Remembers which memory files a run has read and decides from that whether a write may go ahead.
 * A read is recorded under the file's path key, with a revision if it was complete; before a
 * write, the entry is looked up and given to one of the two precondition functions, which return
 * the revision to compare, no check, or a refusal. The remaining functions word the conflicts and
 * carry out the single replacement of an edit.
 */
#include "agent/memory_read_revisions.h"

#include <fmt/format.h>

#include "agent/paths/path_helpers.h"
#include "core/text.h"
#include "memory/storage/memory_document.h"

namespace orvane::agent {
namespace memory_read_revisions {

constexpr std::size_t kPreviewBytes = 800;

std::string key_of(const std::filesystem::path& path) { return memory_path_key(path.string()); }

// The first `bytes` bytes, moved back to the start of a UTF-8 character.
std::string_view byte_prefix(std::string_view text, std::size_t bytes) {
  // The byte at the cut is looked at only if the text goes on past it. With a limit of 800 and a
  // two-byte character in bytes 799 and 800, the end moves back to 799.
  std::size_t end = std::min(bytes, text.size());
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace memory_read_revisions

void MemoryReadRevisionLedger::record(const std::filesystem::path& path, std::optional<std::string> revision) {
  std::lock_guard lock(mutex_);
  // try_emplace gets the revision as an lvalue and so copies it; the original is still whole for
  // the assignment below when the key was already there.
  auto [entry, inserted] = entries_.try_emplace(memory_read_revisions::key_of(path), revision);
  if (!inserted && revision) entry->second = std::move(revision);
}

RecordedReadRevision MemoryReadRevisionLedger::check(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(memory_read_revisions::key_of(path));
  if (found == entries_.end()) return {};
  // An entry without a revision is kept apart from no entry at all, because both preconditions
  // treat the two differently when the file is absent.
  if (!found->second) return {RecordedReadRevision::State::incomplete};
  return {RecordedReadRevision::State::complete, *found->second};
}

ExpectedRevision knowledge_note_write_precondition(bool note_exists, const RecordedReadRevision& recorded) {
  using State = RecordedReadRevision::State;
  if (note_exists) {
    if (recorded.state == State::complete) return recorded.revision;
    return std::unexpected(
        "Existing knowledge notes must be fully read with read_file in this Agent run before write_file can replace "
        "them. Read the file without pagination and retry, or use edit_file for a focused change.");
  }
  // An entry, even one from a partial read, means the note was there earlier in the run. So a
  // missing note may be created only if it has no entry, and then without a revision check.
  if (recorded.state == State::not_recorded) return std::nullopt;
  return std::unexpected(
      "The knowledge note was removed or renamed after this Agent read it. Do not recreate or overwrite it "
      "automatically; inspect the latest knowledge files and reapply the requested change only if the intended note "
      "still exists.");
}

ExpectedRevision core_memory_write_precondition(const std::filesystem::path& path, const RecordedReadRevision& recorded) {
  using State = RecordedReadRevision::State;
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    if (recorded.state == State::complete) return recorded.revision;
    return std::unexpected(
        "This inlined memory file did not have a complete readable snapshot at the start of this Agent run. Do not "
        "overwrite it; use edit_file for a focused change or ask the user to retry.");
  }
  switch (recorded.state) {
    // The reverse of the knowledge note rule: for an absent core file, an entry without a revision
    // permits creation, and no entry refuses it.
    case State::incomplete: return std::nullopt;
    case State::not_recorded:
      return std::unexpected(
          "This memory file was not safely observed when the Agent prompt was built. Do not create or overwrite it "
          "automatically.");
    case State::complete: break;
  }
  return std::unexpected(
      "This memory file was removed or renamed after the Agent prompt was built. Do not recreate or overwrite it "
      "automatically.");
}

std::string write_conflict_message(std::string_view error) {
  if (error == memory::kRevisionConflict) {
    return "The memory file changed after this Agent read or inlined it. Read the latest content, reapply the requested "
           "change, and retry; do not overwrite the external edit.";
  }
  return std::string(error);
}

std::string edit_conflict_message(std::string_view error) {
  if (error == memory::kRevisionConflict) {
    return "The memory file changed while this edit was being applied. Read the latest content and reapply the focused "
           "change; do not overwrite the external edit.";
  }
  return std::string(error);
}

std::expected<std::string, std::string> edit_no_match_error(std::string_view content, std::string_view path_text,
                                                            std::string_view old_text, std::string_view new_text,
                                                            const UniqueMatchTexts& texts) {
  std::size_t count = 0;
  std::size_t first = 0;
  if (old_text.empty()) {
    // An empty old_text matches exactly once only in empty content: 0 characters give 1, and the
    // result is new_text alone. For "ab" the count is 3, which is refused as several.
    count = core::count_chars(content) + 1;  // every character boundary
  } else {
    // Stepping by the full length keeps matches apart: "aa" is counted once in "aaa", at 0, and
    // twice in "aaaa", at 0 and 2.
    for (std::size_t at = content.find(old_text); at != std::string_view::npos; at = content.find(old_text, at + old_text.size())) {
      if (count++ == 0) first = at;
    }
  }
  if (count == 1) {
    std::string replaced(content.substr(0, first));
    replaced.append(new_text);
    replaced.append(content.substr(first + old_text.size()));
    return replaced;
  }
  if (count == 0) {
    const std::string preview = content.size() <= memory_read_revisions::kPreviewBytes
                                    ? std::string(content)
                                    : std::string(memory_read_revisions::byte_prefix(content, memory_read_revisions::kPreviewBytes)) +
                                          "\n... (truncated)";
    // The format string comes from the caller's texts, hence fmt::runtime. The file content is an
    // argument, so braces in it are not read as placeholders.
    return std::unexpected(fmt::format(fmt::runtime(texts.no_match), path_text, preview));
  }
  return std::unexpected(fmt::format(fmt::runtime(texts.several), count, path_text));
}

}  // namespace orvane::agent
