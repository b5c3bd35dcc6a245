#pragma once
// The memory listing of the front end: the style and dictionary core files and
// every note of "memory/knowledge", newest first, each with a preview, its
// headings, its description and, for the built-in notes, their role.
#include <optional>
#include <string>
#include <vector>


#include "core/result.h"
#include "json/record_codec.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/note_naming.h"

namespace orvane::memory {

struct KnowledgeNoteSummary {
  std::string id;
  std::string title;
  std::string body_preview;  // the first 400 characters of the body
  UtcTime updated_at{};
  MemoryType type = MemoryType::note;
  std::optional<std::string> description;
  std::vector<std::string> heading_titles;  // at most 24
  std::optional<std::string> always_load_role;  // "about_me", "business_faq"
};

Result<std::vector<KnowledgeNoteSummary>> list_memory_documents();
// Compact JSON text, each summary's keys in their declared order.
std::string summaries_json_text(const std::vector<KnowledgeNoteSummary>& summaries);

// The ATX headings of a note body outside fenced code, at most 24.
std::vector<std::string> note_heading_titles(std::string_view body);

// A file read whole as UTF-8 text with its SHA-256, or marked missing or
// unreadable (any other failure, a folder, bytes that are not UTF-8).
struct TextFileDigest {
  enum class State { loaded, missing, unreadable };
  fs::path path;
  std::optional<std::string> text;  // when loaded
  State state = State::missing;
  std::string digest;  // SHA-256 of the text in lower-case hexadecimal, when loaded
};
TextFileDigest read_text_file_digest(const fs::path& path);

struct BuiltinKnowledgeTarget {
  BuiltinKnowledgeKind kind;
  TextFileDigest snapshot;
};
// One snapshot of "<folder>/<built-in title>.md" per kind, in the order given.
std::vector<BuiltinKnowledgeTarget> builtin_knowledge_targets(const fs::path& folder,
                                                              const std::vector<BuiltinKnowledgeKind>& kinds);

}  // namespace orvane::memory

// Their JSON, compiled once in the .cpp.
namespace orvane::json {
template <>
struct Codec<memory::KnowledgeNoteSummary> : RecordCodec<memory::KnowledgeNoteSummary> {};
extern template struct RecordCodec<memory::KnowledgeNoteSummary>;
}  // namespace orvane::json
