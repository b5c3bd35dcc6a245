#include "memory/storage/listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/digest.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/record.h"
#include "log/log.h"
#include "memory/log_targets.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/core_memory.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_document_json.h"

namespace orvane::json {

template <>
struct RecordTraits<memory::KnowledgeNoteSummary> {
  using R = memory::KnowledgeNoteSummary;
  static constexpr std::string_view name = "KnowledgeNoteSummary";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("title", &R::title),
      field("body_preview", &R::body_preview),
      field("updated_at", &R::updated_at),
      field("type", &R::type),
      field("description", &R::description, omit_when_absent),
      field("heading_titles", &R::heading_titles, defaulted, omit_when_empty),
      field("always_load_role", &R::always_load_role, omit_when_absent),
  };
};

template struct RecordCodec<memory::KnowledgeNoteSummary>;
}  // namespace orvane::json

namespace orvane::memory {

namespace {
constexpr std::size_t kPreviewChars = 400;
constexpr std::size_t kMaxHeadings = 24;

KnowledgeNoteSummary core_summary(const MemoryDocument& document) {
  KnowledgeNoteSummary summary;
  summary.id = document.meta.id;
  summary.title = document.meta.title;
  summary.body_preview = core::truncate_chars(document.content, kPreviewChars);
  summary.updated_at = document.meta.updated_at;
  summary.type = document.meta.type;
  return summary;
}

// A note whose file resolves outside the memory folder (a link leading out)
// is not listed: its text must not reach the listing. An entry that is no
// link lies where its folder does, which is resolved once for all of them.
bool resolves_inside(const fs::directory_entry& entry, bool folder_inside, const fs::path& memory_root) {
  std::error_code error;
  if (!entry.is_symlink(error) && !error) return folder_inside;
  const fs::path resolved = fs::canonical(entry.path(), error);
  if (error) return false;
  return path_is_within(resolved, memory_root);
}

// What tells a note's file changed since its summary was made. Status
// changes (ctime) catch a rewrite that keeps size and modification time.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// Of the entry `name` of the folder open as `folder_fd` (-1: none), so that
// the folder's path is not walked again for every note.
std::optional<FileStamp> stamp_of(int folder_fd, const std::string& name) {
  struct stat info {};
  if (folder_fd < 0 || ::fstatat(folder_fd, name.c_str(), &info, 0) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::int64_t>(info.st_size),
                   info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                   info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

// The summaries of the last listing of each knowledge folder, by file name:
// a listing reads again only the notes whose files changed since.
struct KeptSummary {
  FileStamp stamp;
  KnowledgeNoteSummary summary;
};
using KeptSummaries = std::unordered_map<std::string, KeptSummary>;
std::mutex& kept_lock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<std::string, KeptSummaries>& kept_summaries() {
  static std::unordered_map<std::string, KeptSummaries> kept;
  return kept;
}

KnowledgeNoteSummary note_summary(const fs::path& path) {
  const MemoryDocumentMeta meta = memory_document_meta(path, MemoryType::note);
  KnowledgeNoteSummary summary;
  summary.id = meta.id;
  summary.title = meta.title;
  summary.updated_at = meta.updated_at;
  if (auto text = read_text_file(path)) {
    NoteFrontmatter parsed = parse_note_frontmatter(*text);
    summary.description = std::move(parsed.description);
    summary.body_preview = core::truncate_chars(parsed.body, kPreviewChars);
    summary.heading_titles = note_heading_titles(parsed.body);
  }
  if (const auto kind = builtin_knowledge_kind(path.string()))
    summary.always_load_role = std::string(builtin_knowledge_key(*kind));
  return summary;
}

}  // namespace

std::vector<std::string> note_heading_titles(std::string_view body) {
  std::vector<std::string> headings;
  bool in_fence = false;
  while (!body.empty() && headings.size() < kMaxHeadings) {
    const std::size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = core::trim_white_space_start(line);
    if (line.starts_with("```") || line.starts_with("~~~")) {
      in_fence = !in_fence;
      continue;
    }
    if (in_fence) continue;
    const std::size_t level = line.find_first_not_of('#');
    if (level == 0 || level > 6 || level == std::string_view::npos || line[level] != ' ') continue;
    std::string_view text = core::trim_white_space(line.substr(level + 1));
    while (text.ends_with('#')) text.remove_suffix(1);
    text = core::trim_white_space(text);
    if (!text.empty()) headings.emplace_back(text);
  }
  return headings;
}

Result<std::vector<KnowledgeNoteSummary>> list_memory_documents() {
  std::vector<KnowledgeNoteSummary> summaries;
  for (const MemoryType slot : {MemoryType::style, MemoryType::dictionary}) {
    if (auto document = load_core_memory(slot)) summaries.push_back(core_summary(*document));
  }
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  std::error_code error;
  const fs::path memory_root = fs::canonical(knowledge->parent_path(), error);
  const fs::path folder = fs::canonical(*knowledge, error);
  const bool folder_inside = !error && path_is_within(folder, memory_root);
  fs::directory_iterator entries(*knowledge, error);
  if (error) {
    std::error_code ignored;
    if (fs::exists(*knowledge, ignored))
      log::warn(kStorageLog, "Failed to read memory note directory \"{}\": {}", knowledge->string(),
                core::system_error_text(error));
    return summaries;
  }
  std::unordered_set<std::string> note_ids;  // the core summaries take no part
  std::lock_guard lock(kept_lock());
  KeptSummaries& kept = kept_summaries()[knowledge->string()];
  KeptSummaries listed;
  const int folder_fd = ::open(knowledge->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) {
      log::warn(kStorageLog, "Failed to read directory entry in memory folder: {}", core::system_error_text(error));
      break;
    }
    const fs::path& path = it->path();
    if (!is_knowledge_note_path(path) || !resolves_inside(*it, folder_inside, memory_root)) continue;
    // Stamped before it is read: a change meanwhile is read at the next listing.
    std::string name = path.filename().string();
    const std::optional<FileStamp> stamp = stamp_of(folder_fd, name);
    if (!stamp) {
      KnowledgeNoteSummary summary = note_summary(path);
      if (note_ids.insert(summary.id).second) summaries.push_back(std::move(summary));
      continue;
    }
    const auto known = kept.find(name);
    const KeptSummary& entry =
        known != kept.end() && known->second.stamp == *stamp
            ? listed.insert(kept.extract(known)).position->second
            : listed.insert_or_assign(std::move(name), KeptSummary{*stamp, note_summary(path)}).first->second;
    if (note_ids.insert(entry.summary.id).second) summaries.push_back(entry.summary);
  }
  if (folder_fd >= 0) ::close(folder_fd);
  kept = std::move(listed);
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
  return summaries;
}

std::string summaries_json_text(const std::vector<KnowledgeNoteSummary>& summaries) {
  return json::write_compact(summaries);
}

TextFileDigest read_text_file_digest(const fs::path& path) {
  TextFileDigest snapshot{path, std::nullopt, TextFileDigest::State::missing, {}};
  auto bytes = core::read_file_bytes(path);
  if (!bytes) {
    if (!core::is_not_found(bytes.error())) snapshot.state = TextFileDigest::State::unreadable;
    return snapshot;
  }
  if (!core::checked_utf8(*bytes)) {
    snapshot.state = TextFileDigest::State::unreadable;
    return snapshot;
  }
  snapshot.state = TextFileDigest::State::loaded;
  snapshot.digest = core::sha256_hex(*bytes);
  snapshot.text = std::move(*bytes);
  return snapshot;
}

std::vector<BuiltinKnowledgeTarget> builtin_knowledge_targets(const fs::path& folder,
                                                              const std::vector<BuiltinKnowledgeKind>& kinds) {
  std::vector<BuiltinKnowledgeTarget> targets;
  for (const BuiltinKnowledgeKind kind : kinds) {
    targets.push_back({kind, read_text_file_digest(folder / (std::string(builtin_knowledge_title(kind)) + ".md"))});
  }
  return targets;
}

}  // namespace orvane::memory
