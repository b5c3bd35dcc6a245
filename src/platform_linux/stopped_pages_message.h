#pragma once
// The window system's own message once the pages' web process has ended too
// often to be started again: no page can then say so, nor offer a way out,
// so a native dialog tells the user and offers to load the pages again or to
// quit. Main thread.
#include <gtk/gtk.h>

#include <functional>

namespace orvane::platform::linux_desktop {

class StoppedPagesMessage {
 public:
  // What its buttons do; closing it does nothing more.
  StoppedPagesMessage(std::function<void()> reload, std::function<void()> quit);
  ~StoppedPagesMessage();
  StoppedPagesMessage(const StoppedPagesMessage&) = delete;
  StoppedPagesMessage& operator=(const StoppedPagesMessage&) = delete;

  // Shows the message above `parent` (may be null), or brings it forward when shown.
  void present(GtkWindow* parent);
  void close();

 private:
  static void on_response(GtkDialog* dialog, gint response, gpointer self);

  std::function<void()> reload_;
  std::function<void()> quit_;
  GtkWidget* dialog_ = nullptr;
};

}  // namespace orvane::platform::linux_desktop
