#pragma once
// Knowledge note naming and lookup: a note is a Markdown file whose stem is
// its id and title, normally in "memory/knowledge". These are the one set of
// rules every caller uses to name a note file, keep it unique, find it by id
// and tell whether a file is a note.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::memory {

namespace fs = std::filesystem;

// The two notes that always exist: "关于我" and "常用资料".
enum class BuiltinKnowledgeKind : std::uint8_t { about_me, business_faq };
std::string_view builtin_knowledge_title(BuiltinKnowledgeKind kind);
std::string_view builtin_knowledge_key(BuiltinKnowledgeKind kind);  // "about_me", "business_faq"

// The canonical file stem of a title; never empty.
std::string note_file_stem_from_title(std::string_view title);

// "<stem>.md", or "<stem> N.md" (N = 2..20) when that is taken by a file other
// than `current`; fails after 20 names.
Result<std::string> unique_note_file_name(const fs::path& folder, std::string_view stem,
                                          const std::optional<fs::path>& current);

fs::path knowledge_note_path_for_title(const fs::path& folder, std::string_view title);

// The existing note file of an id ("plan", "plan.md", "knowledge/plan",
// "memory/plan", "notes/plan" ...), always inside the memory folder.
Result<fs::path> resolve_note_path(std::string_view id);
std::optional<fs::path> find_note_file(const fs::path& memory_dir, const fs::path& folder, std::string_view name);

// Whether a path names a knowledge note, judged by its names alone.
bool is_knowledge_note_path(const fs::path& path);
// The same for a file name inside "knowledge".
bool is_knowledge_note_name(std::string_view name);

std::optional<BuiltinKnowledgeKind> builtin_knowledge_kind(std::string_view id_or_path);

// Whether `path` is `folder` or lies below it, compared component by component.
bool path_is_within(const fs::path& path, const fs::path& folder);

// Whether two paths designate one file (canonical paths, else the paths as given).
bool same_file_path(const fs::path& a, const fs::path& b);

}  // namespace orvane::memory
