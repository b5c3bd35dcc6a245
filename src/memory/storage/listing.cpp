#include "memory/storage/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "core/digest.h"
#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "json/read_write.h"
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
bool resolves_inside(int folder_fd, const dirent& entry, const fs::path& folder, bool folder_inside,
                     const fs::path& memory_root) {
  bool link = entry.d_type == DT_LNK;
  if (entry.d_type == DT_UNKNOWN) {
    struct stat info {};
    if (::fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    link = S_ISLNK(info.st_mode);
  }
  if (!link) return folder_inside;
  std::error_code error;
  const fs::path resolved = fs::canonical(folder / entry.d_name, error);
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

FileStamp stamp_from(const struct stat& info) {
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::int64_t>(info.st_size),
                   info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                   info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

// Of the entry `name` of the folder open as `folder_fd`, links followed, so
// that the folder's path is not walked again for every note.
std::optional<struct stat> stat_of(int folder_fd, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, 0) != 0) return std::nullopt;
  return info;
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

// The first `count` characters of valid UTF-8, as core::truncate_chars cuts
// it: a character starts at every byte that does not continue one
// (10xxxxxx), counted eight bytes at a time while whole words fit.
std::string valid_utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  std::size_t taken = 0;
  while (at + 8 <= text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, 8);
    const std::uint64_t continuing = word & ~(word << 1) & 0x8080808080808080ULL;
    const std::size_t starts = 8 - static_cast<std::size_t>(std::popcount(continuing));
    if (taken + starts > count) break;
    taken += starts;
    at += 8;
  }
  for (; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && taken++ == count) break;
  }
  return std::string(text.substr(0, at));
}

std::optional<std::string> role_of(std::string_view id) {
  for (const auto kind : {BuiltinKnowledgeKind::about_me, BuiltinKnowledgeKind::business_faq}) {
    if (id == builtin_knowledge_title(kind)) return std::string(builtin_knowledge_key(kind));
  }
  return std::nullopt;
}

// The bytes of the file open as `fd`, of `size` bytes when it was stamped,
// read whole into `bytes`, whose room is kept from note to note. A read
// shorter than asked for is the file's end.
bool read_whole_file(int fd, std::size_t size, std::string& bytes) {
  std::size_t filled = 0;
  bytes.resize(size + 1);
  while (true) {
    const std::size_t room = bytes.size() - filled;
    const ssize_t got = ::read(fd, bytes.data() + filled, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    filled += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < room) break;
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  return true;
}

// The note `name` of the folder open as `folder_fd`, as `info` stamped it;
// only a regular file's text is read, as UTF-8, opened without waiting (a
// FIFO or device named like a note is not read).
KeptSummary read_note(int folder_fd, const std::string& name, const struct stat& info, std::string& bytes) {
  KeptSummary note{stamp_from(info), {}};
  KnowledgeNoteSummary& summary = note.summary;
  summary.id = fs::path(name).stem().string();
  if (summary.id.empty()) summary.id = "untitled";
  summary.title = summary.id;
  summary.updated_at =
      UtcTime(std::chrono::duration_cast<UtcTime::duration>(std::chrono::nanoseconds(note.stamp.modified_ns)));
  summary.always_load_role = role_of(summary.id);
  if (!S_ISREG(info.st_mode)) return note;
  // Listing a note is no access to it: its access time stays, which also
  // spares the file system an inode write per note. Only a file's owner may
  // ask that.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(folder_fd, name.c_str(), kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(folder_fd, name.c_str(), kFlags);
  if (fd < 0) return note;
  const bool read = read_whole_file(fd, static_cast<std::size_t>(info.st_size), bytes);
  ::close(fd);
  if (!read || !json::is_valid_utf8(bytes)) return note;
  NoteFrontmatterView parsed = split_note_frontmatter(bytes);
  summary.description = std::move(parsed.description);
  summary.body_preview = valid_utf8_prefix(parsed.body, kPreviewChars);
  summary.heading_titles = note_heading_titles(parsed.body);
  return note;
}

// A note whose metadata cannot be read at all, as the documents' reader gives it.
KnowledgeNoteSummary unstamped_summary(const fs::path& path) {
  const MemoryDocumentMeta meta = memory_document_meta(path, MemoryType::note);
  KnowledgeNoteSummary summary;
  summary.id = meta.id;
  summary.title = meta.title;
  summary.updated_at = meta.updated_at;
  if (auto text = read_text_file(path)) {
    NoteFrontmatterView parsed = split_note_frontmatter(*text);
    summary.description = std::move(parsed.description);
    summary.body_preview = valid_utf8_prefix(parsed.body, kPreviewChars);
    summary.heading_titles = note_heading_titles(parsed.body);
  }
  summary.always_load_role = role_of(summary.id);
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
  // Read through the folder's own descriptor, which also opens each note,
  // so that no note's path is walked from the root.
  const std::unique_ptr<DIR, int (*)(DIR*)> folder_entries(::opendir(knowledge->c_str()), ::closedir);
  if (!folder_entries) {
    const int failure = errno;
    if (path_exists(*knowledge))
      log::warn(kStorageLog, "Failed to read memory note directory \"{}\": {}", knowledge->string(),
                core::system_error_text(failure));
    return summaries;
  }
  const int folder_fd = ::dirfd(folder_entries.get());
  std::lock_guard lock(kept_lock());
  KeptSummaries& kept = kept_summaries()[knowledge->string()];
  KeptSummaries listed;
  listed.reserve(kept.size());
  // Newest first, the core files among the notes; a note's id is its file
  // name without ".md", so no two notes of the folder share one.
  std::vector<std::pair<UtcTime, const KnowledgeNoteSummary*>> order;
  order.reserve(summaries.size() + kept.size());
  for (const auto& summary : summaries) order.emplace_back(summary.updated_at, &summary);
  std::deque<KnowledgeNoteSummary> unstamped;
  std::string bytes;  // the text of the note being read
  while (true) {
    errno = 0;
    const dirent* const found = ::readdir(folder_entries.get());
    if (found == nullptr) {
      if (errno != 0)
        log::warn(kStorageLog, "Failed to read directory entry in memory folder: {}", core::system_error_text(errno));
      break;
    }
    std::string name = found->d_name;
    if (name == "." || name == ".." || !is_knowledge_note_name(name) ||
        !resolves_inside(folder_fd, *found, *knowledge, folder_inside, memory_root))
      continue;
    // Stamped before it is read: a change meanwhile is read at the next listing.
    const std::optional<struct stat> info = stat_of(folder_fd, name);
    const KnowledgeNoteSummary* summary = nullptr;
    if (!info) {
      summary = &unstamped.emplace_back(unstamped_summary(*knowledge / name));
    } else if (const auto known = kept.find(name); known != kept.end() && known->second.stamp == stamp_from(*info)) {
      summary = &listed.insert(kept.extract(known)).position->second.summary;
    } else {
      KeptSummary note = read_note(folder_fd, name, *info, bytes);
      summary = &listed.insert_or_assign(std::move(name), std::move(note)).first->second.summary;
    }
    order.emplace_back(summary->updated_at, summary);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<KnowledgeNoteSummary> newest_first;
  newest_first.reserve(order.size());
  for (const auto& [updated_at, summary] : order) newest_first.push_back(*summary);
  kept = std::move(listed);
  return newest_first;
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
