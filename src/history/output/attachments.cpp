/*
 * Takes output attachments into the history and later deletes the generated images they came from.
 * An import gives each attachment a new id, then either copies a generated image into the staging
 * folder or keeps a reference to a knowledge file, with a SHA-256 for later checks. If the content
 * cannot be kept, the entry survives as metadata with a reason. The relative source path stored
 * with a copy is what the removal step uses to find the original, so removal must come after
 * import.
 */
#include "history/output/attachments.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/digest.h"
#include "core/hex.h"
#include "core/system_error.h"
#include "core/text.h"
#include "core/uuid.h"
#include "history/output/output_paths.h"

namespace orvane::history {

namespace fs = std::filesystem;

namespace {

// 25 x 1024 x 1024 bytes, inclusive. This is above the preview limit, so a generated image can be
// retained and still be too large to preview.
constexpr std::uint64_t kMaxGeneratedImageBytes = 26'214'400;
// Larger knowledge files are referenced without a digest, which keeps import from reading them
// whole. They later show as "available_unverified".
constexpr std::uint64_t kMaxHashedKnowledgeBytes = 10'485'760;

std::optional<std::string_view> generated_extension(std::string_view media_type) {
  if (media_type == "image/png") return "png";
  if (media_type == "image/jpeg") return "jpg";
  if (media_type == "image/webp") return "webp";
  return std::nullopt;
}

// 1 to 1024 bytes, relative, every component a plain name.
std::optional<fs::path> parse_generated_image_relative_path(std::string_view text) {
  if (text.empty() || text.size() > 1024) return std::nullopt;
  const fs::path path(text);
  if (path.is_absolute() || path.has_root_path()) return std::nullopt;
  for (const auto& part : path) {
    const std::string name = part.string();
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) return std::nullopt;
  }
  return path;
}

// Compares whole components, so "/a/bc" is not within "/a/b" as a string prefix test would claim.
// Equal paths also give false: inner must go at least one component deeper. Pass canonical paths,
// since links and ".." are not resolved here.
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return i != inner.end();
}

// The canonical generated-image folder, when it is a real directory.
std::optional<fs::path> canonical_generated_dir(const fs::path& config_dir) {
  const fs::path dir = generated_image_dir(config_dir);
  std::error_code error;
  // A generated-image folder that is itself a symlink is refused, because the type is read without
  // following the link. The error code can be ignored here: a failed call does not report a
  // directory.
  if (fs::symlink_status(dir, error).type() != fs::file_type::directory) return std::nullopt;
  fs::path canonical = fs::canonical(dir, error);
  if (error) return std::nullopt;
  return canonical;
}

StoredOutputStorage import_generated(const fs::path& config_dir, const fs::path& staging_dir,
                                     const OutputAttachmentInput& input, const fs::path& source,
                                     const std::string& asset_id) {
  const auto extension = generated_extension(input.media_type);
  if (!extension) return MetadataOnly{"unsupported_generated_type"};
  const auto folder = canonical_generated_dir(config_dir);
  if (!folder) return MetadataOnly{"source_unavailable"};
  std::error_code error;
  const auto status = fs::symlink_status(source, error);
  if (error || status.type() != fs::file_type::regular) return MetadataOnly{"source_unavailable"};
  const auto size = fs::file_size(source, error);
  if (error || size == 0 || size > kMaxGeneratedImageBytes) return MetadataOnly{"source_unavailable"};
  const fs::path canonical = fs::canonical(source, error);
  // Tested on the canonical path, so a link in one of the parent folders cannot lead outside the
  // image folder. The earlier type check covers only the last component.
  if (error || !is_within(canonical, *folder)) return MetadataOnly{"source_unavailable"};
  const std::string relative = canonical.lexically_relative(*folder).string();
  // The relative path is stored and parsed again at removal, so it has to satisfy the same rules
  // now. With the folder /g and the source /g/a/b.png it is "a/b.png".
  if (!core::checked_utf8(relative) || !parse_generated_image_relative_path(relative))
    return MetadataOnly{"source_unavailable"};

  // The id followed by a dot is the form resolve_stored_output_file() insists on; another naming
  // scheme would make stored copies unreadable.
  const std::string file_name = asset_id + "." + std::string(*extension);
  const fs::path copy = staging_dir / file_name;
  if (!fs::copy_file(canonical, copy, fs::copy_options::overwrite_existing, error) || error) {
    fs::remove(copy, error);
    return MetadataOnly{"copy_failed"};
  }
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, error);
  const auto copied_size = fs::file_size(copy, error);
  // The copy has to match the size stated in the input, which is also the size recorded. If the
  // input says 2048 bytes and 1024 were copied, the copy is deleted and only metadata remains.
  if ((error ? 0 : copied_size) != input.size_bytes) {
    fs::remove(copy, error);
    return MetadataOnly{"source_changed"};
  }
  // Hashes the copy, not the source, so the digest describes the very bytes that later checks will
  // read.
  auto digest = hash_output_attachment(copy);
  if (!digest) {
    fs::remove(copy, error);
    return MetadataOnly{"copy_failed"};
  }
  return GeneratedCopy{file_name, std::move(*digest), relative};
}

StoredOutputStorage import_knowledge(const fs::path& config_dir, const OutputAttachmentInput& input,
                                     const std::string& reference, const KnowledgeInspector& inspect_knowledge) {
  if (!inspect_knowledge) return MetadataOnly{"source_unavailable"};
  auto info = inspect_knowledge(config_dir, reference);
  if (!info || info->size_bytes != input.size_bytes || info->media_type != input.media_type ||
      info->kind != input.kind)
    return MetadataOnly{"source_unavailable"};
  KnowledgeReference stored{reference, std::nullopt};
  if (info->size_bytes <= kMaxHashedKnowledgeBytes) {
    // A failed hash does not reject the attachment; the reference is kept without a digest, just
    // as for a file above the limit.
    if (auto digest = hash_output_attachment(info->absolute_path)) stored.sha256 = std::move(*digest);
  }
  return stored;
}

}  // namespace

// Reads in 64 KiB blocks, so memory use does not depend on the file's size. Returns the digest as
// hex text, the form in which stored digests are compared.
Result<std::string> hash_output_attachment(const fs::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
  if (!file) return fail("Failed to open output attachment: " + core::system_error_text(errno));
  core::Sha256Hasher hasher;
  std::string buffer(65536, '\0');
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
    hasher.update(std::string_view(buffer.data(), got));
  // fread() returns 0 at the end of the file and on an error alike. Without this test a partly
  // read file would yield a digest that looks valid.
  if (std::ferror(file.get())) return fail("Failed to hash output attachment: " + core::system_error_text(EIO));
  const auto digest = hasher.finish();
  return core::to_hex(digest);
}

// Has no error result: a source that cannot be kept yields an entry with MetadataOnly storage. The
// id is set before the import because the copy's file name is built from it.
StoredOutputAttachment import_output_attachment(const fs::path& config_dir, const fs::path& staging_dir,
                                                const OutputAttachmentInput& input,
                                                const KnowledgeInspector& inspect_knowledge) {
  StoredOutputAttachment out;
  out.asset_id = core::uuid_v4();
  out.display_name = input.display_name;
  out.media_type = input.media_type;
  out.kind = input.kind;
  out.size_bytes = input.size_bytes;
  if (const auto* generated = std::get_if<GeneratedImageSource>(&input.source)) {
    out.storage = import_generated(config_dir, staging_dir, input, generated->absolute_path, out.asset_id);
  } else {
    out.storage = import_knowledge(config_dir, input, std::get<KnowledgeSource>(input.source).reference,
                                   inspect_knowledge);
  }
  return out;
}

// Best effort: an attachment that fails a check is skipped and the others continue. The stored
// path is parsed and resolved again, since both the manifest and the folder may have changed since
// import.
void remove_generated_image_sources(const fs::path& config_dir,
                                    const std::vector<StoredOutputAttachment>& attachments) {
  for (const auto& attachment : attachments) {
    const auto* copy = std::get_if<GeneratedCopy>(&attachment.storage);
    if (!copy || !copy->source_temp_path) continue;
    const auto relative = parse_generated_image_relative_path(*copy->source_temp_path);
    if (!relative) continue;
    const auto folder = canonical_generated_dir(config_dir);
    if (!folder) continue;
    const fs::path file = generated_image_dir(config_dir) / *relative;
    std::error_code error;
    if (fs::symlink_status(file, error).type() != fs::file_type::regular) continue;
    const fs::path canonical = fs::canonical(file, error);
    if (error || !is_within(canonical, *folder)) continue;
    if (!fs::remove(canonical, error)) continue;
    // Folders that became empty go too, up to (not including) the image folder.
    for (fs::path dir = canonical.parent_path(); dir != *folder && is_within(dir, *folder);
         dir = dir.parent_path()) {
      // Removing a directory that still has entries fails, which ends the climb and leaves folders
      // with other images in place.
      if (!fs::remove(dir, error) || error) break;
    }
  }
}

}  // namespace orvane::history
