/*
 * Reads, maps and writes whole files for the history code and reports failures as text. HeldFile
 * holds a file's bytes either as a memory mapping or, where that is not possible, as a string from
 * read_file_bytes. replace_file_atomically stages a temporary file and then commits it over the
 * target, with describe_write_failure putting the failed step into the caller's wording; record
 * audio is instead written straight to its path.
 */
#include "history/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/system_error.h"
#include "core/write_fd.h"
#include "history/fault_points.h"

namespace orvane::history {

Result<std::string> read_file_bytes(const fs::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
  if (!file) return fail(core::system_error_text(errno));
  // One read into a buffer of the file's size (the history file runs to
  // megabytes), not filled beforehand; a file that grew meanwhile is still
  // read to its end. The spare byte lets the read that finds the end return at once.
  std::string bytes;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // A 1000-byte file gets room for 1001, so the read after the 1000th byte finds the end without
  // growing the buffer. If the size is unknown, the room starts at 65536 and doubles each round.
  std::size_t capacity = error ? 65536 : size + 1;
  std::size_t filled = 0;
  bool at_end = false;
  while (!at_end) {
    // Growing keeps the bytes read so far, and the returned count becomes the string's length, so
    // the unused room is cut off at the end.
    bytes.resize_and_overwrite(capacity, [&](char* data, std::size_t room) {
      while (filled < room) {
        const std::size_t got = std::fread(data + filled, 1, room - filled, file.get());
        if (got == 0) {
          at_end = true;
          break;
        }
        filled += got;
      }
      return filled;
    });
    capacity *= 2;
  }
  // fread returns 0 both at the end and on an error, and only this check tells them apart. EIO
  // stands in when errno holds no reason.
  if (std::ferror(file.get())) return fail(core::system_error_text(errno ? errno : EIO));
  return bytes;
}

Result<std::shared_ptr<const HeldFile>> HeldFile::open(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(core::system_error_text(errno));
  struct stat info {};
  void* mapped = MAP_FAILED;
  // Only a regular file with content is mapped, since mmap rejects a length of zero; the rest is
  // read below. The mapping stays valid after the descriptor is closed.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return fail(bytes.error());
    return of(std::move(*bytes));
  }
  std::shared_ptr<HeldFile> held(new HeldFile());
  held->mapped_ = mapped;
  held->size_ = static_cast<std::size_t>(info.st_size);
  return std::shared_ptr<const HeldFile>(std::move(held));
}

std::shared_ptr<const HeldFile> HeldFile::of(std::string bytes) {
  std::shared_ptr<HeldFile> held(new HeldFile());
  held->read_ = std::move(bytes);
  return held;
}

HeldFile::~HeldFile() {
  // Only a mapping needs releasing by hand; bytes held as a string free themselves.
  if (mapped_) ::munmap(mapped_, size_);
}

std::string describe_write_failure(const core::AtomicWriteError& error, const AtomicWriteWording& wording) {
  switch (error.step) {
    case core::AtomicWriteStep::no_parent:
      return std::string(wording.no_parent);
    case core::AtomicWriteStep::create_temp:
      return std::string(wording.create) + error.system_text;
    case core::AtomicWriteStep::write:
      if (wording.write_names_temp)
        return std::string(wording.write) + error.system_text + " at path \"" + error.temp_path.string() + "\"";
      return std::string(wording.write) + error.system_text;
    case core::AtomicWriteStep::sync:
      return std::string(wording.sync) + error.system_text;
    case core::AtomicWriteStep::replace:
      return std::string(wording.replace) + error.system_text;
  }
  return error.system_text;
}

Result<void> replace_file_atomically(const fs::path& target, std::string_view bytes, std::string_view temp_stem,
                                     const AtomicWriteWording& wording, std::string_view fault_name) {
  if (!target.has_parent_path()) return fail(std::string(wording.no_parent));
  auto staged = core::stage_file(target, bytes, temp_stem);
  if (!staged) return fail(describe_write_failure(staged.error(), wording));
  // At this point the new bytes are staged but the target still has its old content. An empty name
  // reports no point.
  if (!fault_name.empty()) fault_point(std::string(fault_name) + ".staged");
  if (auto done = std::move(*staged).commit_replace(); !done) return fail(describe_write_failure(done.error(), wording));
  return {};
}

Result<void> write_record_audio(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(core::system_error_text(errno));
  int failure = core::write_fd_bytes(fd, bytes);
  // Starts writing out the whole file without waiting for it; the outcome is ignored because this
  // is no guarantee of durability.
  if (failure == 0) (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  // close can report a write error of its own, but an earlier failure is kept as the cause.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) return fail(core::system_error_text(failure));
  return {};
}

bool entry_exists(const fs::path& path) {
  std::error_code error;
  // Links are not followed, so a dangling link counts as existing; a status that cannot be read
  // counts as absent.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace orvane::history
