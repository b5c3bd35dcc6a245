/*
 * Writes files so that a reader finds either the old content or the complete new one. Staging
 * creates a temporary sibling of the target, writes the bytes and syncs them; a commit then
 * renames it into place and syncs the folder. Between the two steps a StagedFile owns both the
 * descriptor and the temporary file, and dropping it uncommitted removes them. Errors record the
 * step that failed, and faults can be injected at each of the file steps.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <utility>

#include "core/atomic_file_faults.h"
#include "core/random.h"
#include "core/runtime/file_io_check.h"
#include "core/system_error.h"
#include "core/write_fd.h"

namespace orvane::core {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNameAttempts = 16;

AtomicWriteError error_at(AtomicWriteStep step, int error_number) { return {step, system_error_text(error_number)}; }

// The target "/d/config.json" with no stem given yields a name like "/d/.config.a1B2c3.tmp".
// Staying in the target's folder keeps the later rename within one directory.
fs::path temp_path_for(const fs::path& target, std::string_view temp_stem) {
  const std::string stem = temp_stem.empty() ? target.stem().string() : std::string(temp_stem);
  return target.parent_path() / ("." + stem + "." + random_alphanumeric(6) + ".tmp");
}

// Creates the temporary file exclusively, drawing a new name when one is taken.
AtomicWriteResult<std::pair<int, fs::path>> create_temp_file(const fs::path& target, std::string_view temp_stem) {
  if (const int injected = injected_atomic_write_fault(AtomicWriteStep::create_temp))
    return std::unexpected(error_at(AtomicWriteStep::create_temp, injected));
  int last_errno = EEXIST;
  fs::path path;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    path = temp_path_for(target, temp_stem);
    // O_EXCL refuses a name that exists, even as a symbolic link, so no other file is written
    // through it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return std::pair{fd, std::move(path)};
    last_errno = errno;
    // Only a taken name is worth another draw; a missing folder or a full disk would fail the same
    // way again.
    if (last_errno != EEXIST) break;
  }
  AtomicWriteError error = error_at(AtomicWriteStep::create_temp, last_errno);
  error.temp_path = std::move(path);
  return std::unexpected(std::move(error));
}

// Writes all of `bytes`; an injected fault writes half and fails.
int write_all(int fd, std::string_view bytes) {
  const int injected = injected_atomic_write_fault(AtomicWriteStep::write);
  if (injected) bytes = bytes.substr(0, bytes.size() / 2);
  const int failure = write_fd_bytes(fd, bytes);
  // A real write error takes precedence over the injected one.
  return failure != 0 ? failure : injected;
}

int sync_file(int fd) {
  if (const int injected = injected_atomic_write_fault(AtomicWriteStep::sync)) return injected;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// "." + stem + "." + six letters or digits + ".tmp", as temp_path_for names them.
bool is_temp_name(std::string_view name, std::string_view stem) {
  constexpr std::string_view suffix = ".tmp";
  constexpr std::size_t random_length = 6;
  if (!name.starts_with('.') || !name.ends_with(suffix)) return false;
  name.remove_prefix(1);
  name.remove_suffix(suffix.size());
  // Room for at least one stem character, the dot and the six random ones. ".config.a1B2c3.tmp" is
  // cut to "config.a1B2c3", which splits into "config" and "a1B2c3".
  if (name.size() < random_length + 2) return false;
  const std::string_view random = name.substr(name.size() - random_length);
  const std::string_view named_stem = name.substr(0, name.size() - random_length - 1);
  if (name[named_stem.size()] != '.') return false;
  for (const char c : random) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return stem.empty() ? !named_stem.empty() : named_stem == stem;
}

}  // namespace

// File systems without RENAME_NOREPLACE get the same guarantee from link + unlink.
int rename_no_replace(const fs::path& from, const fs::path& to) {
  if (const int injected = injected_atomic_write_fault(AtomicWriteStep::replace)) return injected;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Just these two errors mean the flag is unsupported; others, EEXIST among them, are real
  // answers. The link below also fails with EEXIST on an existing target, so nothing is
  // overwritten there either.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

void sync_parent_dir(const fs::path& target) {
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failures here go unreported: the file is already in place under its name.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::size_t remove_stale_temp_files(const fs::path& dir, std::string_view stem) {
  return remove_stale_files_named(dir, [stem](std::string_view name) { return is_temp_name(name, stem); });
}

std::size_t remove_stale_files_named(const fs::path& dir, const std::function<bool(std::string_view name)>& is_staged) {
  runtime::check_file_io_allowed("a folder scan");
  std::size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator entries(dir, error), end; !error && entries != end; entries.increment(error)) {
    if (!is_staged(entries->path().filename().string())) continue;
    std::error_code entry_error;
    // Doesn't follow links, so a symbolic link or folder with a matching name stays.
    if (entries->symlink_status(entry_error).type() != fs::file_type::regular) continue;
    if (fs::remove(entries->path(), entry_error)) ++removed;
  }
  return removed;
}

StagedFile::StagedFile(int fd, fs::path temp_path, fs::path target)
    : fd_(fd), temp_path_(std::move(temp_path)), target_(std::move(target)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), temp_path_(std::move(other.temp_path_)), target_(std::move(other.target_)) {
  // A moved-from path has no guaranteed content; clearing it keeps the other object's destructor
  // from unlinking a file it no longer owns.
  other.temp_path_.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    temp_path_ = std::move(other.temp_path_);
    target_ = std::move(other.target_);
    other.temp_path_.clear();
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

void StagedFile::finish_commit() {
  ::close(std::exchange(fd_, -1));
  // After the rename the temporary name is no longer ours, so the destructor must not unlink it.
  temp_path_.clear();
  sync_parent_dir(target_);
}

AtomicWriteResult<void> StagedFile::commit_replace() && {
  runtime::check_file_io_allowed("an atomic file replacement");
  int failure = injected_atomic_write_fault(AtomicWriteStep::replace);
  // errno is saved at once because the close and unlink in discard() may change it.
  if (failure == 0 && ::rename(temp_path_.c_str(), target_.c_str()) != 0) failure = errno;
  if (failure != 0) {
    discard();
    return std::unexpected(error_at(AtomicWriteStep::replace, failure));
  }
  finish_commit();
  return {};
}

AtomicWriteResult<CreateOutcome> StagedFile::commit_no_replace() && {
  runtime::check_file_io_allowed("an atomic file replacement");
  const int failure = rename_no_replace(temp_path_, target_);
  // An existing target is an outcome, not an error: it is left as it was and the staged file is
  // removed.
  if (failure == EEXIST) {
    discard();
    return CreateOutcome::already_exists;
  }
  if (failure != 0) {
    discard();
    return std::unexpected(error_at(AtomicWriteStep::replace, failure));
  }
  finish_commit();
  return CreateOutcome::created;
}

// Takes the staged file by value, so a failed return destroys it and removes the temporary file;
// the path in the error is then only informative.
AtomicWriteResult<StagedFile> StagedFile::fill(StagedFile staged, std::string_view bytes) {
  runtime::check_file_io_allowed("a file write");
  int failure = write_all(staged.fd_, bytes);
  const AtomicWriteStep step = failure ? AtomicWriteStep::write : AtomicWriteStep::sync;
  // Syncing before any rename matters: otherwise a crash could leave the target's name on
  // incomplete data.
  if (!failure) failure = sync_file(staged.fd_);
  if (!failure) return staged;
  AtomicWriteError error = error_at(step, failure);
  error.temp_path = staged.temp_path();
  return std::unexpected(std::move(error));
}

AtomicWriteResult<StagedFile> stage_file(const fs::path& target, std::string_view bytes, std::string_view temp_stem) {
  if (!target.has_filename()) return std::unexpected(AtomicWriteError{AtomicWriteStep::no_parent, {}});
  auto created = create_temp_file(target, temp_stem);
  if (!created) return std::unexpected(created.error());
  return StagedFile::fill(StagedFile(created->first, std::move(created->second), target), bytes);
}

AtomicWriteResult<StagedFile> stage_file_named(const fs::path& target, std::string_view bytes,
                                               std::string_view temp_name) {
  if (!target.has_filename()) return std::unexpected(AtomicWriteError{AtomicWriteStep::no_parent, {}});
  fs::path path = target.parent_path() / temp_name;
  int fd = -1;
  if (const int injected = injected_atomic_write_fault(AtomicWriteStep::create_temp)) {
    // Lets the injected fault share the error branch below, which reads errno.
    errno = injected;
  } else {
    // One attempt only, since the caller fixed the name; a leftover file with that name makes this
    // fail.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    AtomicWriteError error = error_at(AtomicWriteStep::create_temp, errno);
    error.temp_path = std::move(path);
    return std::unexpected(std::move(error));
  }
  return StagedFile::fill(StagedFile(fd, std::move(path), target), bytes);
}

std::string describe_atomic_write_error(const AtomicWriteError& error) {
  switch (error.step) {
    case AtomicWriteStep::no_parent:
      return "Path has no parent directory";
    case AtomicWriteStep::create_temp:
      return "Failed to create temporary file: " + error.system_text;
    case AtomicWriteStep::write:
      return "Failed to write temporary file: " + error.system_text;
    case AtomicWriteStep::sync:
      return "Failed to sync temporary file: " + error.system_text;
    case AtomicWriteStep::replace:
      return "Failed to replace file atomically: " + error.system_text;
  }
  return error.system_text;
}

AtomicWriteResult<void> stage_and_replace(const fs::path& target, std::string_view bytes) {
  auto staged = stage_file(target, bytes);
  if (!staged) return std::unexpected(std::move(staged.error()));
  // The commits are callable only on an rvalue, which marks the staged file as used up.
  return std::move(*staged).commit_replace();
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes) {
  if (auto written = stage_and_replace(target, bytes); !written) return fail(describe_atomic_write_error(written.error()));
  return {};
}

}  // namespace orvane::core
