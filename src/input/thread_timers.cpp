#include <thread>

#include "input/desktop_input.h"

namespace orvane::input {
namespace {

class ThreadTimers final : public OneShotTimers {
 public:
  void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
    std::thread([delay, fire = std::move(fire)] {
      std::this_thread::sleep_for(delay);
      fire();
    }).detach();
  }
};

}  // namespace

OneShotTimers& thread_timers() {
  static ThreadTimers timers;
  return timers;
}

}  // namespace orvane::input
