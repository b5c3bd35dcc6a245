#include "platform_linux/glib_main_thread.h"

#include <glib.h>

#include <deque>
#include <mutex>
#include <utility>

namespace orvane::platform::linux_desktop {

namespace {
constexpr std::chrono::milliseconds kPollInterval{10};
}  // namespace

// Jobs wait here in order; one idle source per post serves the oldest, so
// the order holds whatever GLib does with sources of equal priority.
struct GlibMainThread::Queue {
  std::mutex mutex;
  std::deque<std::move_only_function<void()>> jobs;
  bool closed = false;

  void run_one() {
    std::move_only_function<void()> job;
    {
      std::lock_guard lock(mutex);
      if (jobs.empty()) return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    job();
  }
};

GlibMainThread::GlibMainThread(GMainContext* context)
    : context_(g_main_context_ref(context != nullptr ? context : g_main_context_default())),
      queue_(std::make_shared<Queue>()) {}

GlibMainThread::~GlibMainThread() {
  close();
  g_main_context_unref(context_);
}

void GlibMainThread::close() {
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    dropped.swap(queue_->jobs);
  }
  // Outside the lock: a dropped job's captures may post again (refused).
}

bool GlibMainThread::post(std::move_only_function<void()> job) {
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->closed) return false;
    queue_->jobs.push_back(std::move(job));
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<Queue>*>(data))->run_one();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Queue>(queue_), [](gpointer data) { delete static_cast<std::shared_ptr<Queue>*>(data); });
  g_source_attach(source, context_);
  g_source_unref(source);
  return true;
}

bool GlibMainThread::is_current() const { return owner_.is_owner(); }

bool GlibMainThread::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  owner_.check("the main thread's event loop");
  core::runtime::ScopedBlockingDisallowed serving;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // `done` may turn true on another thread without waking the loop: look again every few ms.
  GSource* poll = g_timeout_source_new(kPollInterval.count());
  g_source_set_callback(poll, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(poll, context_);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(context_, TRUE);
  g_source_destroy(poll);
  g_source_unref(poll);
  return done();
}

}  // namespace orvane::platform::linux_desktop
