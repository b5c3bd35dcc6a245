// Entry of the agent tools' desktop tests: one private X display for the
// whole run (the clipboard needs no window manager).
#include <gtest/gtest.h>

#include <cstdio>

#include "support/x_display.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  orvane::test::XDisplay display(/*with_window_manager=*/false);
  if (!display.ready()) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
