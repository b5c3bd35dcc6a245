#pragma once
// A compositing manager on a test display, as a user's desktop starts or
// stops one: Debian's xcompmgr, counted as running once it holds the
// screen's compositing selection (_NET_WM_CM_S0), which is what GTK and
// WebKit watch, and as stopped once it has let go of it.
#include <memory>
#include <string>

#include "support/running_child.h"

namespace orvane::test {

class CompositingManager {
 public:
  // `display`: the X display's name (":12").
  explicit CompositingManager(std::string display) : display_(std::move(display)) {}

  // Starts it and waits until it composites the screen; true when it does.
  bool start();
  // Ends it and waits until the screen is left uncomposited; true when it is.
  bool stop();
  bool running() const { return child_ != nullptr; }

 private:
  std::string display_;
  std::unique_ptr<RunningChild> child_;
};

}  // namespace orvane::test
