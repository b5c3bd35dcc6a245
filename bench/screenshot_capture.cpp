// Screenshot capture and encoding: a 1920 x 1080 window read through MIT-SHM
// on a private Xvfb, the Total Recall pair of encodes (the screenshot at
// quality 82 and the thumbnail at 76) of a 1920 x 1080 frame, and a
// 4000 x 3000 picture scaled to 2048 and encoded.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "screenshot/jpeg_encoding.h"
#include "screenshot/x11/x11_capture_facility.h"
#include "support/running_child.h"

namespace orvane::bench::screenshot_capture {

using namespace orvane::screenshot;

// Noise with some structure, so the encoder does real work.
RgbaImage picture(std::uint32_t width, std::uint32_t height) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  std::mt19937 random(7);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    const auto pixel = i / 4;
    image.pixels[i] = static_cast<std::uint8_t>((pixel % width) / 8 + random() % 16);
    image.pixels[i + 1] = static_cast<std::uint8_t>((pixel / width) / 5 + random() % 16);
    image.pixels[i + 2] = static_cast<std::uint8_t>(random() % 64 + 128);
    image.pixels[i + 3] = 255;
  }
  return image;
}

void BM_TotalRecallEncodePair(benchmark::State& state) {
  const RgbaImage frame = picture(1920, 1080);
  for (auto _ : state) {
    auto screenshot = scale_and_encode_jpeg(frame, ScreenshotConfig{1920, 0, 82});
    auto thumbnail = scale_and_encode_jpeg(frame, ScreenshotConfig{420, 0, 76});
    benchmark::DoNotOptimize(screenshot);
    benchmark::DoNotOptimize(thumbnail);
  }
}
BENCHMARK(BM_TotalRecallEncodePair)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scale4000To2048AndEncode(benchmark::State& state) {
  const RgbaImage large = picture(4000, 3000);
  for (auto _ : state) {
    // The capture hands its bitmap over: the copy for each round is not timed.
    state.PauseTiming();
    RgbaImage captured = large;
    state.ResumeTiming();
    auto jpeg = scale_and_encode_jpeg(std::move(captured), ScreenshotConfig{});
    benchmark::DoNotOptimize(jpeg);
  }
}
BENCHMARK(BM_Scale4000To2048AndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// A screen of 1920 x 1080 of its own (the test kit's display is smaller):
// the window's rectangle is read from the screen through MIT-SHM.
void BM_WindowCaptureWithShm(benchmark::State& state) {
  const std::string name = ":" + std::to_string(150 + ::getpid() % 100);
  orvane::test::RunningChild xvfb({"/usr/bin/Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {});
  Display* x = nullptr;
  for (int i = 0; i < 500 && !x; ++i) {
    x = XOpenDisplay(name.c_str());
    if (!x) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!x) {
    state.SkipWithError("no Xvfb");
    return;
  }
  ::setenv("DISPLAY", name.c_str(), 1);
  const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1920, 1080, 0, 0, 0x336699);
  XMapRaised(x, window);
  XSync(x, False);
  auto facility = open_x11_capture_facility();
  if (!facility) {
    state.SkipWithError(facility.error().c_str());
    return;
  }
  const CaptureWindow target{.id = static_cast<std::uint32_t>(window)};
  for (auto _ : state) {
    auto image = (*facility)->capture_window(target, /*strict=*/false);
    if (!image) state.SkipWithError(image.error().c_str());
    benchmark::DoNotOptimize(image);
  }
  XDestroyWindow(x, window);
  XCloseDisplay(x);
}
BENCHMARK(BM_WindowCaptureWithShm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace orvane::bench::screenshot_capture
