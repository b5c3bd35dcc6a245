#pragma once
// What the prompts say about the user's knowledge notes: one folder scanned
// into targets (name, location, description, the tool that reads it, its
// time and the labels of its managed attachments), and the catalogue a
// learning run may update. Blocking file reads: the blocking pool.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace orvane::agent {

inline constexpr std::string_view kKnowledgeNoteReader = "read_knowledge_note";
inline constexpr std::string_view kFileReader = "read_file";

struct NoteAttachmentLabel {
  std::string kind;   // "image", "video", "audio", "document" or "file"
  std::string label;  // at most 80 characters
  bool operator==(const NoteAttachmentLabel&) const = default;
};

struct KnowledgeTarget {
  std::string name;      // the file stem as on disk
  std::string location;  // prefix, name, ".md"
  std::vector<NoteAttachmentLabel> attachments;  // at most 32; only for the knowledge-note reader
  std::optional<std::string> description;
  std::string reader;
  std::chrono::system_clock::time_point modified{};  // the Unix epoch when unknown
};

// Appends a target per note of `folder` (not its subfolders). An archived
// note ("[归档]…") is left out and sets `archived_seen`; the knowledge-note
// reader leaves out the two built-in notes. Never fails.
void collect_knowledge_targets(bool& archived_seen, std::vector<KnowledgeTarget>& targets,
                               const std::filesystem::path& folder, std::string_view location_prefix,
                               std::string_view reader);

// Newest first, equal times by name.
void sort_knowledge_targets(std::vector<KnowledgeTarget>& targets);

// The decoded file name of a "./assets/" or "./.assets/" link; nothing for any
// other destination, a further folder, a bad or double escape.
std::optional<std::string> note_asset_link_name(std::string_view destination);
// The link text with its white space runs made single, else the file name; cut to 79 characters and "…" past 80.
std::string note_attachment_label(std::string_view link_text, std::string_view file_name);
// By the extension after the last "."; "file" when unknown.
std::string note_attachment_kind(std::string_view file_name);

// "<knowledge_targets>" with every note of memory/knowledge the configuration
// folder holds, built-in ones included; nothing when there is none.
std::optional<std::string> build_knowledge_catalog(const std::filesystem::path& config_dir);

// A note's title: its stem trimmed, cut before its last "."; archived when it begins with "[归档]".
bool is_archived_note_stem(std::string_view stem);

std::optional<std::string> json_string_value(const json::Value& value);
std::string default_attachment_kind();

}  // namespace orvane::agent
