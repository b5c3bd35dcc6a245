#pragma once
// The knowledge notes learning may refine (Markdown files directly in
// "memory/knowledge"): resolving a target the agent names, loading a note,
// its read for the agent, the merge of a learned fragment, backups and the
// write back. Blocking file work.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/result.h"

namespace orvane::total_recall::learning {

struct KnowledgeNoteTarget {
  std::string stem;           // the file name without ".md", 1 to 60 characters
  std::string relative_path;  // "memory/knowledge/<stem>.md"
  std::string uri;            // "memory://knowledge/<stem>.md"
};

struct LoadedKnowledgeNote {
  KnowledgeNoteTarget target;
  std::filesystem::path path;
  std::string raw_text;  // the whole file, front matter included: what a backup keeps
  std::string body;
  std::optional<std::string> description;
  std::string revision;  // of the file as read: a write fails when it changed since
};

// "memory/knowledge/<stem>.md", optionally after "memory://"; nothing for any other form.
std::optional<KnowledgeNoteTarget> resolve_knowledge_note_target(std::string_view text);

// Whether the note's file, links followed, stays in "memory/knowledge": a
// note that is a link to a file elsewhere is neither read nor written.
bool knowledge_note_stays_inside(const std::filesystem::path& config_dir, const KnowledgeNoteTarget& target);

// Nothing when the note is missing; the read's error text when it cannot be read.
Result<std::optional<LoadedKnowledgeNote>> load_knowledge_note_for_learning(const std::filesystem::path& config_dir,
                                                                           const KnowledgeNoteTarget& target);

// The text, or its first (limit - 71) characters and the truncation marker,
// with whether it was cut.
std::pair<std::string, bool> truncate_note_for_model(std::string_view text, std::size_t limit);

// The body of the learning agent's `read_knowledge_note`: pretty JSON with
// the status "found", "not_found" or "rejected_invalid_target".
Result<std::string> read_knowledge_note_for_learning(const std::filesystem::path& config_dir,
                                                     std::string_view target_document);

struct KnowledgeMergeDuplicate {};
struct KnowledgeMergeBody {
  std::string body;
};
struct KnowledgeMerge {
  std::variant<KnowledgeMergeDuplicate, KnowledgeMergeBody> outcome;
  std::optional<std::string> section_title;  // the fragment's first heading, once matched against the body
  bool replaces_section = false;             // the caller backs the note up before writing
};

// Adds a trimmed, non-empty fragment to the note: nothing when it is there
// already, the section of its first heading replaced, or appended after one
// empty line. A line the model copied masked from the note it read is the
// note's own again first (with_masked_lines_restored). Writes nothing.
KnowledgeMerge merge_knowledge_append(const LoadedKnowledgeNote& note, std::string_view fragment);

// The note's whole file under "backups/knowledge", of which the note's five
// newest stay; its "memory://" address.
Result<std::string> backup_knowledge_note(const std::filesystem::path& config_dir, const LoadedKnowledgeNote& note);

// Whether writing `body` leaves the note's front matter as it was: a note
// without a description would take one from a body that opens with a block.
bool body_keeps_front_matter(const LoadedKnowledgeNote& note, std::string_view body);

// The body (ending in a line feed, its lines copied masked from the note as
// the note has them) after the description, unless the note changed since
// it was loaded (MEMORY_REVISION_CONFLICT then). Gives the revision written.
Result<std::string> write_knowledge_note_body(const LoadedKnowledgeNote& note, const std::optional<std::string>& description,
                                       std::string_view body);

std::optional<std::pair<int, std::string>> parse_markdown_heading(std::string_view line);
std::string collapse_whitespace(std::string_view text);
std::string normalize_section_text(std::string_view text);

}  // namespace orvane::total_recall::learning
