// The CLIPBOARD owner thread and the ICCCM selection transfers (including
// INCR for large data) it runs on behalf of the calling threads.
// Project headers come first: X's macros (None, Status ...) clash with their names.
#include "platform_linux/x11_clipboard.h"

#include "core/runtime/thread_name.h"
#include "log/log.h"
#include "platform_linux/clipboard_png.h"
#include "platform_linux/x11_error_guard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace orvane::platform::linux_desktop {

namespace {

constexpr std::string_view kLogTarget = "orvane_desktop_lib::platform::clipboard";
using Clock = std::chrono::steady_clock;
// How long one owner may take to hand over one format.
constexpr auto kConvertLimit = std::chrono::milliseconds(1000);
// How long a whole snapshot may take, however many formats there are.
constexpr auto kSnapshotLimit = std::chrono::milliseconds(2000);
// How long a clipboard manager may take to store our files at exit.
constexpr auto kSaveAtExitLimit = std::chrono::milliseconds(2000);

// Requests that describe the selection instead of carrying its data.
const std::set<std::string, std::less<>> kMetaTargets = {
    "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY"};
// Data types that name server resources of the owner; they die with it.
const std::set<std::string, std::less<>> kResourceTypes = {"PIXMAP", "BITMAP", "DRAWABLE", "WINDOW", "COLORMAP",
                                                           "ATOM", "ATOM_PAIR"};

// Xlib passes 32-bit items as C longs, so on a 64-bit system each takes 8 bytes in memory: 3 atoms
// fill 24 bytes, not 12. The data strings here keep that layout, and item counts given to Xlib are
// their size divided by this.
std::size_t unit_bytes(int bits) { return bits == 32 ? sizeof(long) : static_cast<std::size_t>(bits / 8); }

struct Received {
  std::string type;
  int bits = 8;
  std::string data;
};

// An INCR transfer to one requestor, driven by its property deletions.
struct OutgoingTransfer {
  ::Window requestor;
  // Together with the requestor this identifies the transfer.
  Atom property;
  Atom type;
  int bits;
  // Shared, so that a transfer can finish after the clipboard's content has been replaced: offer()
  // and SelectionClear drop only their own references.
  std::shared_ptr<const std::string> data;
  // In bytes; it equals the size of the data once only the closing empty chunk is left to send.
  std::size_t offset = 0;
  // The time of the announcement, not of the last chunk; send_entry() drops old transfers by it.
  Clock::time_point started;
};

}  // namespace

// Holds one X connection, its window and the thread that serves them. Other threads come in
// through call(), which queues a job, wakes the thread and waits for the result. The content and
// the transfers are touched on the owner thread alone and need no lock; jobs_mutex_ guards the
// queue. While a job waits for an X event, wait_for() goes on answering paste requests.
class X11Clipboard::Owner {
 public:
  static Result<std::unique_ptr<Owner>> start() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail("No X display to hold the clipboard");
    // Xlib's default handler ends the process on a protocol error, and writing to a requestor's
    // window that has just gone is such an error.
    ignore_protocol_errors_on(display);
    auto owner = std::unique_ptr<Owner>(new Owner(display));
    // The constructor has finished its X calls by now, so the connection passes to the thread. The
    // raw pointer stays valid because ~Owner() joins the thread first.
    owner->thread_ = std::thread([raw = owner.get()] {
      core::runtime::set_current_thread_name("clipboard-owner");
      raw->run();
    });
    return owner;
  }

  ~Owner() {
    // Set by a job and not directly, so that the flag stays on the owner thread and jobs queued
    // earlier still run.
    post([this] { stopping_ = true; });
    if (thread_.joinable()) thread_.join();
    close(wake_fd_);
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    forget_display(display_);
  }

  // Runs `job` on the owner thread and waits for its result.
  template <class F>
  auto call(F job) {
    using R = std::invoke_result_t<F&>;
    // std::function needs a callable that can be copied, while a packaged_task can only be moved;
    // hence the shared pointer.
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
    auto result = task->get_future();
    post([task] { (*task)(); });
    // Blocks, so a call from the owner thread itself would wait for a job that cannot start. The
    // wait is also what lets callers capture their locals by reference.
    return result.get();
  }

  // Owner thread from here on.
  ClipboardSnapshot snapshot() {
    const ::Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == 0L) return {};
    if (owner == window_) return content_;
    const auto deadline = Clock::now() + kSnapshotLimit;
    auto targets = convert(atom("TARGETS"), deadline);
    // An error, a refusal and an answer of another type all lead to the text alone.
    if (!targets || !*targets || (*targets)->type != "ATOM") {
      // An owner that cannot list its formats: keep its text at least.
      log::warn(kLogTarget, "[Clipboard] The clipboard owner does not list its formats; saving its text only");
      ClipboardSnapshot text_only;
      save_target("UTF8_STRING", deadline, text_only);
      return text_only;
    }
    const auto& raw = (*targets)->data;
    // Atoms come as longs, so 40 bytes are 5 atoms on a 64-bit system.
    const auto* atoms = reinterpret_cast<const long*>(raw.data());
    ClipboardSnapshot snapshot;
    for (std::size_t i = 0; i < raw.size() / sizeof(long); ++i) {
      const std::string name = atom_name(static_cast<Atom>(atoms[i]));
      if (name.empty() || kMetaTargets.contains(name)) continue;
      // A format listed twice is stored once; a second copy would cost another transfer.
      if (std::any_of(snapshot.begin(), snapshot.end(), [&](const auto& entry) { return entry.format == name; }))
        continue;
      save_target(name, deadline, snapshot);
    }
    return snapshot;
  }

  Result<void> offer(ClipboardSnapshot content, std::string_view failure) {
    content_ = std::move(content);
    held_files_.clear();
    shared_data_.clear();
    // With a real server time the server ignores this claim if a later one has already won. The
    // same time answers TIMESTAMP requests.
    const Time now = server_time();
    XSetSelectionOwner(display_, clipboard_, window_, now);
    // XSetSelectionOwner reports no result, so asking back is how the claim is confirmed.
    if (XGetSelectionOwner(display_, clipboard_) != window_) {
      content_.clear();
      return fail(std::string(failure));
    }
    owned_since_ = now;
    return {};
  }

  // The files' formats, offered only while every path still names its held
  // file; the descriptors stay open until something else replaces them.
  Result<void> offer_files(std::vector<ClipboardFile> files, const std::atomic<bool>* withdrawn) {
    // Checked before the offer, so files that fail leave the clipboard as it was.
    if (auto checked = check_file_bundle(files, withdrawn); !checked) return checked;
    auto formats = file_object_formats(files);
    if (auto offered = offer(std::move(formats), "Failed to open clipboard"); !offered) return offered;
    // Stored after offer(), which clears the list. From here on serve() checks these files before
    // it sends any of their formats.
    held_files_ = std::move(files);
    return {};
  }

  // The image/png the clipboard holds, as it came.
  Result<std::string> read_png() {
    const ::Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == 0L) return fail("The clipboard is empty");
    if (owner == window_) {
      if (const auto* entry = find("image/png")) return entry->data;
      return fail("The clipboard holds no image");
    }
    auto png = convert(atom("image/png"), Clock::now() + kConvertLimit);
    // An error means that no usable answer came, an empty optional that the owner refused the
    // format; callers get a different message for each.
    if (!png) return fail("Failed to read clipboard: " + png.error());
    if (!*png) return fail("The clipboard holds no image");
    return std::move((*png)->data);
  }

  // At exit: a clipboard manager keeps our files pasteable after we are gone.
  void preserve_files_on_exit() {
    // Text and images are not handed over, and neither is anything once another program owns the
    // clipboard.
    if (held_files_.empty() || XGetSelectionOwner(display_, clipboard_) != window_) return;
    const Atom manager = atom("CLIPBOARD_MANAGER");
    if (XGetSelectionOwner(display_, manager) == 0L) {
      static std::once_flag logged;
      std::call_once(logged, [] {
        log::info(kLogTarget, "[Clipboard] No clipboard manager: the copied file leaves the clipboard with Orvane");
      });
      return;
    }
    std::vector<long> targets;
    for (const auto& entry : content_) targets.push_back(static_cast<long>(atom(entry.format)));
    const Atom property = atom("ORVANE_SAVE_TARGETS");
    // This property lists the formats to store, here all that we hold. SAVE_TARGETS names it, and
    // the manager then fetches them like any other requestor.
    XChangeProperty(display_, window_, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
    XConvertSelection(display_, manager, atom("SAVE_TARGETS"), property, window_, CurrentTime);
    // The manager asks us for every format meanwhile; wait_for serves it.
    auto done = wait_for(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window_ && e.xselection.selection == manager;
        },
        Clock::now() + kSaveAtExitLimit);
    // A zero property is a refusal. Neither that nor silence stops the exit; both are just logged.
    if (!done || done->xselection.property == 0L) {
      log::warn(kLogTarget, "[Clipboard] The clipboard manager did not store the copied file");
    }
  }

  // An empty optional means that there is no text: nobody owns the clipboard, or its content has
  // no UTF8_STRING. A transfer that fails is an error instead.
  Result<std::optional<std::string>> read_text() {
    const ::Window owner = XGetSelectionOwner(display_, clipboard_);
    if (owner == 0L) return std::optional<std::string>();
    if (owner == window_) {
      for (const auto& entry : content_)
        if (entry.format == "UTF8_STRING") return std::optional<std::string>(entry.data);
      return std::optional<std::string>();
    }
    auto text = convert(atom("UTF8_STRING"), Clock::now() + kConvertLimit);
    if (!text) return fail("Failed to read clipboard: " + text.error());
    if (!*text) return std::optional<std::string>();
    return std::optional<std::string>(std::move((*text)->data));
  }

 private:
  explicit Owner(Display* display) : display_(display) {
    // X ties selections and properties to a window, so one is needed although it is never mapped.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
    // server_time() and incoming INCR chunks depend on these events; without the mask both would
    // wait until their limits.
    XSelectInput(display_, window_, PropertyChangeMask);
    clipboard_ = atom("CLIPBOARD");
    transfer_property_ = atom("ORVANE_CLIPBOARD");
    incr_ = atom("INCR");
    // The extended size is 0 when the server does not support it, and then the plain one counts.
    const long max_request = std::max(XExtendedMaxRequestSize(display_), XMaxRequestSize(display_));
    // Request sizes are in units of four bytes, and 1024 bytes are left for the request's own
    // fields. A limit of 65535 units gives 262140 - 1024 = 261116 bytes; larger limits are capped
    // at 262144.
    chunk_bytes_ = std::min<std::size_t>(static_cast<std::size_t>(max_request) * 4 - 1024, 256 * 1024);
    // Non-blocking because run_jobs() also reads it when nothing was posted, such as after an X
    // event; a blocking read would hang there.
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    XFlush(display_);
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(jobs_mutex_);
      jobs_.push_back(std::move(job));
    }
    // Written after the job is queued, so the woken thread finds it. Several writes add up in the
    // counter, and one read clears them all.
    const std::uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
  }

  void run() {
    while (!stopping_) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        dispatch(event);
      }
      run_jobs();
      // The job that set the flag has used up its wake-up, so waiting now could last for good.
      if (stopping_) break;
      wait_readable(-1);
    }
  }

  void run_jobs() {
    // The counter is cleared before the queue is looked at: a job posted after the read leaves the
    // descriptor readable. The other way round, its wake-up could be lost.
    std::uint64_t count;
    (void)!read(wake_fd_, &count, sizeof count);
    while (true) {
      std::function<void()> job;
      {
        // Held only while a job is taken out, so other threads can post while it runs.
        std::lock_guard lock(jobs_mutex_);
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  // Waits until the X connection (or, when `timeout_ms` is -1, the job queue) has input.
  void wait_readable(int timeout_ms) {
    // Xlib may already hold events that the socket will not signal again
    // (read during a round trip or a flush); those need no wait.
    if (XEventsQueued(display_, QueuedAfterFlush) > 0) return;
    // With a limit, a job is already running and waits for X alone. Polling the wake descriptor as
    // well would return at once, over and over, while another job is queued.
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    (void)poll(fds, timeout_ms < 0 ? 2 : 1, timeout_ms);
  }

  // Events that are not the one a transfer waits for.
  void dispatch(const XEvent& event) {
    switch (event.type) {
      case SelectionRequest: serve(event.xselectionrequest); break;
      case SelectionClear:
        // Another program has taken the clipboard. transfers_ is left alone, since a transfer
        // under way has its own reference to the data.
        if (event.xselectionclear.selection == clipboard_) {
          content_.clear();
          held_files_.clear();
          shared_data_.clear();
        }
        break;
      case PropertyNotify:
        // A requestor deletes the property once it has read a chunk, which asks for the next.
        // Deletions that belong to no transfer are ignored there.
        if (event.xproperty.state == PropertyDelete) continue_transfer(event.xproperty);
        break;
      default: break;
    }
  }

  // The next event that `wanted` accepts, serving all others meanwhile.
  std::optional<XEvent> wait_for(const std::function<bool(const XEvent&)>& wanted, Clock::time_point deadline) {
    while (true) {
      // XPending also flushes the output, which sends the request made just before the wait.
      // Queued events are handled before the deadline is tested, so an answer that is already here
      // counts even when time is up.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (wanted(event)) return event;
        dispatch(event);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Counted in whole milliseconds, so less than one left ends the wait.
      if (left <= 0) return std::nullopt;
      wait_readable(static_cast<int>(left));
    }
  }

  // A server timestamp, taken from a property change on our window.
  Time server_time() {
    const Atom stamp = atom("ORVANE_TIMESTAMP");
    // Appending nothing leaves the value as it is but still raises a PropertyNotify, which carries
    // the server's time.
    XChangeProperty(display_, window_, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    auto event = wait_for(
        [&](const XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == stamp;
        },
        Clock::now() + kConvertLimit);
    return event ? event->xproperty.time : CurrentTime;
  }

  // Adds one format or logs why it is left out; a format that fails does not end the snapshot.
  // Empty data is passed over without a message.
  void save_target(const std::string& name, Clock::time_point deadline, ClipboardSnapshot& snapshot) {
    if (Clock::now() >= deadline) {
      log::warn(kLogTarget, "[Clipboard] Format {} left out of the clipboard snapshot: the owner is too slow", name);
      return;
    }
    // A format may not wait past the end of the snapshot: with 300 ms left it gets 300 ms for its
    // first answer, not 1000.
    auto received = convert(atom(name), std::min(deadline, Clock::now() + kConvertLimit));
    if (!received) {
      log::warn(kLogTarget, "[Clipboard] Format {} left out of the clipboard snapshot: {}", name, received.error());
    } else if (!*received) {
      log::warn(kLogTarget, "[Clipboard] Format {} left out of the clipboard snapshot: the owner refused it", name);
    } else if (kResourceTypes.contains((*received)->type)) {
      log::warn(kLogTarget, "[Clipboard] Format {} left out of the clipboard snapshot: its {} ends with its owner",
                name, (*received)->type);
    } else if ((*received)->data.empty()) {
      // Nothing to give back.
    } else {
      snapshot.push_back({name, std::move((*received)->type), (*received)->bits, std::move((*received)->data)});
    }
  }

  // Asks the owner for one format. none: refused; error: no answer or too large.
  Result<std::optional<Received>> convert(Atom target, Clock::time_point deadline) {
    // Removes a value that an earlier request, given up since, may have left behind.
    XDeleteProperty(display_, window_, transfer_property_);
    XConvertSelection(display_, clipboard_, target, transfer_property_, window_, CurrentTime);
    auto notify = wait_for(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window_ && e.xselection.selection == clipboard_;
        },
        deadline);
    if (!notify) return fail("no answer from the clipboard owner");
    // A zero property is how an owner refuses a format.
    if (notify->xselection.property == 0L) return std::optional<Received>();
    auto first = take_property();
    if (!first) return fail("the answer could not be read");
    // take_property() has deleted the INCR announcement by reading it, which tells the owner to
    // send the first chunk.
    if (first->type != "INCR") return std::optional<Received>(std::move(*first));

    // Incremental: each chunk arrives as a new value of the property, which
    // we delete to ask for the next; an empty chunk ends the transfer.
    Received whole;
    while (true) {
      // One fixed limit for all chunks together, which does not start anew with each: read_text()
      // allows 1 second for the first answer and 2 seconds from its start for the last chunk.
      auto changed = wait_for(
          [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window_ &&
                   e.xproperty.atom == transfer_property_ && e.xproperty.state == PropertyNewValue;
          },
          deadline + kConvertLimit);
      if (!changed) return fail("the incremental transfer stalled");
      auto chunk = take_property();
      if (!chunk) return fail("a chunk could not be read");
      if (chunk->data.empty()) break;
      // Set after the test for the empty chunk, so that the closing one cannot overwrite them.
      whole.type = chunk->type;
      whole.bits = chunk->bits;
      // Tested before appending, so `whole` never grows past the limit.
      if (whole.data.size() + chunk->data.size() > kMaxClipboardFormatBytes) {
        drain_incremental(deadline + kConvertLimit);
        return fail("larger than 50 MiB");
      }
      whole.data += chunk->data;
    }
    return std::optional<Received>(std::move(whole));
  }

  // Lets an oversized incremental transfer run out, so the owner is not left waiting.
  void drain_incremental(Clock::time_point deadline) {
    // The chunks are read and dropped: the reading itself deletes the property and so asks for the
    // next. After the deadline the rest is given up.
    while (true) {
      auto changed = wait_for(
          [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window_ &&
                   e.xproperty.atom == transfer_property_ && e.xproperty.state == PropertyNewValue;
          },
          deadline);
      if (!changed) return;
      auto chunk = take_property();
      if (!chunk || chunk->data.empty()) return;
    }
  }

  // Reads and deletes our transfer property.
  std::optional<Received> take_property() {
    Atom type = 0;
    int bits = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in units of four bytes, so LONG_MAX / 4 asks for the whole value. True deletes
    // the property once it is read, and AnyPropertyType takes whatever type the owner chose.
    if (XGetWindowProperty(display_, window_, transfer_property_, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                           &bits, &count, &after, &data) != Success) {
      return std::nullopt;
    }
    Received received;
    // A property that does not exist is no error for Xlib: type and format come back as 0 and turn
    // into an empty type, 8 bits and no data.
    received.type = type == 0L ? std::string() : atom_name(type);
    received.bits = bits == 0 ? 8 : bits;
    if (data != nullptr) {
      received.data.assign(reinterpret_cast<const char*>(data), count * unit_bytes(received.bits));
      XFree(data);
    }
    if (type == incr_) received.type = "INCR";
    return received;
  }

  // Answers one paste request: the data goes into a property on the requestor's window, and an
  // event then names that property. reply.property stays zero, a refusal, unless a branch has
  // stored something. The event is sent either way, so the requestor is not left waiting.
  void serve(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = 0L;
    // Old clients leave the property at zero; the target atom then serves as its name.
    const Atom property = request.property == 0L ? request.target : request.property;  // obsolete requestors
    if (request.selection == clipboard_ && !content_.empty()) {
      const std::string target = atom_name(request.target);
      if (target == "TARGETS") {
        // The two requests answered here come before the content's own formats: after set_text()
        // the list has 2 + 3 = 5 atoms.
        std::vector<long> atoms = {static_cast<long>(atom("TARGETS")), static_cast<long>(atom("TIMESTAMP"))};
        for (const auto& entry : content_) atoms.push_back(static_cast<long>(atom(entry.format)));
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        reply.property = property;
      } else if (target == "TIMESTAMP") {
        const long stamp = static_cast<long>(owned_since_);
        XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&stamp), 1);
        reply.property = property;
      } else if (const auto* entry = find(target); entry && !held_file_swapped()) {
        // Text and images have no held files and so pass the check above; for copied files each
        // path has just been checked again.
        send_entry(request.requestor, property, *entry);
        reply.property = property;
      }
    }
    // Sent after the property is set, since the requestor reads it on this event. With an empty
    // event mask it goes to the client that created the window.
    XSendEvent(display_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  // A held file whose path now names another file: nothing of the bundle goes out.
  bool held_file_swapped() const {
    // Tested at each paste and not just when copying, because a path can come to name another file
    // at any time between.
    for (const auto& file : held_files_) {
      if (!names_held_file(file)) {
        log::warn(kLogTarget, "[Clipboard] Paste refused: {} is no longer the copied file", file.path.string());
        return true;
      }
    }
    return false;
  }

  // The pointer holds until content_ changes, so it must be used before further events are
  // handled.
  const ClipboardSnapshotEntry* find(std::string_view format) const {
    for (const auto& entry : content_)
      if (entry.format == format) return &entry;
    return nullptr;
  }

  void send_entry(::Window requestor, Atom property, const ClipboardSnapshotEntry& entry) {
    const Atom type = atom(entry.type.empty() ? entry.format : entry.type);
    // Xlib knows 8, 16 and 32 alone; any other value is sent as bytes.
    const int bits = entry.bits == 16 || entry.bits == 32 ? entry.bits : 8;
    if (entry.data.size() <= chunk_bytes_) {
      XChangeProperty(display_, requestor, property, type, bits, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(entry.data.data()),
                      static_cast<int>(entry.data.size() / unit_bytes(bits)));
      return;
    }
    // One copy per format serves all large transfers of the current content, however many
    // requestors ask.
    auto& data = shared_data_[entry.format];
    if (!data) data = std::make_shared<const std::string>(entry.data);
    // X reports changes on another client's window only to those who asked. This comes before the
    // announcement, so that the first deletion is not missed.
    XSelectInput(display_, requestor, PropertyChangeMask);
    const long size = static_cast<long>(entry.data.size());
    XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    // A requestor that asks again on the same property starts over. Transfers begun over 30
    // seconds ago are cleared out here, as no timer does it.
    std::erase_if(transfers_, [&](const OutgoingTransfer& t) {
      return (t.requestor == requestor && t.property == property) ||
             Clock::now() - t.started > std::chrono::seconds(30);
    });
    // No data goes out yet: the first chunk follows when the requestor deletes the announcement.
    transfers_.push_back({requestor, property, type, bits, data, 0, Clock::now()});
  }

  void continue_transfer(const XPropertyEvent& deleted) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const OutgoingTransfer& t) {
      return t.requestor == deleted.window && t.property == deleted.atom;
    });
    if (it == transfers_.end()) return;
    const std::size_t unit = unit_bytes(it->bits);
    // Rounded down to whole items so that none is split between chunks: with 8-byte items, 261116
    // / 8 * 8 = 261112.
    const std::size_t take = std::min(chunk_bytes_ / unit * unit, it->data->size() - it->offset);
    XChangeProperty(display_, it->requestor, it->property, it->type, it->bits, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data->data() + it->offset),
                    static_cast<int>(take / unit));
    it->offset += take;
    // The value just written was the empty one that ends the transfer. With chunks of 262144
    // bytes, 600000 bytes go out as 262144, 262144, 75712 and 0.
    if (take == 0) {
      XSelectInput(display_, it->requestor, NoEventMask);
      transfers_.erase(it);
    }
    XFlush(display_);
  }

  // Asking the server is a round trip, and an atom keeps its number while the server runs, so each
  // name is asked for once.
  Atom atom(std::string_view name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    const Atom value = XInternAtom(display_, std::string(name).c_str(), False);
    atoms_.emplace(std::string(name), value);
    return value;
  }

  std::string atom_name(Atom value) {
    char* name = XGetAtomName(display_, value);
    // Happens for a number that names no atom; snapshot() skips a format whose name is empty.
    if (name == nullptr) return {};
    std::string text = name;
    XFree(name);
    return text;
  }

  Display* display_;
  ::Window window_ = 0;
  // Owners put their answers into transfer_property_, a single property on our window, so
  // conversions must not overlap; running them as jobs on one thread ensures that.
  Atom clipboard_ = 0, transfer_property_ = 0, incr_ = 0;
  // The most data sent in one property; a larger entry goes out by INCR.
  std::size_t chunk_bytes_ = 0;
  int wake_fd_ = -1;
  std::thread thread_;
  std::mutex jobs_mutex_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;  // owner thread only

  ClipboardSnapshot content_;  // what we serve while we own the clipboard
  std::vector<ClipboardFile> held_files_;  // the files content_ offers, if it offers files
  // The server time of the last successful offer(), given to TIMESTAMP requests.
  Time owned_since_ = CurrentTime;
  std::map<std::string, std::shared_ptr<const std::string>> shared_data_;  // kept alive for INCR transfers
  std::vector<OutgoingTransfer> transfers_;
  std::map<std::string, Atom, std::less<>> atoms_;
};

Result<std::unique_ptr<X11Clipboard>> X11Clipboard::open() {
  auto owner = Owner::start();
  if (!owner) return fail(owner.error());
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(*owner)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Owner> owner) : owner_(std::move(owner)) {}
X11Clipboard::~X11Clipboard() {
  // Must run while the owner thread still serves, because the clipboard manager fetches the
  // formats from it. This can hold up the exit for kSaveAtExitLimit.
  owner_->call([this] { owner_->preserve_files_on_exit(); });
}

ClipboardSnapshot X11Clipboard::snapshot() {
  return owner_->call([this] { return owner_->snapshot(); });
}

Result<void> X11Clipboard::write_snapshot(const ClipboardSnapshot& snapshot) {
  // An empty snapshot leaves the clipboard as it is instead of emptying it.
  if (snapshot.empty()) return {};
  return owner_->call([&] { return owner_->offer(snapshot, "Failed to open clipboard for restore"); });
}

Result<std::optional<std::string>> X11Clipboard::read_text() {
  return owner_->call([this] { return owner_->read_text(); });
}

Result<ClipboardImage> X11Clipboard::read_image() {
  auto png = owner_->call([this] { return owner_->read_png(); });
  if (!png) return fail(png.error());
  // Decoded on the calling thread, so that the owner thread stays free to answer requests. The
  // bytes as they came are kept with the result.
  auto image = decode_clipboard_png(*png);
  if (image) image->png = std::move(*png);
  return image;
}

Result<void> X11Clipboard::set_image(const ClipboardImage& image) {
  auto png = encode_clipboard_png(image);
  if (!png) return fail(png.error());
  ClipboardSnapshot content = {{"image/png", "image/png", 8, std::move(*png)}};
  return owner_->call([&] { return owner_->offer(std::move(content), "Failed to open clipboard"); });
}

Result<void> X11Clipboard::set_files(std::vector<ClipboardFile> files,
                                     std::shared_ptr<const std::atomic<bool>> withdrawn) {
  // A raw pointer is enough, since the shared one lives until call() has returned.
  return owner_->call([&] { return owner_->offer_files(std::move(files), withdrawn.get()); });
}

Result<void> X11Clipboard::set_text(std::string_view text) {
  ClipboardSnapshot content;
  // Programs differ in the name they ask for, so the same bytes are offered under three.
  // read_text() relies on the first when we own the clipboard ourselves.
  for (const char* format : {"UTF8_STRING", "text/plain;charset=utf-8", "TEXT"})
    content.push_back({format, "UTF8_STRING", 8, std::string(text)});
  return owner_->call([&] { return owner_->offer(std::move(content), "Failed to open clipboard"); });
}

}  // namespace orvane::platform::linux_desktop
