/*
 * Serializes work on memory files within the process. lock_memory_files turns each path into a
 * key, takes the keys' mutexes from a shared registry in sorted order, and hands them to a
 * MemoryFileLock that unlocks them when destroyed. undo_memory_write builds on this to compare and
 * restore a file under one lock.
 */
#include "memory/storage/memory_file_lock.h"

#include <algorithm>
#include <map>

#include "core/read_file.h"
#include "core/runtime/file_io_check.h"
#include "core/system_error.h"
#include "memory/storage/memory_document.h"
#include "memory/storage/memory_file_write.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace memory_file_lock {

std::string lock_key(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  fs::path resolved = fs::weakly_canonical(absolute, error);
  // This fallback only tidies the spelling of the path; links in it are not followed.
  if (error) resolved = absolute.lexically_normal();
  return resolved.string();
}

// The mutex of a key while anyone holds or waits for it; entries nobody
// uses any more are swept as the registry grows.
std::shared_ptr<std::recursive_mutex> mutex_for(const std::string& key) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::weak_ptr<std::recursive_mutex>, std::less<>> registry;
  constexpr std::size_t kSweepAbove = 64;
  // Lookup and creation share one guard, so two threads asking for a new key cannot end up with
  // different mutexes.
  std::lock_guard guard(registry_mutex);
  std::weak_ptr<std::recursive_mutex>& slot = registry[key];
  std::shared_ptr<std::recursive_mutex> mutex = slot.lock();
  if (!mutex) {
    mutex = std::make_shared<std::recursive_mutex>();
    slot = mutex;
  }
  // The entry just looked up cannot be swept, because `mutex` still owns it.
  if (registry.size() > kSweepAbove) std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
  return mutex;
}

}  // namespace memory_file_lock

MemoryFileLock::~MemoryFileLock() {
  // A moved-from lock has an empty `held_` and unlocks nothing. std::recursive_mutex requires the
  // unlocking thread to be the one that locked.
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->unlock();
}

MemoryFileLock lock_memory_file(const fs::path& path) { return lock_memory_files({path}); }

MemoryFileLock lock_memory_files(const std::vector<fs::path>& paths) {
  core::runtime::check_file_io_allowed("a memory file lock");
  std::vector<std::string> keys;
  for (const fs::path& path : paths) keys.push_back(memory_file_lock::lock_key(path));
  // std::unique drops only neighbouring repeats, so sorting comes first: keys b, a, b become a, b.
  // The order holds within one call, so files needed together belong in one call.
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  MemoryFileLock lock;
  for (const std::string& key : keys) {
    auto mutex = memory_file_lock::mutex_for(key);
    mutex->lock();
    lock.held_.push_back(std::move(mutex));
  }
  return lock;
}

Result<bool> undo_memory_write(const fs::path& path, std::string_view written_revision,
                               const std::optional<std::string>& previous) {
  const auto held = lock_memory_file(path);
  auto current = core::read_file_bytes(path);
  if (!current) return fail(core::system_error_text(current.error()));
  // The lock is held from this comparison to the restore, so no other holder can write in between.
  if (content_revision(*current) != written_revision) return false;
  if (previous) {
    if (auto written = write_file_atomically(path, *previous); !written) return fail(written.error());
    return true;
  }
  std::error_code error;
  if (fs::remove(path, error); error) return fail(core::system_error_text(error));
  return true;
}

}  // namespace orvane::memory
