/*
 * Turns store changes into journal lines and back. encode_changes starts each line with the
 * change's kind letter and adds a JSON body unless it is a clear; decode_journal checks the header
 * and hands each whole line to decode_line. Writing takes the letters from the Kind values while
 * decode_line compares literals, so both must change together.
 */
#include "history/journal.h"

#include <fmt/format.h>

#include "json/read_write.h"

namespace orvane::history {

StoreChange StoreChange::put(TranscriptionRecord record) {
  StoreChange change;
  change.kind = Kind::put;
  change.record = std::move(record);
  return change;
}

StoreChange StoreChange::remove(std::string id) {
  StoreChange change;
  change.kind = Kind::remove;
  change.id = std::move(id);
  return change;
}

StoreChange StoreChange::clear() { return StoreChange{}; }

std::string encode_changes(const std::vector<StoreChange>& changes) {
  std::string lines;
  for (const auto& change : changes) {
    lines.push_back(static_cast<char>(change.kind));
    if (change.kind == StoreChange::Kind::put) {
      lines.push_back(' ');
      lines += write_record_compact(change.record);  // control characters are escaped: one line
    } else if (change.kind == StoreChange::Kind::remove) {
      lines.push_back(' ');
      lines += json::write_compact(change.id);
    }
    lines.push_back('\n');
  }
  return lines;
}

namespace {

Result<StoreChange> decode_line(std::string_view line) {
  if (line == "C") return StoreChange::clear();
  // Also keeps line[1] in range; an empty line fails here.
  if (line.size() < 2 || line[1] != ' ') return fail("unknown change");
  const std::string_view body = line.substr(2);
  if (line[0] == 'P') {
    auto record = read_record(body);
    if (!record) return fail(record.error());
    return StoreChange::put(std::move(*record));
  }
  if (line[0] == 'D') {
    auto id = json::read_text<std::string>(body);
    if (!id) return fail(id.error());
    return StoreChange::remove(std::move(*id));
  }
  return fail("unknown change");
}

}  // namespace

Result<JournalContents> decode_journal(std::string_view bytes) {
  JournalContents contents;
  if (!bytes.starts_with(kJournalHeader)) {
    // A header cut short is a journal that never got its first change.
    if (kJournalHeader.starts_with(bytes)) return contents;
    return fail("unknown journal header");
  }
  std::size_t at = kJournalHeader.size();
  std::size_t line_number = 1;
  // Append position for the next change. With the 25-byte header, then "C\n" and a torn "P {", it
  // ends at 27, leaving three bytes beyond.
  contents.intact_bytes = at;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) break;  // torn: never synced, never acknowledged
    ++line_number;
    auto change = decode_line(bytes.substr(at, end - at));
    if (!change) return fail(fmt::format("line {}: {}", line_number, change.error()));
    contents.changes.push_back(std::move(*change));
    at = end + 1;
    contents.intact_bytes = at;
  }
  return contents;
}

}  // namespace orvane::history
