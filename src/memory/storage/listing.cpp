/*
 * Merges summaries of the style and dictionary core files with those of the knowledge folder's
 * notes into one list, newest first. The notes come from list_folder_notes, which takes over the
 * summaries kept from the folder's last listing; that store is shared by the whole process and
 * guarded by one lock. A listing copies its result out and then puts its notes back in the store,
 * so the next one can reuse them. The snapshot functions at the end work apart from this and read,
 * check and hash whole files.
 */
#include "memory/storage/listing.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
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
#include "memory/storage/core_memory.h"
#include "memory/storage/file_text.h"
#include "memory/storage/listing_notes.h"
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

// The header declares this instantiation extern, so other units link against the code generated
// here.
template struct RecordCodec<memory::KnowledgeNoteSummary>;
}  // namespace orvane::json

namespace orvane::memory {

namespace {

// Description, headings and role stay unset, so a core file's JSON leaves those keys out.
KnowledgeNoteSummary core_summary(const MemoryDocument& document) {
  KnowledgeNoteSummary summary;
  summary.id = document.meta.id;
  summary.title = document.meta.title;
  summary.body_preview = core::truncate_chars(document.content, kBodyPreviewChars);
  summary.updated_at = document.meta.updated_at;
  summary.type = document.meta.type;
  return summary;
}

// The notes of the last listing of each knowledge folder: a listing reads
// again only the notes whose files changed since.
std::mutex& kept_lock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<std::string, std::vector<ListedNote>>& kept_notes() {
  static std::unordered_map<std::string, std::vector<ListedNote>> kept;
  return kept;
}

}  // namespace

Result<std::vector<KnowledgeNoteSummary>> list_memory_documents() {
  std::vector<KnowledgeNoteSummary> summaries;
  for (const MemoryType slot : {MemoryType::style, MemoryType::dictionary}) {
    // A core file that fails to load is left out without failing the listing.
    if (auto document = load_core_memory(slot)) summaries.push_back(core_summary(*document));
  }
  auto knowledge = ensure_knowledge_dir();
  if (!knowledge) return fail(knowledge.error());
  const std::unique_ptr<DIR, int (*)(DIR*)> folder_entries(::opendir(knowledge->c_str()), ::closedir);
  if (!folder_entries) {
    // Saved at once, since path_exists may change errno before the warning is built.
    const int failure = errno;
    // A folder that vanished after it was ensured is no cause for a warning; either way the core
    // files are still listed.
    if (path_exists(*knowledge))
      log::warn(kStorageLog, "Failed to read memory note directory \"{}\": {}", knowledge->string(),
                core::system_error_text(failure));
    return summaries;
  }
  // Held until the return: list_folder_notes empties `kept`, and a second listing in between would
  // find nothing to reuse.
  std::lock_guard lock(kept_lock());
  std::vector<ListedNote>& kept = kept_notes()[knowledge->string()];
  std::vector<ListedNote> notes = list_folder_notes(*knowledge, folder_entries.get(), kept);
  // Newest first, the core files among the notes; a note's id is its file
  // name without ".md", so no two notes of the folder share one.
  std::vector<std::pair<UtcTime, const KnowledgeNoteSummary*>> order;
  order.reserve(summaries.size() + notes.size());
  // The pairs point into `summaries` and `notes`, so neither may grow or shrink until the copies
  // are made.
  for (const auto& summary : summaries) order.emplace_back(summary.updated_at, &summary);
  for (const auto& note : notes) order.emplace_back(note.summary.updated_at, &note.summary);
  // Equal times keep their insertion order: with times 5, 9 and 5 for style, dictionary and a
  // note, the result is dictionary, style, note.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Sized beforehand, so that each share fills only its own slots.
  std::vector<KnowledgeNoteSummary> newest_first(order.size());
  core::in_shares(order.size(), kNoteShares, [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) newest_first[at] = *order[at].second;
  });
  kept = std::move(notes);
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
  // Hashed before the bytes are moved into `text`.
  snapshot.digest = core::sha256_hex(*bytes);
  snapshot.text = std::move(*bytes);
  return snapshot;
}

std::vector<BuiltinKnowledgeTarget> builtin_knowledge_targets(const fs::path& folder,
                                                              const std::vector<BuiltinKnowledgeKind>& kinds) {
  std::vector<BuiltinKnowledgeTarget> targets;
  // A missing or unreadable file still yields a target, so the result matches `kinds` in length.
  for (const BuiltinKnowledgeKind kind : kinds) {
    targets.push_back({kind, read_text_file_digest(folder / (std::string(builtin_knowledge_title(kind)) + ".md"))});
  }
  return targets;
}

}  // namespace orvane::memory
