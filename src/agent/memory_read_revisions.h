#pragma once
// The memory files one agent run has seen, with the revision of what it
// saw, so that its writes never overwrite a version it has not read: the
// ledger, the preconditions that turn an entry into an expected revision or
// a refusal, and the texts the model is given when a check fails. One
// ledger per run, shared by its tool calls; the lock is held only for the
// map access. Any thread may call.
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane::agent {

struct RecordedReadRevision {
  enum class State { not_recorded, incomplete, complete };
  State state = State::not_recorded;
  std::string revision{};  // complete only: 64 lower-case hex digits
  bool operator==(const RecordedReadRevision&) const = default;
};

// Keys are memory paths compared by components ("/" and "\" separate,
// "." and repeated separators do not count, letter case does).
class MemoryReadRevisionLedger {
 public:
  // A revision replaces any entry; none (a partial read) only creates an
  // entry where there is none, so it never forgets a complete read.
  void record(const std::filesystem::path& path, std::optional<std::string> revision);
  RecordedReadRevision check(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::optional<std::string>> entries_;
};

// What a write expects: the revision to check against, none to skip the check, or the refusal for the model.
using ExpectedRevision = std::expected<std::optional<std::string>, std::string>;

ExpectedRevision knowledge_note_write_precondition(bool note_exists, const RecordedReadRevision& recorded);
// `path` is the core slot's file; its existence is looked at now (links followed).
ExpectedRevision core_memory_write_precondition(const std::filesystem::path& path, const RecordedReadRevision& recorded);

// "MEMORY_REVISION_CONFLICT" as write_file and edit_file tell it; other texts unchanged.
std::string write_conflict_message(std::string_view error);
std::string edit_conflict_message(std::string_view error);

// What an edit tells the model when its text is missing ({0} the path, {1}
// the file's first 800 bytes at most) or found several times ({0} the
// count, {1} the path).
struct UniqueMatchTexts {
  std::string_view no_match;
  std::string_view several;
};
inline constexpr UniqueMatchTexts kFileMatchTexts{
    "No matches found for the provided old_text in {}. Please verify the text exists exactly as specified.\nCurrent "
    "file contents:\n{}",
    "Found {} matches for old_text in {}. Please provide a more specific old_text that matches exactly once."};
inline constexpr UniqueMatchTexts kSkillMatchTexts{
    "No matches found for old_text in {}. Verify it appears exactly as specified.\nCurrent file contents:\n{}",
    "Found {} matches for old_text in {}; old_text must be unique. Include more surrounding context."};

// The content with the one occurrence of `old_text` replaced (occurrences
// do not overlap; an empty one stands at every character boundary), or the
// text telling the model that there was none or several.
std::expected<std::string, std::string> edit_no_match_error(std::string_view content, std::string_view path_text,
                                                            std::string_view old_text, std::string_view new_text,
                                                            const UniqueMatchTexts& texts = kFileMatchTexts);

}  // namespace orvane::agent
