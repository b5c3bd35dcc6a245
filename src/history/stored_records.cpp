#include "history/stored_records.h"

#include <algorithm>
#include <cstring>

#include "core/large_text.h"
#include "core/parallel_shares.h"
#include "history/compact_from_pretty.h"
#include "history/records_json.h"
#include "history/store.h"
#include "json/record.h"
#include "log/log.h"

namespace orvane::history {

namespace {

constexpr std::string_view kLogComponent = "[Transcription]";

// A record's text sits two levels deep in the file: each of its lines after
// the first carries four more spaces than the writer gives a record alone.
constexpr std::string_view kRecordIndent = "    ";
// Every record's text starts with its id (the first field, always written).
constexpr std::string_view kIdPrefix = "{\n      \"id\": \"";

std::string indented(std::string_view pretty) {
  std::string out;
  out.reserve(pretty.size() + pretty.size() / 8);
  for (const char c : pretty) {
    out.push_back(c);
    if (c == '\n') out += kRecordIndent;
  }
  return out;
}

// Whether `text` is `pretty` indented for its place in the file. Strings
// hold no raw line feed, so every line feed is the writer's own.
bool is_indented(std::string_view text, std::string_view pretty) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = pretty.find('\n');
    const std::string_view line = pretty.substr(0, end == std::string_view::npos ? end : end + 1);
    if (text.substr(at, line.size()) != line) return false;
    at += line.size();
    if (end == std::string_view::npos) return at == text.size();
    pretty.remove_prefix(line.size());
    if (text.substr(at, kRecordIndent.size()) != kRecordIndent) return false;
    at += kRecordIndent.size();
  }
}

// The id as it stands between the quotes of a record's text.
std::string_view written_id(std::string_view text) {
  if (!text.starts_with(kIdPrefix)) return {};
  const std::size_t start = kIdPrefix.size();
  for (std::size_t at = start; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      return text.substr(start, at - start);
    }
  }
  return {};
}

std::string written_form(std::string_view id) {
  std::string quoted = json::write_compact(std::string(id));
  return quoted.substr(1, quoted.size() - 2);
}

std::uint64_t id_hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

RecordMarks marks_of(const TranscriptionRecord& record) {
  return {.processing = record.status == "processing",
          .output_available = record.output_summary && record.output_summary->detail_state == "available",
          .fills_screenshots = record.screenshot_paths.empty() && (record.screenshot_path || record.agent_run_id)};
}

std::optional<TranscriptionRecord> read_stored(const StoredRecord& stored) {
  auto record = read_record(stored.text);
  if (record) return std::move(*record);
  // The text was checked when it was read or written by the writer.
  log::error(kLogTarget, "{} A held record no longer reads: {}", kLogComponent, record.error());
  return std::nullopt;
}

// The store object's two fields, read as its field table reads them, with
// `read_records` given the source at the records' array.
template <class ReadRecords>
Result<void> read_store_object(std::string_view text, std::string& version, ReadRecords&& read_records) {
  auto read_store = [&](json::Source& source) {
    bool has_version = false;
    bool has_records = false;
    source.begin_object();
    std::string_view key;
    while (source.next_key(key)) {
      if (key == "version") {
        if (has_version) source.duplicate_field(key);
        has_version = true;
        version = source.read_string("a string");
      } else if (key == "records") {
        if (has_records) source.duplicate_field(key);
        has_records = true;
        if (source.peek() != json::Kind::array) source.invalid_type("a sequence");
        read_records(source);
      } else {
        source.skip_value();
      }
    }
    if (!has_version) source.fail("missing field `version`");
    if (!has_records) source.fail("missing field `records`");
  };
  return json::read_text_with(text, read_store);
}

// One record read from its own text: held as it stands when that is the
// writer's form, else as the writer gives it (`differs`).
struct RecordCheck {
  StoredRecord stored;
  std::unique_ptr<TranscriptionRecord> differs;  // few or none, so held aside
};

std::optional<RecordCheck> check_record(std::string_view text) {
  auto record = read_record(text);
  if (!record) return std::nullopt;
  if (is_indented(text, json::write_pretty(*record)))
    return RecordCheck{{text, id_hash(record->id), marks_of(*record), compact_size_from_pretty(text)}, nullptr};
  return RecordCheck{{}, std::make_unique<TranscriptionRecord>(std::move(*record))};
}

// Records are read on up to a thread per core, and written compact on a
// few (the work there is mostly moving bytes), when they are many.
constexpr core::ShareSizes kReadShares{.items_per_thread = 2000, .max_threads = 8};
constexpr core::ShareSizes kCompactShares{.items_per_thread = 2000, .max_threads = 4};

}  // namespace

Result<StoredRecords> StoredRecords::read(std::shared_ptr<const HeldFile> file) {
  const std::string_view text = file->bytes();
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || text[first] != '{') {
    // Not the object the file always holds (the record array form, or no
    // JSON at all): the general reader gives the records or the message.
    auto store = json::read_text<TranscriptionStore>(text);
    if (!store) return fail(store.error());
    StoredRecords out = of(*store);
    out.file_differs_ = true;
    return out;
  }
  // First the file's structure, where each record's text lies; then the
  // records themselves, which stand alone, on several threads.
  StoredRecords out;
  std::vector<std::string_view> texts;
  auto locate_records = [&](json::Source& source) {
    source.begin_array();
    while (source.next_element()) {
      source.peek();
      const std::size_t start = source.text_offset().value_or(0);
      source.skip_value();
      texts.push_back(text.substr(start, source.text_offset().value_or(start) - start));
    }
  };
  if (auto done = read_store_object(text, out.version, locate_records); !done) return fail(done.error());

  std::vector<std::optional<RecordCheck>> checks(texts.size());
  core::in_shares(texts.size(), kReadShares, [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) checks[at] = check_record(texts[at]);
  });
  if (std::ranges::any_of(checks, [](const auto& check) { return !check; })) return read_in_order(std::move(file));

  out.file_ = std::move(file);
  for (auto& check : checks) {
    if (check->differs) {
      out.push_back_owned(*check->differs);
      out.file_differs_ = true;
    } else {
      out.records_.push_back(check->stored);
    }
  }
  out.index_all();
  return out;
}

// Record by record in the file's order, as one text: a record that does not
// read fails with its place in the file.
Result<StoredRecords> StoredRecords::read_in_order(std::shared_ptr<const HeldFile> file) {
  const std::string_view text = file->bytes();
  StoredRecords out;
  out.file_ = file;
  auto read_records = [&](json::Source& source) {
    source.begin_array();
    TranscriptionRecord record;
    while (source.next_element()) {
      source.peek();
      const std::size_t start = source.text_offset().value_or(0);
      record = TranscriptionRecord{};
      json::Codec<TranscriptionRecord>::read_into(source, record);
      const std::string_view stored = text.substr(start, source.text_offset().value_or(start) - start);
      if (is_indented(stored, json::write_pretty(record))) {
        out.records_.push_back({stored, id_hash(record.id), marks_of(record), compact_size_from_pretty(stored)});
      } else {
        out.push_back_owned(record);
        out.file_differs_ = true;
      }
    }
  };
  if (auto done = read_store_object(text, out.version, read_records); !done) return fail(done.error());
  out.index_all();
  return out;
}

StoredRecords StoredRecords::of(const TranscriptionStore& store) {
  StoredRecords out;
  out.version = store.version;
  for (const auto& record : store.records) out.push_back_owned(record);
  out.index_all();
  return out;
}

StoredRecord StoredRecords::owned(const TranscriptionRecord& record) {
  const std::string& text = owned_->emplace_back(indented(json::write_pretty(record)));
  return {text, id_hash(record.id), marks_of(record), compact_size_from_pretty(text)};
}

void StoredRecords::push_back_owned(const TranscriptionRecord& record) { records_.push_back(owned(record)); }

void StoredRecords::index_all() {
  const std::size_t count = records_.size();
  index_.clear();
  index_.reserve(count);
  for (std::size_t at = 0; at < count; ++at) index_.push_back({records_[at].id_hash, count - 1 - at});
  std::sort(index_.begin(), index_.end());
}

std::optional<std::size_t> StoredRecords::position_of(std::string_view id) const {
  const std::uint64_t hash = id_hash(id);
  auto it = std::upper_bound(index_.begin(), index_.end(), IdSlot{hash, SIZE_MAX});
  const std::string written = written_form(id);
  // The newest first: the highest age of the hash.
  while (it != index_.begin() && std::prev(it)->hash == hash) {
    --it;
    const std::size_t position = records_.size() - 1 - it->age;
    if (written_id(records_[position].text) == written) return position;
  }
  return std::nullopt;
}

std::optional<TranscriptionRecord> StoredRecords::find(std::string_view id) const {
  const auto position = position_of(id);
  if (!position) return std::nullopt;
  return read_stored(records_[*position]);
}

void StoredRecords::put(const TranscriptionRecord& record) {
  if (const auto position = position_of(record.id)) {
    records_[*position] = owned(record);
    return;
  }
  records_.push_front(owned(record));
  const IdSlot slot{records_.front().id_hash, records_.size() - 1};
  index_.insert(std::upper_bound(index_.begin(), index_.end(), slot), slot);
}

void StoredRecords::remove(std::string_view id) {
  const auto position = position_of(id);
  if (!position) return;
  const std::size_t age = records_.size() - 1 - *position;
  const IdSlot slot{records_[*position].id_hash, age};
  index_.erase(std::lower_bound(index_.begin(), index_.end(), slot));
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(*position));
  // Records newer than it move one step closer to the oldest.
  for (auto& other : index_) {
    if (other.age > age) --other.age;
  }
}

void StoredRecords::clear() {
  records_.clear();
  index_.clear();
  file_.reset();
  owned_ = std::make_shared<std::deque<std::string>>();
}

void StoredRecords::visit(const std::function<bool(const RecordMarks&)>& wanted,
                          const std::function<void(const TranscriptionRecord&)>& visit) const {
  for (const auto& stored : records_) {
    if (!wanted(stored.marks)) continue;
    if (auto record = read_stored(stored)) visit(*record);
  }
}

std::string StoredRecords::compact_text(const std::function<void(TranscriptionRecord&)>& fill) const {
  const std::string head = "{\"version\":" + json::write_compact(version) + ",\"records\":[";
  constexpr std::string_view kTail = "]}";
  // Records shown with their screenshot lists filled in are written whole
  // first; every other record's compact text is known in size beforehand,
  // so that each lands in its place and the records are written in shares.
  std::vector<std::pair<std::size_t, std::string>> filled;
  for (std::size_t at = 0; at < records_.size(); ++at) {
    if (!records_[at].marks.fills_screenshots) continue;
    if (auto record = read_stored(records_[at])) {
      fill(*record);
      filled.emplace_back(at, write_record_compact(*record));
    }
  }
  std::vector<std::size_t> starts;
  starts.reserve(records_.size() + 1);
  std::size_t bytes = head.size();
  auto next_filled = filled.begin();
  for (std::size_t at = 0; at < records_.size(); ++at) {
    if (at > 0) ++bytes;  // the comma before it
    starts.push_back(bytes);
    const bool whole = next_filled != filled.end() && next_filled->first == at;
    bytes += whole ? (next_filled++)->second.size() : records_[at].compact_size;
  }
  starts.push_back(bytes);
  bytes += kTail.size();

  std::string out;
  core::reserve_large_text(out, bytes);
  out.resize_and_overwrite(bytes, [&](char* buffer, std::size_t) {
    std::memcpy(buffer, head.data(), head.size());
    core::in_shares(records_.size(), kCompactShares, [&](std::size_t from, std::size_t to) {
      auto whole = std::lower_bound(filled.begin(), filled.end(), from,
                                    [](const auto& entry, std::size_t at) { return entry.first < at; });
      for (std::size_t at = from; at < to; ++at) {
        char* const start = buffer + starts[at];
        if (at > 0) start[-1] = ',';
        if (whole != filled.end() && whole->first == at) {
          std::memcpy(start, whole->second.data(), whole->second.size());
          ++whole;
        } else {
          write_compact_from_pretty(start, records_[at].text);
        }
      }
    });
    std::memcpy(buffer + starts.back(), kTail.data(), kTail.size());
    return bytes;
  });
  return out;
}

StoreFileText StoredRecords::file_text() const {
  StoreFileText file;
  std::size_t bytes = 64 + version.size();
  for (const auto& stored : records_) bytes += stored.text.size() + 6;
  file.text.reserve(bytes);
  file.text = "{\n  \"version\": " + json::write_compact(version) + ",\n  \"records\": [";
  file.offsets.reserve(records_.size());
  bool first = true;
  for (const auto& stored : records_) {
    file.text += first ? "\n    " : ",\n    ";
    first = false;
    file.offsets.push_back(file.text.size());
    file.text += stored.text;
  }
  file.text += records_.empty() ? "]\n}" : "\n  ]\n}";
  return file;
}

void StoredRecords::rebase(std::shared_ptr<const HeldFile> file, const std::vector<std::size_t>& offsets) {
  const std::string_view text = file->bytes();
  for (std::size_t at = 0; at < records_.size(); ++at)
    records_[at].text = text.substr(offsets[at], records_[at].text.size());
  file_ = std::move(file);
  owned_ = std::make_shared<std::deque<std::string>>();
  file_differs_ = false;
}

}  // namespace orvane::history
