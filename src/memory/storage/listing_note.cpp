#include "memory/storage/listing_note.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "core/text.h"
#include "json/read_write.h"
#include "memory/parser/frontmatter.h"
#include "memory/storage/file_text.h"

namespace orvane::memory {

namespace {
constexpr std::size_t kMaxHeadings = 24;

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
    // One bit per continuing byte, summed by the multiply into the top byte.
    const auto continued = static_cast<std::size_t>(((continuing >> 7) * 0x0101010101010101ULL) >> 56);
    if (taken + 8 - continued > count) break;
    taken += 8 - continued;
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

void summarize_text(std::string_view text, KnowledgeNoteSummary& summary) {
  NoteFrontmatterView parsed = split_note_frontmatter(text);
  summary.description = std::move(parsed.description);
  summary.body_preview = valid_utf8_prefix(parsed.body, kBodyPreviewChars);
  summary.heading_titles = note_heading_titles(parsed.body);
}

// The bytes of the file open as `fd`, of `size` bytes when it was stamped,
// read whole into `bytes`. A read shorter than asked for is the file's end.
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

}  // namespace

FileStamp FileStamp::of(const struct stat& info) {
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::int64_t>(info.st_size),
                   info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                   info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

KnowledgeNoteSummary read_note_summary(int folder_fd, const std::string& name, const struct stat& info,
                                       std::string& bytes) {
  KnowledgeNoteSummary summary;
  summary.id = std::filesystem::path(name).stem().string();
  if (summary.id.empty()) summary.id = "untitled";
  summary.title = summary.id;
  summary.updated_at = UtcTime(std::chrono::duration_cast<UtcTime::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  summary.always_load_role = role_of(summary.id);
  if (!S_ISREG(info.st_mode)) return summary;
  // Listing a note is no access to it: its access time stays, which also
  // spares the file system an inode write per note. Only a file's owner may
  // ask that. Opened without waiting: a FIFO put there meanwhile is not read.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(folder_fd, name.c_str(), kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(folder_fd, name.c_str(), kFlags);
  if (fd < 0) return summary;
  const bool read = read_whole_file(fd, static_cast<std::size_t>(info.st_size), bytes);
  ::close(fd);
  if (read && json::is_valid_utf8(bytes)) summarize_text(bytes, summary);
  return summary;
}

KnowledgeNoteSummary unstamped_note_summary(const std::filesystem::path& path) {
  const MemoryDocumentMeta meta = memory_document_meta(path, MemoryType::note);
  KnowledgeNoteSummary summary;
  summary.id = meta.id;
  summary.title = meta.title;
  summary.updated_at = meta.updated_at;
  if (auto text = read_text_file(path)) summarize_text(*text, summary);
  summary.always_load_role = role_of(summary.id);
  return summary;
}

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

}  // namespace orvane::memory
