#pragma once
// What the X server shows, read over a connection of the caller's own: the
// screen's pixels in a rectangle, and a top-level window found by its title,
// with its place on the screen and its own pixels; and the desktop's request
// to close a window. With a compositing
// manager the screen is what it composed, and a window's own pixels are
// those it drew off the screen.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  std::string text() const;
};

// The pixels in `area` as RGB, row by row; empty when they cannot be read.
std::vector<std::uint32_t> screen_pixels(const ScreenArea& area);

// The pixels in `area` once the page there has settled: captures 100 ms
// apart agree for `steady` (its parts fade in one after another); empty when
// they never do within `guard`. `pause` waits between captures (a test
// whose windows are its own serves their events there); a sleep by default.
std::vector<std::uint32_t> settled_screen_pixels(
    const ScreenArea& area, std::chrono::milliseconds steady = std::chrono::seconds(1),
    const std::function<void(std::chrono::milliseconds)>& pause = {},
    std::chrono::milliseconds guard = std::chrono::minutes(1));

// How many pixels differ; all of them when the sizes differ.
std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// Writes RGB `pixels` (`width` to a row) as a binary PPM picture, for a
// failing comparison to leave what it compared against.
bool save_ppm(const std::string& path, const std::vector<std::uint32_t>& pixels, int width);

// How many different values `pixels` holds.
std::size_t distinct(const std::vector<std::uint32_t>& pixels);

struct ShownWindow {
  unsigned long id = 0;  // the X window
  bool viewable = false;
  ScreenArea area;  // on the screen
  int depth = 0;    // 32 for a window with an alpha channel
  // Its own pixels while viewable (ARGB at depth 32, else RGB).
  std::vector<std::uint32_t> pixels;
  // The pixels with any opacity (all of them at a depth without alpha).
  std::size_t opaque() const;
};

// The first window titled `title`, searching the whole tree; none when there is none.
std::optional<ShownWindow> named_window(const std::string& title);

// Asks the viewable window titled `title` to close as the desktop does
// (Alt+F4, a taskbar's close): WM_DELETE_WINDOW. False when none is viewable.
bool ask_to_close(const std::string& title);

}  // namespace orvane::test
