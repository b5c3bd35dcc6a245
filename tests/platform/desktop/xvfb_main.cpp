// Entry of the desktop tests: starts a private Xvfb display for the whole
// run (GTK opens its display once per process), points the desktop's
// per-user folders at a temporary home, runs the tests and stops the server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/temp_dir.h"
#include "support/x_display.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  orvane::test::XDisplay display(/*with_window_manager=*/false);
  if (!display.ready()) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  orvane::test::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  // Xvfb has no GPU; WebKit's accelerated compositing only slows it down there.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  return RUN_ALL_TESTS();
}
