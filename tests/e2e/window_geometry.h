/*
 * Runs xwininfo through a shell and scans its printed lines into a plain struct that a test can
 * compare or print.
 */
#pragma once
// Where the main window lies on the test's X screen, as xwininfo sees it.
#include <cstdio>
#include <string>

namespace orvane::test {

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  std::string text() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  }
};

inline WindowGeometry main_window_geometry() {
  WindowGeometry geometry;
  FILE* pipe = popen("xwininfo -name Orvane 2>/dev/null", "r");
  // A missing window ends like a failed start: nothing is scanned, so the size stays zero and
  // viewable stays false.
  if (pipe == nullptr) return geometry;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // A line that does not match leaves its field untouched, so the four scans can run on each
    // line.
    std::sscanf(line, "  Absolute upper-left X: %d", &geometry.x);
    std::sscanf(line, "  Absolute upper-left Y: %d", &geometry.y);
    std::sscanf(line, "  Width: %d", &geometry.width);
    std::sscanf(line, "  Height: %d", &geometry.height);
    if (std::string(line).find("IsViewable") != std::string::npos) geometry.viewable = true;
  }
  pclose(pipe);
  return geometry;
}

}  // namespace orvane::test
