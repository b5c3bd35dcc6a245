#pragma once
// A small GTK window with one text field, run by GTK on a thread of its own:
// the target of pastes and typed text in desktop tests. Needs DISPLAY set
// (and a window manager for real focus, support/x_display.h); one GTK
// thread per process, so one field at a time.
#include <chrono>
#include <memory>
#include <string>

namespace orvane::test {

class GtkTextField {
 public:
  GtkTextField();
  ~GtkTextField();
  GtkTextField(const GtkTextField&) = delete;
  GtkTextField& operator=(const GtkTextField&) = delete;

  // Presents the window until the field has the X server's keyboard focus
  // (a few seconds at most); true when it has.
  bool focused();
  // The field's text once it equals `expected`, or what it holds when `limit` has passed.
  std::string text_when(const std::string& expected, std::chrono::milliseconds limit = std::chrono::seconds(3));
  void clear();
  // Sets the text and selects the characters from `selection_start` up to `selection_end`.
  void hold(const std::string& text, int selection_start, int selection_end);

 private:
  struct Gtk;
  std::unique_ptr<Gtk> gtk_;
};

}  // namespace orvane::test
