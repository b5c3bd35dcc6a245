/*
 * Acts as an X11 clipboard manager: it owns the CLIPBOARD_MANAGER selection and, on a SAVE_TARGETS
 * request, copies the clipboard's formats and takes the clipboard over. From then on it serves the
 * stored formats to programs that paste. The constructor does the setup, and one thread then
 * handles the events in run until the destructor joins it. That thread also does the fetching, so
 * save_clipboard reads its replies from the same event queue.
 */
#include "support/desktop/x_clipboard_manager.h"
#include "support/time_scale.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

namespace orvane::test {

namespace x_clipboard_manager {

// The data stays in the layout Xlib returned it in, so it can go back to XChangeProperty
// unchanged.
struct Stored {
  Atom target;
  Atom type;
  int format;
  std::string data;
};

// Xlib passes format 32 items as longs, whatever a long's size: on a 64-bit system three atoms
// take 24 bytes, not 12. Formats 8 and 16 take 1 and 2 bytes an item.
std::size_t unit_bytes(int format) { return format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8); }

}  // namespace x_clipboard_manager

struct XClipboardManager::State {
  Display* display = nullptr;
  ::Window window = 0;
  Atom manager = 0, clipboard = 0, targets = 0, save_targets = 0, property = 0;
  std::vector<x_clipboard_manager::Stored> stored;

  // The next event of `type` for our window, within 2 s.
  bool wait_for(int type, XEvent& event) {
    const auto deadline = deadline_after(std::chrono::seconds(2));
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display) > 0) {
        XNextEvent(display, &event);
        if (event.type == type) return true;
      }
      // XPending has already flushed our requests to the server, so sleeping here cannot hold them
      // back. The 20 ms cap lets the loop check its deadline when no event comes.
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    return false;
  }

  // One format of the clipboard's owner, small enough to come in one piece.
  bool fetch(Atom target, x_clipboard_manager::Stored& out) {
    // Clears what an earlier conversion may have left, so the data read below belongs to this
    // request.
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XEvent event;
    // A reply without a property is the owner's refusal of this target.
    if (!wait_for(SelectionNotify, event) || event.xselection.property == 0L) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
      return false;
    }
    // A property that does not exist reports format 0. Storing it as 8 keeps unit_bytes from
    // giving 0, by which answer would later divide.
    out = {target, type, format == 0 ? 8 : format,
           data ? std::string(reinterpret_cast<char*>(data), count * x_clipboard_manager::unit_bytes(format == 0 ? 8 : format))
                : std::string()};
    if (data) XFree(data);
    return true;
  }

  // Copies the formats while their owner still serves them, and takes the selection only
  // afterwards: fetch asks whoever owns the clipboard, so the order cannot be swapped. If the list
  // of targets cannot be had, the formats stored earlier stay as they are.
  bool save_clipboard() {
    x_clipboard_manager::Stored list;
    if (!fetch(targets, list) || list.type != XA_ATOM) return false;
    stored.clear();
    const auto* atoms = reinterpret_cast<const long*>(list.data.data());
    for (std::size_t i = 0; i < list.data.size() / sizeof(long); ++i) {
      const Atom target = static_cast<Atom>(atoms[i]);
      char* name = XGetAtomName(display, target);
      const std::string text = name ? name : "";
      if (name) XFree(name);
      // These are requests to the owner rather than content; answer builds its own TARGETS list
      // from what is stored.
      if (text == "TARGETS" || text == "TIMESTAMP" || text == "SAVE_TARGETS") continue;
      x_clipboard_manager::Stored entry;
      // A format the owner fails to deliver is left out, and the save goes on with the others.
      if (fetch(target, entry)) stored.push_back(std::move(entry));
    }
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    return XGetSelectionOwner(display, clipboard) == window;
  }

  void answer(const XSelectionRequestEvent& request, bool saved_now) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // No property means refused, and this stands unless a branch below fills it in: a failed save,
    // a format that is not stored and a foreign selection all end so.
    reply.property = 0L;
    if (request.selection == manager && request.target == save_targets) {
      if (saved_now) reply.property = request.property;
    } else if (request.selection == clipboard && request.target == targets) {
      // TARGETS names itself first, then the stored formats. The elements are longs because that
      // is how Xlib takes format 32.
      std::vector<long> list = {static_cast<long>(targets)};
      for (const auto& entry : stored) list.push_back(static_cast<long>(entry.target));
      XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
      reply.property = request.property;
    } else if (request.selection == clipboard) {
      for (const auto& entry : stored) {
        if (entry.target != request.target) continue;
        // The length is counted in items, not bytes: 24 bytes of format 32 are 3 items where a
        // long has 8 bytes.
        XChangeProperty(display, request.requestor, request.property, entry.type, entry.format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(entry.data.data()),
                        static_cast<int>(entry.data.size() / x_clipboard_manager::unit_bytes(entry.format)));
        reply.property = request.property;
      }
    }
    XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }
};

XClipboardManager::XClipboardManager() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.display = XOpenDisplay(nullptr);
  if (s.display == nullptr) return;
  s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 1, 1, 0, 0, 0);
  s.manager = XInternAtom(s.display, "CLIPBOARD_MANAGER", False);
  s.clipboard = XInternAtom(s.display, "CLIPBOARD", False);
  s.targets = XInternAtom(s.display, "TARGETS", False);
  s.save_targets = XInternAtom(s.display, "SAVE_TARGETS", False);
  s.property = XInternAtom(s.display, "TEST_MANAGER_DATA", False);
  XSetSelectionOwner(s.display, s.manager, s.window, CurrentTime);
  // Stays false without a display or when the server did not give us the selection; no thread is
  // started then. Starting it last also means the setup calls never share the connection with run.
  ready_ = XGetSelectionOwner(s.display, s.manager) == s.window;
  XFlush(s.display);
  if (ready_) thread_ = std::thread([this] { run(); });
}

XClipboardManager::~XClipboardManager() {
  stopping_ = true;
  // The thread has to be gone before the window and the connection it uses are closed.
  if (thread_.joinable()) thread_.join();
  if (state_->display != nullptr) {
    XDestroyWindow(state_->display, state_->window);
    XCloseDisplay(state_->display);
  }
}

bool XClipboardManager::wait_for_saves(int count, std::chrono::milliseconds limit) const {
  const auto deadline = deadline_after(limit);
  while (saves_.load() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Wants the exact number: with a count of 1 and two saves already made it returns false at once.
  return saves_.load() == count;
}

void XClipboardManager::run() {
  State& s = *state_;
  while (!stopping_) {
    while (XPending(s.display) > 0) {
      XEvent event;
      XNextEvent(s.display, &event);
      if (event.type != SelectionRequest) continue;
      const auto& request = event.xselectionrequest;
      const bool saving = request.selection == s.manager && request.target == s.save_targets;
      // The save is finished and counted before the reply goes out, since a program that is
      // closing may exit as soon as it has the answer, and its clipboard data with it.
      const bool saved = saving && s.save_clipboard();
      if (saved) saves_.fetch_add(1);
      s.answer(request, saved);
    }
    pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
    poll(&fd, 1, 20);
  }
}

}  // namespace orvane::test
