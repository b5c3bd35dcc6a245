#pragma once
// A desktop panel on the test's X display: a dock window along the bottom
// edge that reserves its height (_NET_WM_STRUT_PARTIAL), so that the window
// manager's work area leaves it out, as a taskbar does. Needs DISPLAY and a
// window manager that honours struts (openbox).
#include <memory>

namespace orvane::test {

class XPanel {
 public:
  // Check ready(): true once the window manager's work area leaves the panel out.
  explicit XPanel(int height);
  ~XPanel();
  XPanel(const XPanel&) = delete;
  XPanel& operator=(const XPanel&) = delete;

  bool ready() const { return ready_; }

  struct Connection;

 private:
  std::unique_ptr<Connection> connection_;
  bool ready_ = false;
};

}  // namespace orvane::test
