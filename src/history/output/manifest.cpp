/*
 * Keeps the multimodal output of a record as a folder with a JSON manifest, from staging to
 * clean-up. An output is first built in a uniquely named staging folder owned by a
 * StagedOutputHistory, then published by renaming that folder to the record's own; until then,
 * dropping the owner deletes it. Reading checks the folder, the manifest's type and size, and that
 * it belongs to the record. At startup a sweep under the history store lock removes entries that
 * no record with available output claims, along with leftover staging folders and generated
 * images.
 */
#include "history/output/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/config_dir.h"
#include "core/system_error.h"
#include "core/uuid.h"
#include "history/file_io.h"
#include "history/live_store.h"
#include "history/output/manifest_json.h"
#include "history/output/output_paths.h"
#include "history/output/output_removal.h"
#include "history/path_ids.h"
#include "history/store.h"

namespace orvane::history {

namespace {

// The output commands name the history in their own words.
std::string as_history_failure(const std::string& error) {
  // Only the prefix is swapped and the cause is kept: "Failed to read transcriptions: X" becomes
  // "Failed to read transcription history: X". Other errors pass through unchanged.
  for (const auto& [from, to] : {std::pair{"Failed to read transcriptions: ", "Failed to read transcription history: "},
                                 std::pair{"Failed to parse transcriptions: ", "Failed to parse transcription history: "}}) {
    if (error.starts_with(from)) return to + error.substr(std::string_view(from).size());
  }
  return error;
}

// Removes one root entry: a real directory with its contents, anything else
// (a file, a link) as itself without following it.
Result<void> remove_root_entry(const fs::path& path, fs::file_type type) {
  std::error_code error;
  if (type == fs::file_type::directory) {
    fs::remove_all(path, error);
    if (error) return fail("Failed to remove orphaned output history: " + core::system_error_text(error));
  } else {
    fs::remove(path, error);
    if (error) return fail("Failed to remove unsafe output history entry: " + core::system_error_text(error));
  }
  return {};
}

// Creates the file readable and writable by its owner only, and syncs it before reporting success,
// so the manifest's contents have been flushed before the folder can be published.
Result<void> write_manifest_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    // Saved first, because close may overwrite errno. When fdopen fails the descriptor still
    // belongs to this function; once it succeeds, fclose closes both.
    const int open_errno = errno;
    if (fd >= 0) ::close(fd);
    return fail("Failed to create output history manifest: " + core::system_error_text(open_errno));
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int write_errno = errno;
  if (!written) {
    std::fclose(file);
    return fail("Failed to write output history manifest: " + core::system_error_text(write_errno));
  }
  // fflush hands stdio's buffer to the kernel and fsync then pushes it to disk. In the reverse
  // order, buffered bytes would miss the sync.
  if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
    const int sync_errno = errno;
    std::fclose(file);
    return fail("Failed to sync output history manifest: " + core::system_error_text(sync_errno));
  }
  std::fclose(file);
  return {};
}

}  // namespace

// Takes ownership of `dir`: the folder is deleted with this object unless it has been renamed
// away.
StagedOutputHistory::StagedOutputHistory(fs::path dir, TranscriptionOutputSummary summary)
    : dir_(std::move(dir)), summary_(std::move(summary)) {}

// The exchange leaves the source with an empty path, which remove_dir takes as owning nothing. A
// plain move would not guarantee an empty path, and the folder could be deleted through the
// source.
StagedOutputHistory::StagedOutputHistory(StagedOutputHistory&& other) noexcept
    : dir_(std::exchange(other.dir_, {})), summary_(std::move(other.summary_)) {}

StagedOutputHistory& StagedOutputHistory::operator=(StagedOutputHistory&& other) noexcept {
  // Without this check, assigning an object to itself would delete its own folder.
  if (this != &other) {
    remove_dir();
    dir_ = std::exchange(other.dir_, {});
    summary_ = std::move(other.summary_);
  }
  return *this;
}

StagedOutputHistory::~StagedOutputHistory() { remove_dir(); }

// Best effort, as it also runs in the destructor: a failure is dropped. After publishing, `dir_`
// still holds the old staging path, but nothing is there any more and remove_all does nothing.
void StagedOutputHistory::remove_dir() {
  if (dir_.empty()) return;
  std::error_code error;
  fs::remove_all(dir_, error);
  dir_.clear();
}

std::string write_manifest_pretty(const StoredOutputManifest& manifest) { return json::write_pretty(manifest); }

Result<StoredOutputManifest> read_manifest_text(std::string_view text) {
  return json::read_text<StoredOutputManifest>(text);
}

TranscriptionOutputSummary new_output_history_entry(const OutputHistoryInput& input, std::string_view detail_state) {
  TranscriptionOutputSummary summary;
  summary.schema_version = 1;
  // Clamped to the largest 32-bit value instead of wrapping. The fallback summary is built before
  // staging checks the attachment limit, so the count can be above that limit here.
  summary.attachment_count =
      static_cast<std::uint32_t>(std::min<std::size_t>(input.attachments.size(), 4'294'967'295u));
  summary.text_delivery = input.text_delivery;
  summary.attachment_delivery = input.attachment_delivery;
  summary.send_verification = input.send_verification;
  summary.detail_state = std::string(detail_state);
  return summary;
}

Result<TranscriptionRecord> find_transcription_record(const fs::path& config_dir, std::string_view record_id) {
  // The id is checked before any lookup.
  if (auto valid = check_path_id(record_id, "record"); !valid) return fail(valid.error());
  auto found = find_history_record(config_dir, record_id);
  if (!found) return fail(as_history_failure(found.error()));
  // The outer result carries a read failure and the inner optional says whether the record exists;
  // both end as errors here.
  if (*found) return std::move(**found);
  return fail("Transcription record not found");
}

// An empty optional means that the record has no output folder. A folder that exists but has a
// missing, malformed or foreign manifest is an error.
Result<std::optional<StoredOutputManifest>> read_output_manifest(const fs::path& config_dir,
                                                                 std::string_view record_id) {
  auto dir = output_history_record_dir(config_dir, record_id);
  if (!dir) return fail(dir.error());
  std::error_code error;
  if (!fs::exists(*dir, error)) return std::nullopt;
  // Unlike exists, symlink_status does not follow links, so a link to a directory is refused. The
  // manifest below is checked in the same way.
  const auto status = fs::symlink_status(*dir, error);
  if (error) return fail("Failed to inspect output history: " + core::system_error_text(error));
  if (status.type() != fs::file_type::directory) return fail("Output history path is not a real directory");
  const fs::path manifest = *dir / kManifestFile;
  const auto manifest_status = fs::symlink_status(manifest, error);
  if (error || manifest_status.type() == fs::file_type::not_found) return fail("Output history manifest is missing");
  if (manifest_status.type() != fs::file_type::regular) return fail("Output history manifest is invalid");
  // The size is checked before reading, so an oversized manifest is not loaded into memory.
  const auto size = fs::file_size(manifest, error);
  if (error || size == 0 || size > kMaxManifestBytes) return fail("Output history manifest is invalid");
  auto text = read_file_bytes(manifest);
  if (!text) return fail("Failed to read output history manifest: " + text.error());
  auto parsed = read_manifest_text(*text);
  if (!parsed) return fail("Failed to parse output history manifest: " + parsed.error());
  // A folder copied or renamed to another record's id is caught here, since the manifest still
  // names its original record.
  if (parsed->schema_version != 1 || parsed->record_id != record_id)
    return fail("Output history manifest does not belong to this record");
  if (parsed->attachments.size() > kMaxOutputAttachments) return fail("Output history contains too many attachments");
  return std::optional<StoredOutputManifest>(std::move(*parsed));
}

// Builds the complete folder without touching the record's published one, so a failure partway
// leaves earlier history as it was.
Result<StagedOutputHistory> stage_output_history(const fs::path& config_dir, std::string_view record_id,
                                                 const OutputHistoryInput& input,
                                                 const KnowledgeInspector& inspect_knowledge) {
  if (auto valid = check_path_id(record_id, "record"); !valid) return fail(valid.error());
  if (input.attachments.size() > kMaxOutputAttachments) return fail("Output history contains too many attachments");
  const fs::path staging_root = output_history_root(config_dir) / kStagingDir;
  if (auto made = create_private_dirs(staging_root); !made)
    return fail("Failed to create output history directory: " + made.error());
  // A fresh UUID per call keeps two stagings of the same record apart.
  const fs::path dir = staging_root / core::uuid_v4();
  if (auto made = create_private_dirs(dir); !made)
    return fail("Failed to create output history directory: " + made.error());
  // Created before the imports, so that each early return below deletes the folder and whatever
  // was copied into it.
  StagedOutputHistory staged(dir, new_output_history_entry(input, "available"));

  StoredOutputManifest manifest;
  // Copies just the delivery fields, which both types share through the OutputDelivery base; the
  // id and attachments are filled in separately.
  static_cast<OutputDelivery&>(manifest) = input;
  manifest.record_id = std::string(record_id);
  for (const auto& attachment : input.attachments)
    manifest.attachments.push_back(import_output_attachment(config_dir, dir, attachment, inspect_knowledge));
  const std::string text = write_manifest_pretty(manifest);
  // The same limit that read_output_manifest applies, so a manifest too large to be read back is
  // never published.
  if (text.size() > kMaxManifestBytes) return fail("Output history manifest exceeds the safety limit");
  if (auto written = write_manifest_file(dir / kManifestFile, text); !written) return fail(written.error());
  return staged;
}

// The rename moves the finished folder in one step, so a reader finds either no folder or a
// complete one. finalize_record calls this with the history store lock held.
Result<void> publish_output_history(const fs::path& config_dir, std::string_view record_id,
                                    const StagedOutputHistory& staged) {
  auto dir = output_history_record_dir(config_dir, record_id);
  if (!dir) return fail(dir.error());
  // Checked explicitly because a POSIX rename would silently replace an empty directory.
  if (entry_exists(*dir)) return fail("Output history already exists for this record");
  std::error_code error;
  fs::rename(staged.dir(), *dir, error);
  if (error) return fail("Failed to publish output history: " + core::system_error_text(error));
  return {};
}

// Taking the parameter by value is what does the work: its destructor deletes the folder.
void discard_staged_output_history(StagedOutputHistory staged) { (void)staged; }

// Removes what `records` does not claim and returns the number of root entries removed, counting
// the staging folder as one. Staging does not take the history store lock and its folder is
// removed whatever it holds, so this must not run while an output is being staged.
Result<std::size_t> sweep_output_history(const fs::path& config_dir, const std::vector<TranscriptionRecord>& records) {
  const fs::path root = output_history_root(config_dir);
  std::error_code error;
  if (!fs::exists(root, error)) {
    // Generated images are cleared even when no output has ever been stored.
    if (auto cleared = clear_generated_image_dir(config_dir); !cleared) return fail(cleared.error());
    return 0;
  }
  const auto root_status = fs::symlink_status(root, error);
  if (error) return fail("Failed to inspect output history directory: " + core::system_error_text(error));
  if (root_status.type() != fs::file_type::directory) return fail("Output history root is not a real directory");

  // These views point into `records`, which must stay unchanged during the sweep.
  std::vector<std::string_view> keep;
  for (const auto& record : records) {
    if (record.output_summary && record.output_summary->detail_state == "available") keep.push_back(record.id);
  }
  // The listing is taken whole first, so removals cannot disturb it.
  std::vector<fs::path> paths;
  fs::directory_iterator entries(root, error);
  if (error) return fail("Failed to read output history directory: " + core::system_error_text(error));
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    paths.push_back(entries->path());
  }
  if (error) return fail("Failed to read output history entry: " + core::system_error_text(error));
  std::size_t removed = 0;
  for (const auto& path : paths) {
    const std::string name = path.filename().string();
    const auto type = fs::symlink_status(path, error).type();
    if (error) return fail("Failed to inspect output history entry: " + core::system_error_text(error));
    const bool is_staging = name == kStagingDir;
    // The staging folder goes even if a record id happens to equal its name. Other entries stay
    // only if their name is the id of a record with available output.
    if (!is_staging && std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    std::optional<StoredOutputManifest> manifest;
    if (!is_staging) {
      // Read before the folder is removed, because the manifest is what names the generated
      // sources. One that cannot be read does not stop the removal.
      if (auto read = read_output_manifest(config_dir, name); read && *read) manifest = std::move(**read);
    }
    if (auto gone = remove_root_entry(path, type); !gone) return fail(gone.error());
    // Sources are deleted only once the folder is gone; a failed removal returns above and leaves
    // them in place.
    if (manifest) remove_generated_image_sources(config_dir, manifest->attachments);
    ++removed;
  }
  if (auto cleared = clear_generated_image_dir(config_dir); !cleared) return fail(cleared.error());
  return removed;
}

Result<std::size_t> cleanup_output_history_at_startup() {
  // Held through both the read and the sweep, so no finalisation can publish a folder after the
  // list was taken and lose it to the sweep.
  std::lock_guard hold(history_store_lock());
  auto config_dir = core::app_config_dir();
  if (!config_dir) return fail(config_dir.error());
  // Only records whose output is available keep their folders.
  std::vector<TranscriptionRecord> with_output;
  auto read = read_history(*config_dir, [&](const LiveHistory& history) {
    // The marks select the records to visit, and those are copied because the list is used after
    // read_history has returned.
    history.records.visit([](const RecordMarks& marks) { return marks.output_available; },
                          [&](const TranscriptionRecord& record) { with_output.push_back(record); });
  });
  // Stopping here is essential: sweeping with an empty or partial list would delete the folders of
  // records that still need them.
  if (!read) return fail(read.error());
  return sweep_output_history(*config_dir, with_output);
}

}  // namespace orvane::history
