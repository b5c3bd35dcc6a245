/*
 * Moves attachments from the legacy folder to the managed one and then points the notes at their
 * new place. move_entries copies file by file and records a link pair for each file moved;
 * rewrite_notes takes those pairs and edits the notes, using cmark to find links and the source
 * text to find the exact bytes to replace. Moving has to come first, since only links to files
 * that really moved may change. Entries that cannot be moved, or whose name is taken, are counted
 * and left where they are, and the legacy folder is removed only when that count is zero.
 */
#include "memory/migration/legacy_assets.h"

#include <cmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>

#include "core/system_error.h"
#include "core/text.h"
#include "core/write_fd.h"
#include "memory/assets/attachment_names.h"
#include "memory/storage/file_text.h"
#include "memory/storage/memory_file_write.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

// Stays at the maximum instead of wrapping to 0, which would read as "nothing left" in
// `remaining`.
void add_saturating(std::uint64_t& counter) {
  if (counter != std::numeric_limits<std::uint64_t>::max()) ++counter;
}

// Names that cannot be moved as they are: not Unicode, empty, "." or "..",
// holding a separator or a control character.
bool is_movable_name(const fs::path& name) {
  const std::string& bytes = name.native();
  if (!core::checked_utf8(bytes)) return false;
  // The backslash is refused too, although a Unix file name may hold one.
  if (bytes.empty() || bytes == "." || bytes == ".." || bytes.find_first_of("/\\") != std::string::npos) return false;
  return std::ranges::none_of(core::decode_chars(bytes),
                              [](char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); });
}

bool is_not_found(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

// ---- Link rewrite -------------------------------------------------------

struct Edit {
  std::size_t offset;  // of the legacy link in the note
  std::size_t length;
  // Points into the caller's pairs, which must outlive the edits.
  const std::string* replacement;
};

class SourceLines {
 public:
  explicit SourceLines(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }

  // The byte at a parser position (1-based line and byte column), or the one
  // `back` bytes before it on the same line; nothing outside the line.
  std::optional<std::size_t> offset(int line, int column, int back) const {
    if (line < 1 || static_cast<std::size_t>(line) > starts_.size() || column - back < 1) return std::nullopt;
    const std::size_t start = starts_[static_cast<std::size_t>(line) - 1];
    // The end is the offset of the line's newline, or the text size for the last line, so the
    // newline itself is never returned.
    const std::size_t end =
        static_cast<std::size_t>(line) < starts_.size() ? starts_[static_cast<std::size_t>(line)] - 1 : text_.size();
    const std::size_t at = start + static_cast<std::size_t>(column - back - 1);
    if (at >= end) return std::nullopt;
    return at;
  }

  // The first position at or left of the parser's one that holds `wanted`.
  // The parser reports the columns of inline elements on a paragraph's
  // continuation lines shifted right by the indentation of its first line,
  // so its position is a starting point, checked against the text.
  std::optional<std::size_t> find_left(int line, int column, char wanted) const {
    // Positions beyond the end of the line give nullopt and are skipped, so a column shifted too
    // far right still leads back into the line.
    for (int back = 0; back < column; ++back) {
      const auto at = offset(line, column, back);
      if (at && text_[*at] == wanted) return at;
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

// Tells whether a destination without angle brackets is over here. Without this check
// "./.assets/a.png" would also match at the start of "./.assets/a.png.bak".
bool ends_plain_destination(std::string_view rest) {
  if (rest.empty()) return true;
  const char c = rest.front();
  if (c == ' ' || c == ')' || (c >= 0x09 && c <= 0x0D)) return true;
  // A UTF-8 character takes at most 4 bytes, and only the first character is looked at, so cutting
  // a later one in two does no harm.
  const std::u32string first = core::decode_chars(rest.substr(0, std::min<std::size_t>(4, rest.size())));
  return !first.empty() && core::is_white_space(first.front());
}

// The offset, inside `element`, of the legacy link that the element's
// destination is written as: a "](" or "](<" before it that is not escaped,
// and the end of the destination after it.
std::optional<std::size_t> legacy_link_in(std::string_view element, std::string_view legacy) {
  for (const bool angle : {false, true}) {
    const std::string pattern = (angle ? "](<" : "](") + std::string(legacy);
    for (std::size_t at = element.find(pattern); at != std::string_view::npos;
         at = element.find(pattern, at + pattern.size())) {
      // An odd number of backslashes escapes the "]", so this is label text and not the end of a
      // label; an even number is just escaped backslashes.
      std::size_t backslashes = 0;
      while (backslashes < at && element[at - 1 - backslashes] == '\\') ++backslashes;
      if (backslashes % 2 == 1) continue;
      const std::string_view rest = element.substr(at + pattern.size());
      if (angle ? rest.empty() || rest.front() == '>' : ends_plain_destination(rest)) {
        // Skips the "](" or "](<" and gives the first byte of the destination: in
        // "[x](./.assets/a.png)" the pattern starts at 2 and the result is 4.
        return at + pattern.size() - legacy.size();
      }
    }
  }
  return std::nullopt;
}

using Document = std::unique_ptr<cmark_node, decltype(&cmark_node_free)>;
using Iterator = std::unique_ptr<cmark_iter, decltype(&cmark_iter_free)>;

// ---- Folder pass ----------------------------------------------------------

Result<std::uint64_t> rewrite_notes(const fs::path& knowledge, const std::vector<AttachmentLinkPair>& pairs) {
  std::error_code error;
  fs::directory_iterator entries(knowledge, error);
  if (error) return fail("Failed to scan knowledge notes during migration: " + core::system_error_text(error));
  std::uint64_t updated = 0;
  for (const fs::directory_entry& entry : entries) {
    const fs::file_status status = entry.symlink_status(error);
    if (error) return fail("Failed to inspect a knowledge note: " + core::system_error_text(error));
    // The status is that of the entry itself, so a linked note is passed over and not replaced by
    // a regular file.
    if (fs::is_directory(status) || fs::is_symlink(status) || entry.path().extension() != ".md") continue;
    auto text = read_text_file(entry.path());
    if (!text) return fail("Failed to read a knowledge note during migration: " + text.error());
    const std::string rewritten = rewrite_legacy_attachment_links(*text, pairs);
    // A note without a matching link is not written at all.
    if (rewritten == *text) continue;
    if (auto written = write_file_atomically(entry.path(), rewritten); !written) return fail(written.error());
    add_saturating(updated);
  }
  return updated;
}

// Moves what can be moved; `pairs` receives every file moved, also when a
// later one fails.
Result<void> move_entries(const fs::path& legacy, const fs::path& managed, LegacyAssetMigration& counts,
                          std::vector<AttachmentLinkPair>& pairs) {
  std::error_code error;
  fs::directory_iterator entries(legacy, error);
  if (error) return fail("Failed to scan legacy knowledge attachments: " + core::system_error_text(error));
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
    if (error) return fail("Failed to inspect a legacy attachment: " + core::system_error_text(error));
    const fs::file_status status = it->symlink_status(error);
    if (error) return fail("Failed to inspect a legacy attachment: " + core::system_error_text(error));
    const fs::path name = it->path().filename();
    if (fs::is_directory(status) || fs::is_symlink(status) || !is_movable_name(name)) {
      // Whatever stays behind has to be counted here, because the caller deletes the legacy folder
      // when `remaining` is 0.
      add_saturating(counts.remaining);
      continue;
    }
    const fs::path target = managed / name;
    // Asks about the entry itself, so a dangling link also counts as a taken name. A missing
    // target can be reported as an error, which is the normal case here.
    const fs::file_status taken = fs::symlink_status(target, error);
    if (error && !is_not_found(error))
      return fail("Failed to inspect a migrated knowledge attachment target: " + core::system_error_text(error));
    if (fs::exists(taken)) {
      add_saturating(counts.remaining);
      continue;
    }
    if (auto moved = move_legacy_attachment(it->path(), target); !moved) return moved;
    // Recorded only once the move has succeeded, so no note is pointed at a file that did not
    // arrive.
    pairs.emplace_back(legacy_attachment_link(name.native()), managed_attachment_link(name.native()));
    add_saturating(counts.moved);
  }
  // A failed increment can end the loop as if the folder were finished; the error tells the two
  // apart.
  if (error) return fail("Failed to inspect a legacy attachment: " + core::system_error_text(error));
  return {};
}

// Owns one descriptor and closes it on destruction. Copying is forbidden, since two owners would
// close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second close do nothing. The number may belong to another file by then, and
    // move_legacy_attachment closes its target before the destructor runs.
    fd_ = -1;
  }

 private:
  int fd_;
};

// Copies through a fixed buffer: 0, or the errno of the failed read or write.
int copy_bytes(int from, int to) {
  std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    // A signal interrupted the read before it got any data, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (const int failed = core::write_fd_bytes(to, {buffer.data(), static_cast<std::size_t>(got)}); failed != 0)
      return failed;
  }
}

}  // namespace

std::string rewrite_legacy_attachment_links(std::string_view text, const std::vector<AttachmentLinkPair>& pairs) {
  // With nothing moved there is nothing to look for, and parsing is spared.
  if (pairs.empty()) return std::string(text);
  Document document(cmark_parse_document(text.data(), text.size(), CMARK_OPT_SOURCEPOS), &cmark_node_free);
  const SourceLines lines(text);
  std::vector<Edit> edits;
  Iterator iterator(cmark_iter_new(document.get()), &cmark_iter_free);
  for (cmark_event_type event; (event = cmark_iter_next(iterator.get())) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iterator.get());
    const cmark_node_type type = cmark_node_get_type(node);
    // Links and images are visited on entry and again on exit; taking only the entry handles each
    // element once.
    if (event != CMARK_EVENT_ENTER || (type != CMARK_NODE_LINK && type != CMARK_NODE_IMAGE)) continue;
    const char* url = cmark_node_get_url(node);
    const std::string_view destination = url ? url : "";
    const auto pair = std::ranges::find(pairs, destination, &AttachmentLinkPair::first);
    if (pair == pairs.end()) continue;
    const auto start = lines.find_left(cmark_node_get_start_line(node), cmark_node_get_start_column(node),
                                       type == CMARK_NODE_IMAGE ? '!' : '[');
    const auto end = lines.find_left(cmark_node_get_end_line(node), cmark_node_get_end_column(node), ')');
    // Without both ends in the text the element's range is unknown, and the link is left as it is.
    if (!start || !end || *end < *start) continue;
    // The parser's URL has its escapes resolved, so a destination written differently in the
    // source may not be found; it then gets no edit.
    const auto at = legacy_link_in(text.substr(*start, *end - *start + 1), pair->first);
    if (at) edits.push_back({*start + *at, pair->first.size(), &pair->second});
  }
  // Each edit replaces only the destination, so an image inside a link and
  // the link itself are both rewritten; two elements naming one place count once.
  std::ranges::sort(edits, {}, &Edit::offset);
  const auto duplicates = std::ranges::unique(edits, {}, &Edit::offset);
  edits.erase(duplicates.begin(), duplicates.end());
  std::string out(text);
  // Works from the back, because a replacement of another length shifts what follows it. With
  // edits at 10 and 40, changing 40 first leaves offset 10 valid.
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) out.replace(edit->offset, edit->length, *edit->replacement);
  return out;
}

Result<void> move_legacy_attachment(const fs::path& source, const fs::path& target) {
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return fail("Failed to open a legacy knowledge attachment: " + core::system_error_text(errno));
  // O_EXCL makes the open fail if the name exists, which also covers a file that appeared after
  // move_entries looked.
  FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!to.valid()) return fail("Failed to publish a migrated knowledge attachment: " + core::system_error_text(errno));
  // Deleting the target is allowed because O_EXCL guarantees that this call created it. The
  // message is built before the call, so errno is read before close or remove can change it.
  auto discard = [&](std::string message) {
    to.close();
    std::error_code ignored;
    fs::remove(target, ignored);
    return fail(std::move(message));
  };
  if (const int failed = copy_bytes(from.get(), to.get()); failed != 0)
    return discard("Failed to copy a migrated knowledge attachment: " + core::system_error_text(failed));
  if (::fsync(to.get()) != 0)
    return discard("Failed to flush a migrated knowledge attachment: " + core::system_error_text(errno));
  to.close();
  // The source goes only after the copy has been synced, so a failed copy or sync leaves the
  // original in place.
  if (::unlink(source.c_str()) != 0)
    return fail("Failed to retire a legacy knowledge attachment: " + core::system_error_text(errno));
  return {};
}

Result<LegacyAssetMigration> migrate_legacy_knowledge_assets(const fs::path& config_dir) {
  const fs::path legacy = legacy_knowledge_assets_dir(config_dir);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(legacy, error);
  if (error && !is_not_found(error))
    return fail("Failed to inspect the legacy knowledge attachment directory: " + core::system_error_text(error));
  // No legacy folder is the normal state after a finished migration and gives zero counts.
  if (!fs::exists(status)) return LegacyAssetMigration{};
  if (!is_real_directory(status)) return fail("Legacy knowledge attachment path is not a real directory");
  const fs::path managed = knowledge_assets_dir(config_dir);
  if (auto ready = ensure_managed_attachment_dir(managed); !ready) return fail(ready.error());

  LegacyAssetMigration counts;
  std::vector<AttachmentLinkPair> pairs;
  // A failure is held back here, so that the links to files already moved are rewritten first.
  const Result<void> moved = move_entries(legacy, managed, counts, pairs);
  if (!pairs.empty()) {
    auto updated = rewrite_notes(knowledge_dir(config_dir), pairs);
    // If both steps failed, the move's error is the one reported, as the earlier of the two.
    if (!updated) return fail(moved ? updated.error() : moved.error());
    counts.updated = *updated;
  }
  if (!moved) return fail(moved.error());
  if (counts.remaining == 0) {
    // Removes an empty folder only; if an entry has appeared since the scan, this fails and
    // nothing is lost.
    fs::remove(legacy, error);
    if (error && !is_not_found(error))
      return fail("Failed to remove the retired knowledge attachment directory: " + core::system_error_text(error));
  }
  return counts;
}

}  // namespace orvane::memory
