/*
 * Receives an attachment in chunks and publishes it in the assets folder. Start reserves an id and
 * writes two staging files, a payload (.part) and its metadata (.json); append adds chunks to the
 * payload; commit checks the size, links the payload into assets and drops the staging files.
 * These files are the only session state, so the payload's size is the next offset. One mutex is
 * held for the whole of each operation. In append and commit, a failure after the id is accepted
 * ends the upload, except for a wrong offset.
 */
#include "memory/assets/knowledge_upload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "core/read_file.h"
#include "core/system_error.h"
#include "core/text.h"
#include "core/uuid.h"
#include "core/write_fd.h"
#include "log/log.h"
#include "memory/assets/attachment_names.h"
#include "memory/assets/knowledge_asset_json.h"
#include "memory/assets/model_links.h"
#include "memory/assets/upload_names.h"
#include "memory/log_targets.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {
constexpr int kIdAttempts = 8;
constexpr std::size_t kMaxMediaTypeBytes = 128;

// One lock for all ids and config folders, within this process only. std::mutex is not recursive,
// so the public functions that take it must not call each other.
std::mutex& attachment_upload_lock() {
  static std::mutex lock;
  return lock;
}

// Creates a new file (never an existing one) holding `bytes`; the errno of a failure.
int create_new_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL fails with EEXIST when the name is taken, which allocate_upload relies on to try
  // another id. Mode 0600 limits the file to its owner and carries over to the published
  // attachment, since publishing links the same file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const int error = core::write_fd_bytes(fd, bytes);
  ::close(fd);
  return error;
}

bool is_regular(const fs::file_status& status) { return status.type() == fs::file_type::regular; }

// True if at least one of the two files was removed. A missing file is normal, as an upload can
// fail before its metadata exists; other errors are logged and do not stop the second removal.
bool remove_upload_staging_files(const UploadStagingPaths& paths) {
  bool removed = false;
  for (const fs::path& path : {paths.payload_path, paths.metadata_path}) {
    if (::unlink(path.c_str()) == 0) {
      removed = true;
    } else if (errno != ENOENT) {
      log::warn(kAssetsLog, "[KnowledgeAsset] Failed to remove a private upload temp file");
    }
  }
  return removed;
}

// Tests characters, not bytes: the UTF-8 form of U+00C0 contains the byte 0x80, which a byte test
// would take for a control character. An empty string passes.
bool is_media_type_valid(const std::string& media_type) {
  if (media_type.size() > kMaxMediaTypeBytes) return false;
  for (const char32_t c : core::decode_chars(media_type)) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

// Touches only names of the kind made here, a canonical id followed by .part or .json, so a
// foreign file in the folder stays. An entry whose type or time cannot be read is skipped and does
// not block the new upload.
void clean_stale_upload_sessions(const fs::path& staging_dir) {
  std::error_code error;
  fs::directory_iterator entries(staging_dir, error);
  if (error) {
    log::warn(kAssetsLog, "[KnowledgeAsset] Failed to clean stale upload sessions");
    return;
  }
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || !core::checked_utf8(name)) continue;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if ((extension != "part" && extension != "json") || !parse_canonical_upload_id(name.substr(0, dot))) continue;
    std::error_code entry_error;
    if (!is_regular(entry.symlink_status(entry_error)) || entry_error) continue;
    const auto written = entry.last_write_time(entry_error);
    if (entry_error || written > now) continue;
    if (std::chrono::floor<std::chrono::seconds>(now - written).count() >= static_cast<long>(kStaleUploadAgeSecs)) {
      fs::remove(entry.path(), entry_error);
    }
  }
}

Result<UploadMetadata> read_upload_metadata(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link in place of the metadata file is refused
  // instead of read.
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() == fs::file_type::not_found) return fail("Attachment upload does not exist");
  if (!is_regular(status)) return fail("Attachment upload metadata is not a regular file");
  auto text = core::read_file_bytes(path);
  if (!text) return fail("Failed to read attachment upload: " + core::system_error_text(text.error()));
  auto metadata = json::read_text<UploadMetadata>(*text);
  if (!metadata) return fail("Attachment upload metadata is invalid");
  return metadata;
}

// The staging checks shared by append and commit: the metadata of this id
// and the size of a payload that is a regular file. A failure discards.
Result<std::pair<UploadMetadata, std::uint64_t>> checked_upload(const UploadStagingPaths& paths,
                                                                std::string_view upload_id) {
  auto metadata = read_upload_metadata(paths.metadata_path);
  if (!metadata) return fail(metadata.error());
  // The id is the name of the file just read, so this refuses metadata stored under another
  // upload's name.
  if (metadata->upload_id != upload_id) return fail("Attachment upload metadata does not match the request");
  std::error_code error;
  const fs::file_status status = fs::symlink_status(paths.payload_path, error);
  if (error || status.type() == fs::file_type::not_found) return fail("Attachment upload does not exist");
  if (!is_regular(status)) return fail("Attachment upload payload is not a regular file");
  const std::uintmax_t size = fs::file_size(paths.payload_path, error);
  if (error) return fail("Attachment upload does not exist");
  return std::pair{std::move(*metadata), static_cast<std::uint64_t>(size)};
}

// Ends the upload, then fails with the message.
std::unexpected<std::string> discard(const UploadStagingPaths& paths, std::string message) {
  remove_upload_staging_files(paths);
  return fail(std::move(message));
}

// The empty payload file is itself the reservation of the id. Only a name already taken earns
// another try; any other error ends the loop at once.
Result<std::string> allocate_upload(const fs::path& staging_dir) {
  for (int attempt = 0; attempt < kIdAttempts; ++attempt) {
    std::string id = core::uuid_v4();
    const int error = create_new_file(staging_dir / (id + ".part"), {});
    if (error == 0) return id;
    if (error != EEXIST) return fail("Failed to begin attachment upload: " + core::system_error_text(error));
  }
  return fail("Failed to allocate a unique attachment upload id");
}

// Links the payload into the assets folder under the first free name.
Result<std::string> publish_without_overwrite(const fs::path& payload, const fs::path& assets_dir,
                                              const std::string& file_name) {
  // link() refuses an existing name in the same step that would create it, so no other writer can
  // slip in between a test and the creation. With photo.png taken, n = 2 tries "photo (2).png".
  // The counter is 64-bit because a 32-bit one would wrap at the upper bound and the loop would
  // not end.
  for (std::uint64_t n = 1; n <= std::numeric_limits<std::uint32_t>::max(); ++n) {
    std::string candidate = n == 1 ? file_name : collision_file_name(file_name, static_cast<std::uint32_t>(n));
    if (::link(payload.c_str(), (assets_dir / candidate).c_str()) == 0) return candidate;
    if (errno != EEXIST) {
      return fail("Failed to publish attachment without overwrite: " + core::system_error_text(errno));
    }
  }
  return fail("Too many attachment filename collisions");
}

// Commit calls this before the attachment gets its final name, so that name is not given to data
// the system failed to write out. The errno is saved before close, which may change it.
Result<void> flush_payload(const fs::path& payload) {
  const int fd = ::open(payload.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to flush attachment upload: " + core::system_error_text(errno));
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) return fail("Failed to flush attachment upload: " + core::system_error_text(error));
  return {};
}

}  // namespace

// Staging lies under config_dir/memory, as the assets folder does. Publishing by hard link needs
// both on one file system; across two, link() fails with EXDEV.
fs::path knowledge_asset_imports_dir(const fs::path& config_dir) {
  return config_dir / "memory" / ".system" / "knowledge-asset-imports";
}

// Accepts only the lower-case hyphenated form of 36 characters. Other UUID spellings are parsed
// just to get their own message: a braced or upper-case id is "not canonical", a wrong length or a
// stray letter is "invalid". As only hex digits and hyphens can pass, an accepted id works as a
// file name and cannot contain a path separator.
Result<void> parse_canonical_upload_id(std::string_view upload_id) {
  // The forms a UUID parser knows: 32 digits, hyphenated, braced or behind "urn:uuid:".
  std::string_view body = upload_id;
  if (body.size() == 45 && core::ascii_lower(body.substr(0, 9)) == "urn:uuid:") body.remove_prefix(9);
  if (body.size() == 38 && body.front() == '{' && body.back() == '}') body = body.substr(1, 36);
  std::string digits;
  if (body.size() == 36) {
    for (std::size_t i = 0; i < body.size(); ++i) {
      const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
      if (hyphen_place != (body[i] == '-')) return fail("Invalid attachment upload id");
      if (!hyphen_place) digits += body[i];
    }
  } else if (body.size() == 32) {
    digits = body;
  } else {
    return fail("Invalid attachment upload id");
  }
  for (const char c : digits) {
    if (hex_digit_value(c) < 0) return fail("Invalid attachment upload id");
  }
  const std::string lower = core::ascii_lower(digits);
  // Groups of 8, 4, 4, 4 and 12 digits. Comparing with the untouched input rejects a prefix,
  // braces, capitals and missing hyphens in one test.
  const std::string canonical = fmt::format("{}-{}-{}-{}-{}", lower.substr(0, 8), lower.substr(8, 4),
                                            lower.substr(12, 4), lower.substr(16, 4), lower.substr(20));
  if (canonical != upload_id) return fail("Attachment upload id is not canonical");
  return {};
}

Result<UploadStagingPaths> upload_staging_paths(const fs::path& config_dir, std::string_view upload_id) {
  if (auto parsed = parse_canonical_upload_id(upload_id); !parsed) return fail(parsed.error());
  const fs::path folder = knowledge_asset_imports_dir(config_dir);
  const std::string id(upload_id);
  return UploadStagingPaths{folder / (id + ".part"), folder / (id + ".json")};
}

Result<UploadSessionInfo> start_knowledge_asset_upload(const fs::path& config_dir, const BeginUploadRequest& request) {
  std::lock_guard hold(attachment_upload_lock());
  if (request.total_bytes == 0) return fail("Attachment is empty");
  if (request.media_type && !is_media_type_valid(*request.media_type)) return fail("Attachment media type is invalid");
  const fs::path staging_dir = knowledge_asset_imports_dir(config_dir);
  if (auto ensured = ensure_managed_attachment_dir(staging_dir); !ensured) return fail(ensured.error());
  clean_stale_upload_sessions(staging_dir);
  // Prepared here as well as in commit, so an unusable folder is reported before the client sends
  // any data.
  if (auto ensured = ensure_managed_attachment_dir(knowledge_assets_dir(config_dir)); !ensured) {
    return fail(ensured.error());
  }
  // Only a paste with a generic name gets a generated one; other uploads keep the name they came
  // with. Either goes through the sanitiser, because it later names a file in assets.
  const bool generic_paste =
      request.source == KnowledgeAssetUploadSource::paste && is_generic_paste_name(request.file_name);
  const std::string file_name = sanitize_upload_file_name(
      generic_paste ? paste_image_file_name(std::chrono::system_clock::now(), request.media_type) : request.file_name);
  auto id = allocate_upload(staging_dir);
  if (!id) return fail(id.error());
  const UploadStagingPaths paths{staging_dir / (*id + ".part"), staging_dir / (*id + ".json")};
  const std::string metadata = json::write_compact(UploadMetadata{*id, file_name, request.media_type, request.total_bytes});
  // The payload already exists at this point, so a failure must remove it along with any
  // half-written metadata.
  if (const int error = create_new_file(paths.metadata_path, metadata); error != 0) {
    return discard(paths, "Failed to begin attachment upload: " + core::system_error_text(error));
  }
  return UploadSessionInfo{std::move(*id), 0, kMaxUploadChunkBytes};
}

Result<UploadProgress> append_knowledge_asset_chunk(const fs::path& config_dir, const AppendChunkRequest& request) {
  std::lock_guard hold(attachment_upload_lock());
  auto paths = upload_staging_paths(config_dir, request.upload_id);
  if (!paths) return fail(paths.error());
  auto upload = checked_upload(*paths, request.upload_id);
  if (!upload) return discard(*paths, upload.error());
  const auto& [metadata, size] = *upload;
  // This mismatch keeps the upload: a client that repeated or skipped a chunk learns the expected
  // offset and can go on from there.
  if (request.offset != size) {
    return fail(fmt::format("Attachment chunk offset mismatch: expected {}, received {}", size, request.offset));
  }
  const std::uint64_t length = request.chunk.size();
  if (length == 0 || length > kMaxUploadChunkBytes) return discard(*paths, "Attachment chunk has an invalid size");
  // Tested by subtraction, as offset + length could wrap around and slip under the declared total.
  if (request.offset > std::numeric_limits<std::uint64_t>::max() - length) {
    return discard(*paths, "Attachment size overflow");
  }
  const std::uint64_t next_offset = request.offset + length;
  // With 10 bytes declared and 4 stored, a chunk of 6 gives 10 and completes the payload; a chunk
  // of 7 gives 11 and ends the upload.
  if (next_offset > metadata.total_bytes) return discard(*paths, "Attachment chunks exceed the declared size");
  const int fd = ::open(paths->payload_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int error = fd < 0 ? errno : core::write_fd_bytes(fd, request.chunk);
  if (fd >= 0) ::close(fd);
  // A failed write may have stored part of the chunk, which would leave the payload at a size the
  // client does not know.
  if (error != 0) return discard(*paths, "Failed to append attachment chunk: " + core::system_error_text(error));
  return UploadProgress{request.upload_id, next_offset, next_offset == metadata.total_bytes};
}

Result<KnowledgeAsset> commit_knowledge_asset(const fs::path& config_dir, std::string_view upload_id) {
  std::lock_guard hold(attachment_upload_lock());
  auto paths = upload_staging_paths(config_dir, upload_id);
  if (!paths) return fail(paths.error());
  auto upload = checked_upload(*paths, upload_id);
  if (!upload) return discard(*paths, upload.error());
  const auto& [metadata, size] = *upload;
  if (size != metadata.total_bytes) {
    return discard(*paths, fmt::format("Attachment upload is incomplete: expected {} bytes, received {}",
                                       metadata.total_bytes, size));
  }
  if (auto flushed = flush_payload(paths->payload_path); !flushed) return discard(*paths, flushed.error());
  // The type is worked out from the payload and its file name; the media type the client declared
  // is not used here.
  auto media_type = detect_attachment_media_type(paths->payload_path, metadata.file_name);
  if (!media_type) return discard(*paths, media_type.error());
  const KnowledgeAssetKind kind = asset_kind_for_media_type(*media_type);
  const fs::path assets_dir = knowledge_assets_dir(config_dir);
  if (auto ensured = ensure_managed_attachment_dir(assets_dir); !ensured) return discard(*paths, ensured.error());
  auto published = publish_without_overwrite(paths->payload_path, assets_dir, metadata.file_name);
  if (!published) return discard(*paths, published.error());
  // The payload now has a second name in assets, so removing the staging name leaves the data in
  // place. Errors are ignored because the attachment is already published; a later start can sweep
  // up a leftover once it is stale.
  std::error_code ignored;
  fs::remove(paths->payload_path, ignored);
  fs::remove(paths->metadata_path, ignored);
  return build_knowledge_asset(*published, std::move(*media_type), kind, size, true);
}

Result<std::pair<std::string, bool>> discard_knowledge_asset_upload(const fs::path& config_dir,
                                                                    std::string_view upload_id) {
  // The metadata is not read, so a damaged upload can be discarded too. A well-formed id without
  // files is not an error; the flag is then false.
  std::lock_guard hold(attachment_upload_lock());
  auto paths = upload_staging_paths(config_dir, upload_id);
  if (!paths) return fail(paths.error());
  return std::pair{std::string(upload_id), remove_upload_staging_files(*paths)};
}

}  // namespace orvane::memory
