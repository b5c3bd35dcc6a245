/*
 * Unpacks a gzipped tarball into a partial folder and moves it into place only once it is complete
 * and holds the expected version. extract takes one entry at a time from a libarchive reader, has
 * its name, type and link target checked, and passes it to a disk writer under a new path. Its
 * failures leave whatever was already written; unpack_release owns the partial folder and removes
 * it.
 */
#include "update/package_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "core/text.h"

namespace orvane::update {

namespace package_unpack {

// These deleters let extract return from the middle of an entry without leaking the libarchive
// handles.
struct ReaderClose {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterClose {
  void operator()(archive* writer) const { archive_write_free(writer); }
};

// A relative path without "..", "." or empty parts.
bool stays_inside(const std::filesystem::path& relative) {
  if (relative.empty() || relative.is_absolute()) return false;
  for (const auto& part : relative) {
    // Iterating a path yields an empty last part for a trailing slash, so "bin/" would be refused;
    // inner_name strips such slashes from folder entries first.
    if (part == ".." || part.empty()) return false;
  }
  return true;
}

// The entry's name below the package's top folder; empty for the folder itself.
Result<std::filesystem::path> inner_name(std::string_view name) {
  while (name.ends_with('/')) name.remove_suffix(1);
  if (name.starts_with('/')) return fail("the package holds an absolute path: " + std::string(name));
  const std::size_t slash = name.find('/');
  // A name without a slash sits at the top level, and extract skips it on the empty result.
  if (slash == std::string_view::npos) return std::filesystem::path();
  const std::filesystem::path inner(name.substr(slash + 1));
  // The top folder's part is dropped from the result, as "top/bin/app" becomes "bin/app", but it
  // is checked too, so "../bin/app" fails instead of passing as "bin/app".
  if (!stays_inside(inner) || !stays_inside(std::filesystem::path(name.substr(0, slash)))) {
    return fail("the package holds a path that leaves its folder: " + std::string(name));
  }
  return inner;
}

// A symbolic link may only point down from its own folder: a relative target
// without "..". Checked link by link, a ".." can leave the folder through
// other links of the package (x -> ., c -> x/..), whichever order they come
// in; with no link going up, no chain of them can.
bool link_stays_inside(std::string_view target) {
  const std::filesystem::path link_target(target);
  if (link_target.is_absolute()) return false;
  for (const auto& part : link_target) {
    if (part == "..") return false;
  }
  return true;
}

Result<void> extract(const std::filesystem::path& package, const std::filesystem::path& into) {
  std::unique_ptr<archive, ReaderClose> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), package.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return fail(std::string("cannot read the package: ") + archive_error_string(reader.get()));
  }
  std::unique_ptr<archive, WriterClose> writer(archive_write_disk_new());
  // Every name was checked above and is written below `into`, a folder of our own: libarchive
  // refuses ".." and writing through a link besides.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
  archive_entry* entry = nullptr;
  for (;;) {
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    // Anything but ARCHIVE_OK fails, libarchive's warnings included, so a partly understood entry
    // is not unpacked.
    if (next != ARCHIVE_OK) return fail(std::string("cannot read the package: ") + archive_error_string(reader.get()));
    auto inner = inner_name(archive_entry_pathname(entry));
    if (!inner) return fail(inner.error());
    // The data of a skipped entry needs no reading; the next header call passes over it.
    if (inner->empty()) continue;
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr || !link_stays_inside(target)) {
        return fail("the package holds a link that leaves its folder: " + inner->string());
      }
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return fail("the package holds an entry that is no file, folder or link: " + inner->string());
    }
    // A hard link can be reported with the type of a regular file, so the type check above does
    // not catch it.
    if (archive_entry_hardlink(entry) != nullptr) return fail("the package holds a hard link: " + inner->string());
    // The disk writer would resolve a relative name against the working directory; the new path
    // puts the entry below `into`.
    archive_entry_set_pathname(entry, (into / *inner).c_str());
    // Drops the setuid, setgid and sticky bits and write access for group and others: 04775
    // becomes 0755, 0666 becomes 0644. It must come before the header is written, which hands the
    // mode to the writer.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return fail(std::string("cannot unpack ") + inner->string() + ": " + archive_error_string(writer.get()));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (int read; (read = archive_read_data_block(reader.get(), &block, &size, &offset)) != ARCHIVE_EOF;) {
      if (read != ARCHIVE_OK) return fail(std::string("cannot read the package: ") + archive_error_string(reader.get()));
      // Blocks are written at their own offset because a sparse file's holes are not delivered as
      // data.
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
        return fail(std::string("cannot unpack ") + inner->string() + ": " + archive_error_string(writer.get()));
      }
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return fail(std::string("cannot unpack ") + inner->string() + ": " + archive_error_string(writer.get()));
    }
  }
  // Closing applies what libarchive puts off to the end, such as the times and modes of folders,
  // so it can still fail after the last entry. Relying on the deleter would lose that error.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return fail(std::string("cannot unpack the package: ") + archive_error_string(writer.get()));
  }
  return {};
}

// A missing file reads as an empty string, which the caller then reports as a version mismatch.
// Trimming allows a line end after the version.
std::string read_version_file(const std::filesystem::path& dir) {
  std::ifstream file(dir / "VERSION", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return std::string(core::trim_white_space(text.str()));
}

}  // namespace package_unpack

Result<void> unpack_release(const std::filesystem::path& package, const InstallLayout& layout, std::string_view version) {
  std::error_code error;
  const auto partial = layout.versions() / (std::string(version) + ".partial");
  const auto target = layout.version_dir(version);
  // Clears what an interrupted attempt left, so that its files do not mix with this package's.
  // `error` is overwritten by the next call, which is the one checked.
  std::filesystem::remove_all(partial, error);
  std::filesystem::create_directories(partial, error);
  if (error) return fail("cannot create " + partial.string() + ": " + error.message());
  // create_directories is subject to the umask; this sets the mode regardless of it.
  std::filesystem::permissions(partial, std::filesystem::perms(0755), error);
  auto checked = package_unpack::extract(package, partial);
  if (checked) {
    // The comparison is of exact text, so "v1.2.3" in the file does not match an offered "1.2.3".
    if (const std::string found = package_unpack::read_version_file(partial); found != version) {
      checked = fail("the package holds version \"" + found + "\", not the offered " + std::string(version));
    } else {
      std::filesystem::remove_all(target, error);  // left by an attempt whose start failed
      // A rename cannot replace a folder that has contents, so the old target has to go first; if
      // it could not be removed, the error shows up here. The new folder appears under its final
      // name in one step, already checked.
      std::filesystem::rename(partial, target, error);
      if (error) checked = fail("cannot put the new version in place: " + error.message());
    }
  }
  if (!checked) std::filesystem::remove_all(partial, error);
  return checked;
}

}  // namespace orvane::update
