#pragma once
// A small clipboard manager on the test's X display: it owns
// CLIPBOARD_MANAGER and, when a program asks it to keep the clipboard
// (ICCCM SAVE_TARGETS), copies every format from the clipboard's owner and
// then owns the clipboard itself, serving the copies as a desktop's manager
// does after the program has exited. Runs on its own thread and connection.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace orvane::test {

class XClipboardManager {
 public:
  // Check ready(): false when there is no display or the selection is taken.
  XClipboardManager();
  ~XClipboardManager();
  XClipboardManager(const XClipboardManager&) = delete;
  XClipboardManager& operator=(const XClipboardManager&) = delete;

  bool ready() const { return ready_; }
  // How many save requests were answered with success.
  int saves() const { return saves_.load(); }
  // Whether `count` saves were answered within `limit`: a program's last
  // reference may be let go on another thread after the caller's scope ends.
  bool wait_for_saves(int count, std::chrono::milliseconds limit) const;

  struct State;

 private:
  void run();
  std::unique_ptr<State> state_;
  bool ready_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<int> saves_{0};
  std::thread thread_;
};

}  // namespace orvane::test
