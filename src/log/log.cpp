/*
 * Holds one logger pointer and one capture buffer for the whole process and offers each written
 * line to both. emit asks enabled() first; write() then looks at the capture and the logger's
 * filter separately, so a capture can see lines that the logger leaves out.
 */
#include "log/log.h"

#include <atomic>
#include <mutex>

#include "log/installed_logger.h"

namespace orvane::log {

namespace {

// Never destroyed: threads may log until the very end of the process.
std::atomic<Logger*> installed{nullptr};

struct CaptureState {
  std::atomic<bool> active{false};
  std::mutex mutex;
  std::vector<CapturedLine> lines;
};

CaptureState& capture_state() {
  static auto* state = new CaptureState;
  return *state;
}

}  // namespace

Result<void> install_logger(std::unique_ptr<Logger> logger) {
  Logger* expected = nullptr;
  // Ownership is given up only after the exchange succeeds; on failure the unique_ptr still
  // deletes the rejected logger.
  if (!installed.compare_exchange_strong(expected, logger.get()))
    return fail("a logging facility is installed already");
  logger.release();
  return {};
}

Logger* installed_logger() { return installed.load(std::memory_order_acquire); }

bool enabled(Level level, std::string_view target) {
  if (capture_state().active.load(std::memory_order_relaxed)) return true;
  const Logger* logger = installed_logger();
  return logger != nullptr && logger->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
  CaptureState& capture = capture_state();
  if (capture.active.load(std::memory_order_relaxed)) {
    std::lock_guard lock(capture.mutex);
    capture.lines.push_back({level, std::string(target), std::string(message)});
  }
  // enabled() answers true for everything during a capture, so the filter is asked again: with an
  // info filter, a captured debug line is recorded but not passed on.
  if (Logger* logger = installed_logger(); logger != nullptr && logger->enabled(level, target))
    logger->write(level, target, message);
}

Capture::Capture() {
  CaptureState& capture = capture_state();
  std::lock_guard lock(capture.mutex);
  // A writer that saw the previous capture active may have added a line after its destructor
  // cleared the list.
  capture.lines.clear();
  capture.active.store(true);
}

Capture::~Capture() {
  CaptureState& capture = capture_state();
  std::lock_guard lock(capture.mutex);
  capture.active.store(false);
  capture.lines.clear();
}

std::vector<CapturedLine> Capture::lines() const {
  CaptureState& capture = capture_state();
  std::lock_guard lock(capture.mutex);
  return capture.lines;
}

std::vector<std::string> Capture::messages() const {
  std::vector<std::string> texts;
  // lines() returns a copy, so moving the messages out leaves the shared buffer intact.
  for (CapturedLine& line : lines()) texts.push_back(std::move(line.message));
  return texts;
}

}  // namespace orvane::log
