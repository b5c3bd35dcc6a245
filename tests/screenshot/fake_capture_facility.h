/*
 * Lets screenshot code run without a desktop. A test fills the public fields and starts a capture,
 * and the overrides answer from those fields; both capture calls first record their target, so a
 * test can tell which route was taken. windows() may block on one thread while the test polls and
 * releases from another, so a mutex guards the wait and the record. The scripted lists and
 * failures are read without it and must not change while a capture runs.
 */
#pragma once
// The capture facility in memory: scripted monitors, cursor, windows and
// their pictures, a window list that stalls until released (a desktop that
// does not answer) and a record of which window or monitor was captured.
#include <condition_variable>
#include <map>
#include <mutex>

#include "screenshot/capture_facility.h"

namespace orvane::screenshot::testing {

// A picture of one colour, opaque.
inline RgbaImage solid(std::uint32_t width, std::uint32_t height, std::uint8_t red, std::uint8_t green = 0,
                       std::uint8_t blue = 0) {
  RgbaImage image{width, height, {}};
  // Widening the width first keeps the product from wrapping in 32 bits; 1920 x 1080 needs
  // 8,294,400 bytes, four per pixel.
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = red;
    image.pixels[i + 1] = green;
    image.pixels[i + 2] = blue;
    image.pixels[i + 3] = 255;
  }
  return image;
}

class FakeCaptureFacility final : public CaptureFacility {
 public:
  std::vector<MonitorInfo> monitor_list{{1, 0, 0, 1920, 1080}};
  Result<ScreenPoint> cursor = ScreenPoint{10, 10};
  std::vector<CaptureWindow> window_list{};
  std::map<std::uint32_t, Result<RgbaImage>> window_pictures{};  // by window id; missing: a 100 x 100 picture
  std::optional<std::string> listing_failure{};
  bool stalls = false;  // windows() waits for release()

  ~FakeCaptureFacility() override { release(); }

  void release() {
    std::lock_guard lock(mutex_);
    stalls = false;
    released_.notify_all();
  }
  bool stalled_once() const {
    std::lock_guard lock(mutex_);
    return waited_;
  }

  std::vector<std::string> captured() const {
    std::lock_guard lock(mutex_);
    return captured_;
  }

  Result<std::vector<MonitorInfo>> monitors() override { return monitor_list; }
  Result<ScreenPoint> cursor_position() override { return cursor; }
  // The far edges are excluded: a monitor 1920 wide at x 0 holds 0 to 1919, and 1920 belongs to a
  // neighbour starting there. The casts keep the sums signed for monitors at negative coordinates.
  Result<MonitorInfo> monitor_at(ScreenPoint point) override {
    for (const MonitorInfo& monitor : monitor_list) {
      if (point.x >= monitor.x && point.y >= monitor.y && point.x < monitor.x + static_cast<int>(monitor.width) &&
          point.y < monitor.y + static_cast<int>(monitor.height))
        return monitor;
    }
    return fail("no monitor there");
  }
  Result<RgbaImage> capture_monitor(const MonitorInfo& monitor) override {
    note("monitor " + std::to_string(monitor.id));
    return solid(monitor.width, monitor.height, 7);
  }
  Result<std::vector<CaptureWindow>> windows() override {
    wait();
    // Checked after the wait, so a stalled list can still end in a failure once released.
    if (listing_failure) return fail(*listing_failure);
    return window_list;
  }
  Result<RgbaImage> capture_window(const CaptureWindow& window, bool) override {
    note("window " + std::to_string(window.id));
    auto picture = window_pictures.find(window.id);
    if (picture == window_pictures.end()) return solid(100, 100, 9);
    return picture->second;
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    // Set under the lock that the wait below gives up only when it blocks, so once stalled_once()
    // reads true the call has begun waiting. It stays true after release().
    waited_ = waited_ || stalls;
    released_.wait(lock, [this] { return !stalls; });
  }
  void note(std::string what) {
    std::lock_guard lock(mutex_);
    captured_.push_back(std::move(what));
  }

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool waited_ = false;
  std::vector<std::string> captured_;
};

}  // namespace orvane::screenshot::testing
