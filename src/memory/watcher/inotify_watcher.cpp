/*
 * Turns inotify's per-folder notifications into debounced batches for a whole folder tree.
 * make_inotify_watcher opens the inotify and eventfd descriptors and hands them to the watcher,
 * whose constructor starts the thread; watch_recursive then registers folders from the caller's
 * thread. The watcher thread polls both descriptors, feeds events to the debouncer and passes
 * settled batches to the handler. The mutex guards the folder table, which both sides use; the
 * debouncer is used by the watcher thread alone.
 */
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "core/system_error.h"
#include "memory/watcher/debouncer.h"
#include "memory/watcher/file_watcher.h"

namespace orvane::memory {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Bits are tested rather than compared whole because the kernel adds flags: a new folder arrives
// as IN_CREATE | IN_ISDIR and still gives create.
WatchEvent::Kind kind_of(std::uint32_t mask) {
  if (mask & IN_CREATE) return WatchEvent::Kind::create;
  if (mask & (IN_DELETE | IN_DELETE_SELF)) return WatchEvent::Kind::remove;
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return WatchEvent::Kind::rename;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) return WatchEvent::Kind::modify;
  return WatchEvent::Kind::other;
}

// inotify watches one folder each: every folder below the root gets its own,
// and folders that appear later are added as they are reported.
class InotifyWatcher final : public FileWatcher {
 public:
  InotifyWatcher(int inotify, int wake, std::chrono::milliseconds window, WatchHandler handler)
      : inotify_(inotify), wake_(wake), debouncer_(window), tick_(window / 4), handler_(std::move(handler)) {
    // Started in the body, once every member run() uses is initialised. The tick is a whole-number
    // quarter: a 350 ms window gives 87 ms.
    thread_ = std::thread([this] { run(); });
  }

  ~InotifyWatcher() override {
    // The eventfd write ends the poll, and the join comes before the closes so the thread never
    // polls a closed descriptor. The handler runs on that thread, so it must not destroy the
    // watcher.
    const std::uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(inotify_);
    ::close(wake_);
  }

  Result<void> watch_recursive(const fs::path& folder) override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> errors;
    // The result follows the root alone: add_tree's return value covers its own folder, not those
    // below it.
    if (!add_tree(folder, errors, /*report_contents=*/false) && !errors.empty()) return fail(errors.front());
    return {};
  }

 private:
  // Watches `folder` and every folder below it (links not followed). With
  // `report_contents`, what is already inside counts as created: it may have
  // appeared before the watch did.
  bool add_tree(const fs::path& folder, std::vector<std::string>& errors, bool report_contents) {
    // Watching comes before listing, so an entry created between the two still raises an event;
    // the other order could miss it. Adding a folder that is already watched returns the same
    // descriptor, so after a move the table takes the new path.
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kWatchMask | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) {
      errors.push_back("Failed to watch " + folder.string() + ": " + core::system_error_text(errno));
      return false;
    }
    folders_[wd] = folder;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (report_contents) pending_created_.push_back(it->path());
      std::error_code status_error;
      if (it->is_directory(status_error) && !it->is_symlink(status_error)) add_tree(it->path(), errors, report_contents);
    }
    return true;
  }

  void run() {
    pthread_setname_np(pthread_self(), "knowledge-watch");
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
      // With nothing pending the thread sleeps until a descriptor is ready; with changes pending
      // it wakes every tick, since quiet itself raises no event.
      const int timeout = debouncer_.pending() ? static_cast<int>(tick_.count()) : -1;
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) return;
      if (ready > 0 && (fds[0].revents & POLLIN)) read_events(buffer, sizeof buffer);
      // Reached after a timeout or an interrupted poll too. The mutex is not held while the
      // handler runs.
      if (auto batch = debouncer_.take_settled(WatchDebouncer::Clock::now())) handler_(std::move(*batch));
    }
  }

  void read_events(char* buffer, std::size_t size) {
    std::lock_guard lock(mutex_);
    const auto now = WatchDebouncer::Clock::now();
    for (;;) {
      const ssize_t length = ::read(inotify_, buffer, size);
      // The descriptor is non-blocking, so the loop drains the queue and ends when read finds
      // nothing left.
      if (length <= 0) break;
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        handle(*event, now);
      }
    }
    // Added after the drained events, and the debouncer keeps the latest kind: a listed file also
    // reported as modified in this drain ends as create.
    for (fs::path& created : pending_created_) debouncer_.add_event(WatchEvent::Kind::create, std::move(created), now);
    pending_created_.clear();
  }

  void handle(const inotify_event& event, WatchDebouncer::Clock::time_point now) {
    // Must precede the lookup: an overflow event carries descriptor -1, which is not in the table.
    if (event.mask & IN_Q_OVERFLOW) {
      debouncer_.add_error("inotify event queue overflowed", now);
      return;
    }
    const auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return;
    // The kernel sends this once a watch is gone, for example after its folder was deleted, so the
    // entry is dropped.
    if (event.mask & IN_IGNORED) {
      folders_.erase(folder);
      return;
    }
    const fs::path path = event.len > 0 ? folder->second / event.name : folder->second;
    debouncer_.add_event(kind_of(event.mask), path, now);
    if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
      std::vector<std::string> errors;
      add_tree(path, errors, /*report_contents=*/true);
      for (std::string& error : errors) debouncer_.add_error(std::move(error), now);
    }
  }

  int inotify_;
  int wake_;
  std::mutex mutex_;  // the folder table, between watch_recursive and the thread
  std::map<int, fs::path> folders_;
  std::vector<fs::path> pending_created_;
  WatchDebouncer debouncer_;
  std::chrono::milliseconds tick_;
  WatchHandler handler_;
  std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<FileWatcher>> make_inotify_watcher(std::chrono::milliseconds window, WatchHandler handler) {
  const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0) return fail(core::system_error_text(errno));
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(inotify);
    return fail(core::system_error_text(error));
  }
  return std::make_unique<InotifyWatcher>(inotify, wake, window, std::move(handler));
}

}  // namespace orvane::memory
