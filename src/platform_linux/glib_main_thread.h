#pragma once
// The GLib main context (GTK's event loop) as the application's main thread
// for tasks (core/runtime/main_thread.h). Create it on the thread that
// iterates the context. While that thread serves the context it must not
// block (core/runtime/thread_rules.h); it waits by serving the context
// (run_until), so the jobs tasks await keep running meanwhile.
#include <chrono>
#include <functional>
#include <memory>

#include "core/runtime/main_thread.h"
#include "core/runtime/thread_rules.h"

struct _GMainContext;

namespace orvane::platform::linux_desktop {

class GlibMainThread final : public core::runtime::MainThread {
 public:
  // `context`: null for the default main context (GTK's). Takes a reference.
  explicit GlibMainThread(_GMainContext* context = nullptr);
  // Jobs still queued are dropped (their tasks unwind as aborted).
  ~GlibMainThread() override;
  GlibMainThread(const GlibMainThread&) = delete;
  GlibMainThread& operator=(const GlibMainThread&) = delete;

  bool post(std::move_only_function<void()> job) override;
  bool is_current() const override;

  // Serves no more jobs: those queued are dropped (their tasks unwind as
  // aborted) and later posts refused. Any thread.
  void close();

  // Main thread: serves the context until `done` holds or `limit` passes;
  // true when it held.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

 private:
  struct Queue;
  core::runtime::ThreadChecker owner_;
  _GMainContext* context_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace orvane::platform::linux_desktop
