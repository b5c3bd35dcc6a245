#include "history/journal_fold.h"

#include <mutex>

#include "core/runtime/blocking.h"
#include "core/runtime/channel.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "history/live_store.h"
#include "history/store.h"
#include "log/log.h"

namespace orvane::history {

namespace {

void fold_now(const std::filesystem::path& config_dir) {
  std::lock_guard hold(history_store_lock());
  if (auto folded = fold_history_journal(config_dir); !folded) {
    log::warn(kLogTarget, "[Transcription] Failed to rewrite transcriptions from the journal: {}", folded.error());
  }
}

// The listener lives as long as the task that receives its signals.
struct ListenerRegistration {
  explicit ListenerRegistration(core::runtime::Sender<bool> changed) {
    // One pending signal stands for any number of changes.
    set_journal_listener([changed = std::move(changed)] { (void)changed.try_send(true); });
  }
  ~ListenerRegistration() { set_journal_listener({}); }
  ListenerRegistration(const ListenerRegistration&) = delete;
  ListenerRegistration& operator=(const ListenerRegistration&) = delete;
};

}  // namespace

boost::asio::awaitable<void> fold_journal_when_idle(std::filesystem::path config_dir, std::chrono::nanoseconds idle) {
  auto [changed, changes] = core::runtime::bounded_channel<bool>(1);
  const ListenerRegistration registration(std::move(changed));
  while (co_await core::runtime::recv_async(changes)) {
    // Each change within `idle` of the last one postpones the fold.
    while (true) {
      auto next = co_await core::runtime::timeout(idle, core::runtime::recv_async(changes));
      if (!next) break;
      if (!*next) co_return;  // the listener was taken away: the exit folds
    }
    auto fold = [config_dir] { fold_now(config_dir); };
    co_await core::runtime::spawn_blocking(std::move(fold));
  }
}

void fold_journal_at_exit(const std::filesystem::path& config_dir) {
  set_journal_listener({});
  fold_now(config_dir);
}

}  // namespace orvane::history
