// Entry of the screenshot desktop tests: a private Xvfb display with openbox
// as window manager (the window list is the manager's) for the whole run.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/x_display.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  orvane::test::XDisplay display(/*with_window_manager=*/true);
  if (!display.ready()) {
    std::fprintf(stderr, "cannot start Xvfb with openbox\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
