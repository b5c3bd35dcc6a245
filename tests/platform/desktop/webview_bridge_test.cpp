// The real desktop layer under Xvfb: windows of the window table load their
// pages from the embedded asset table, pages call native commands through
// the bridge, native events reach them, and a small transparent window is
// captured from the screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/log.h"
#include "core/runtime/oneshot.h"
#include "core/runtime/runtime.h"
#include "core/runtime/task_waits.h"
#include "platform/framework_commands.h"
#include "platform/growing_texts.h"
#include "platform/ipc_router.h"
#include "platform_linux/gtk_window_system.h"
#include "platform_linux/xdg_autostart.h"
#include "platform_linux/xdg_opener.h"
#include "platform/window_table.h"
#include "platform/test_pages.h"
#include "support/http_test_server.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

// Last: Xlib's macros (None, Bool, Status ...) would break the headers above.
#include <X11/Xlib.h>

namespace orvane::platform {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Moves the pointer to (x, y) and asks the X server which top-level window holds it there;
// input shapes count, as they do for clicks.
unsigned long top_level_window_at(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  const ::Window root = DefaultRootWindow(display);
  XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
  XSync(display, False);
  ::Window root_return = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, root, &root_return, &child, &root_x, &root_y, &window_x, &window_y, &mask);
  XCloseDisplay(display);
  return child;
}

// Counts the top-level windows that are on screen (menus and popups included).
int viewable_top_levels() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return -1;
  ::Window root_return = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  int viewable = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
        ++viewable;
      }
    }
    XFree(children);
  }
  XCloseDisplay(display);
  return viewable;
}

// The application side of the test page: two plain commands, one that
// always fails, one that echoes a raw body, "hold", whose replies wait until
// the test sends them (and which notes when its page's token is cancelled),
// and "report", through which the page tells the test what it saw.
class PageCommands final : public CommandDispatcher {
 public:
  CommandTask dispatch(CommandRequest request, core::runtime::CancellationToken cancel) override {
    if (request.command == "add") co_return json(request.args.value("left", 0) + request.args.value("right", 0));
    if (request.command == "fail_always") co_return fail("the command failed on purpose");
    if (request.command == "echo_body") {
      json bytes = json::array();
      for (unsigned char c : request.raw_body.value_or("")) bytes.push_back(c);
      co_return json{{"bytes", bytes}, {"headers", request.headers}};
    }
    if (request.command == "hold") {
      auto [answer_sender, answer] = core::runtime::oneshot<json>();
      auto noted = cancel.on_cancel([this] {
        std::lock_guard lock(mutex_);
        ++cancelled_holds_;
      });
      {
        std::lock_guard lock(mutex_);
        held_.push_back(std::move(answer_sender));
      }
      auto answered = co_await core::runtime::recv_async(answer);
      if (!answered) co_return fail("never answered");
      co_return *answered;
    }
    if (request.command == "report") {
      std::lock_guard lock(mutex_);
      reports_[request.window_label][request.args.value("step", "")].push_back(request.args.value("value", json()));
      co_return json(nullptr);
    }
    co_return fail("unknown command " + request.command);
  }

  std::vector<json> reports(const std::string& label, const std::string& step) {
    std::lock_guard lock(mutex_);
    return reports_[label][step];
  }

  size_t held_count() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }
  size_t cancelled_holds() {
    std::lock_guard lock(mutex_);
    return cancelled_holds_;
  }
  // Answers the held call `index` (in arrival order) with `value`.
  void answer_held(size_t index, json value) {
    core::runtime::OneshotSender<json> answer;
    {
      std::lock_guard lock(mutex_);
      answer = std::move(held_.at(index));
    }
    (void)std::move(answer).send(std::move(value));
  }

 private:
  std::mutex mutex_;
  std::vector<core::runtime::OneshotSender<json>> held_;
  size_t cancelled_holds_ = 0;
  std::map<std::string, std::map<std::string, std::vector<json>>> reports_;
};

std::string run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

// One desktop for the whole run: GTK opens its display once per process.
struct Desktop {
  core::runtime::Runtime runtime;
  PageCommands commands;
  linux_desktop::XdgOpener opener{"true"};
  linux_desktop::XdgAutostart autostart{"/nonexistent/orvane.desktop", "/usr/bin/orvane"};
  std::unique_ptr<linux_desktop::GtkWindowSystem> windows;
  std::unique_ptr<FrameworkCommands> framework;
  std::unique_ptr<IpcRouter> router;
  std::mutex opened_mutex;
  std::vector<std::string> opened;  // links the pages handed to the opener

  std::vector<std::string> opened_links() {
    std::lock_guard lock(opened_mutex);
    return opened;
  }

  bool wait_for(const std::string& label, const std::string& step, size_t count = 1) {
    return windows->run_until([&] { return commands.reports(label, step).size() >= count; }, 30s);
  }
};

Desktop& desktop() {
  static Desktop* instance = [] {
    auto* d = new Desktop();
    linux_desktop::GtkWindowSystemOptions options;
    options.open_external = [d](const std::string& url) {
      std::lock_guard lock(d->opened_mutex);
      d->opened.push_back(url);
    };
    // The framed stand-in of a remote page is served over http on the loopback address.
    options.allow_loopback_http_frames = true;
    auto created = linux_desktop::GtkWindowSystem::create(test_pages(), std::move(options));
    if (!created) throw std::runtime_error(created.error());
    d->windows = std::move(*created);
    d->framework = std::make_unique<FrameworkCommands>(FrameworkServices{*d->windows, d->opener, d->autostart, {}, {}});
    d->router = std::make_unique<IpcRouter>(d->commands, *d->framework, d->runtime);
    if (auto made = d->windows->create_windows(window_table(), *d->router); !made) throw std::runtime_error(made.error());
    d->windows->load_pages();
    return d;
  }();
  return *instance;
}

TEST(DesktopWindows, PageCallsNativeCommandsThroughTheBridge) {
  Desktop& d = desktop();
  ASSERT_TRUE(d.wait_for("main", "ready")) << "the main page never finished its bridge check";

  EXPECT_EQ(d.commands.reports("main", "label"), std::vector<json>{"main"});
  EXPECT_EQ(d.commands.reports("main", "add"), std::vector<json>{42});
  EXPECT_EQ(d.commands.reports("main", "fail"), std::vector<json>{"the command failed on purpose"});
  EXPECT_EQ(d.commands.reports("main", "acl"),
            std::vector<json>{"Command plugin:window|set_focus not allowed by ACL"});
  EXPECT_EQ(d.commands.reports("main", "version"), std::vector<json>{"0.7.8"});
  const json raw = d.commands.reports("main", "raw").at(0);
  EXPECT_EQ(raw["bytes"], json({0, 1, 2, 200, 255}));
  EXPECT_EQ(raw["headers"], json::parse(R"([["x-orvane-upload-id","u1"]])"));
  EXPECT_TRUE(d.commands.reports("main", "error").empty());
}

TEST(DesktopWindows, EveryWindowOfTheTableLoadsHiddenWithItsOwnLabel) {
  Desktop& d = desktop();
  // Pages missing from the test pages fall back to the main page, which reports its window's label.
  for (const char* label : {"tray-menu", "notification", "agent-log"}) {
    ASSERT_TRUE(d.wait_for(label, "ready")) << label;
    EXPECT_EQ(d.commands.reports(label, "label"), std::vector<json>{label});
  }
  // The tray menu may focus itself; the same call from the main window was refused above.
  EXPECT_EQ(d.commands.reports("tray-menu", "acl"), std::vector<json>{"resolved"});
  for (const WindowSpec& definition : window_table()) {
    auto window = d.windows->window(definition.label);
    ASSERT_TRUE(window) << definition.label;
    EXPECT_EQ(window->is_visible(), false) << definition.label;
  }
}

// A web process for each window would cost its memory, sandbox and bus proxy
// five times over: the windows' pages share one.
TEST(DesktopWindows, AllWindowsShareOneWebProcess) {
  Desktop& d = desktop();
  for (const WindowSpec& definition : window_table()) {
    if (definition.label == "overlay") continue;  // its test page reports nothing
    ASSERT_TRUE(d.wait_for(std::string(definition.label), "ready")) << definition.label;
  }
  EXPECT_EQ(test::descendants_named(::getpid(), "WebKitWebProces").size(), 1u);
}

TEST(DesktopWindows, NativeEventsReachAllWindowsOrOne) {
  Desktop& d = desktop();
  ASSERT_TRUE(d.wait_for("main", "ready"));
  ASSERT_TRUE(d.wait_for("notification", "ready"));

  ASSERT_TRUE(d.windows->deliver(std::nullopt, "native-ping", R"({"n":1})"));
  ASSERT_TRUE(d.wait_for("main", "event", 1));
  ASSERT_TRUE(d.wait_for("notification", "event", 1));
  EXPECT_EQ(d.commands.reports("main", "event").at(0), json({{"n", 1}}));

  // To one window only; a later event to the other window proves the first had time to arrive.
  ASSERT_TRUE(d.windows->deliver("notification", "native-ping", "2"));
  ASSERT_TRUE(d.wait_for("notification", "event", 2));
  ASSERT_TRUE(d.windows->deliver("main", "native-ping", "3"));
  ASSERT_TRUE(d.wait_for("main", "event", 2));
  EXPECT_EQ(d.commands.reports("main", "event"), (std::vector<json>{json({{"n", 1}}), 3}));

  // once: only the first delivery runs the handler; a removed listener never runs.
  ASSERT_TRUE(d.windows->deliver("main", "native-once", R"("first")"));
  ASSERT_TRUE(d.windows->deliver("main", "native-once", R"("second")"));
  ASSERT_TRUE(d.windows->deliver("main", "native-check", "null"));
  ASSERT_TRUE(d.wait_for("main", "calls"));
  EXPECT_EQ(d.commands.reports("main", "calls").at(0), json::parse(R"({"unlistened":[],"once":["first"],"streamed":[],"grown":[]})"));
}

TEST(DesktopWindows, AStreamsEventsReachThePagePacedWithTheNewestLastAndInOrder) {
  Desktop& d = desktop();
  ASSERT_TRUE(d.wait_for("main", "ready"));
  const auto reported = d.commands.reports("main", "calls").size();
  // Two hundred within a few milliseconds, then an ordinary event: the page
  // sees the stream's first, then its newest, then the other event.
  int written = 0;
  for (int step = 1; step <= 200; ++step) {
    ASSERT_TRUE(d.windows->deliver_replacing("main", "native-stream", "s", {}, [step, &written] {
      ++written;
      return std::to_string(step);
    }));
  }
  ASSERT_TRUE(d.windows->deliver("main", "native-check", "null"));
  ASSERT_TRUE(d.windows->run_until([&] { return d.commands.reports("main", "calls").size() > reported; }, 30s));
  const json streamed = d.commands.reports("main", "calls").at(reported)["streamed"];
  ASSERT_FALSE(streamed.empty());
  EXPECT_EQ(streamed.back(), 200);
  EXPECT_LE(streamed.size(), 3u) << streamed.dump();
  EXPECT_EQ(written, static_cast<int>(streamed.size())) << "the payloads of skipped events were written";
}

TEST(DesktopWindows, AGrowingTextReachesThePageAsTheCharactersAddedToWhatItHolds) {
  Desktop& d = desktop();
  ASSERT_TRUE(d.wait_for("main", "ready"));
  const std::string texts[] = {"Hel", "Hello 😀", "Hello 😀 there", "Start over"};
  GrowingTexts sent;  // what the window layer sends, worked out beside it
  json want = json::array();
  for (const std::string& text : texts) {
    const PageEvent event{"native-grow", "main", json{{"text", text}, {"n", 1}}.dump(), {}, "text"};
    const PageEventWire wire = sent.wire_form("main", event, event.payload());
    want.push_back({wire.payload_json, wire.grows, wire.kept});
    const auto reported = d.commands.reports("main", "calls").size();
    ASSERT_TRUE(d.windows->deliver_replacing("main", "native-grow", "g", "text",
                                             [text] { return json{{"text", text}, {"n", 1}}.dump(); }));
    ASSERT_TRUE(d.windows->deliver("main", "native-check", "null"));
    ASSERT_TRUE(d.windows->run_until([&] { return d.commands.reports("main", "calls").size() > reported; }, 30s));
  }
  // As the page's bridge got them: [payload text, grows, kept].
  const json grown = d.commands.reports("main", "calls").back()["grown"];
  EXPECT_EQ(grown, want);
  EXPECT_EQ(grown.at(1).at(0), "lo 😀\"}") << "only what is new crosses";
}

TEST(DesktopWindows, SmallTransparentWindowShowsAtItsSizeOnScreen) {
  Desktop& d = desktop();
  auto overlay = d.windows->window("overlay");
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(overlay->set_position({100, 120}));
  ASSERT_TRUE(overlay->show());
  ASSERT_TRUE(d.windows->run_until([&] { return overlay->is_visible().value_or(false); }, 60s));

  // The X window as the server sees it: found by its title, captured with ImageMagick.
  std::string id;
  d.windows->run_until([&] {
    id = run("xdotool search --onlyvisible --name '^Recording$' 2>/dev/null | head -n 1");
    return !id.empty();
  }, 60s);
  ASSERT_FALSE(id.empty());
  orvane::test::TempDir dir;
  const auto shot = (dir / "overlay.png").string();
  ASSERT_EQ(run("import -window " + id + " " + shot + " 2>&1; echo $?"), "0");
  EXPECT_EQ(run("identify -format '%wx%h' " + shot), "160x70");
  EXPECT_EQ(overlay->inner_size(), (PhysicalSize{160, 70}));
  EXPECT_EQ(overlay->outer_position(), (PhysicalPosition{100, 120}));
  // What the window asks of the window manager: no frame, above the others, out of the
  // taskbar, never focused, not resizable.
  const std::string properties = run("xprop -id " + id);
  EXPECT_THAT(properties, testing::HasSubstr("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"));
  EXPECT_THAT(properties, testing::HasSubstr("_NET_WM_STATE_ABOVE"));
  EXPECT_THAT(properties, testing::HasSubstr("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_THAT(properties, testing::HasSubstr("Client accepts input or input focus: False"));
  EXPECT_THAT(properties, testing::HasSubstr("program specified maximum size: 160 by 70"));

  // Click-through: the pointer over the overlay is in the overlay only while it takes cursor events.
  const unsigned long overlay_id = std::stoul(id);
  EXPECT_EQ(top_level_window_at(150, 150), overlay_id);
  ASSERT_TRUE(overlay->set_ignore_cursor_events(true));
  EXPECT_NE(top_level_window_at(150, 150), overlay_id);
  ASSERT_TRUE(overlay->set_ignore_cursor_events(false));
  EXPECT_EQ(top_level_window_at(150, 150), overlay_id);

  ASSERT_TRUE(overlay->hide());
  EXPECT_EQ(overlay->is_visible(), false);
}

TEST(DesktopWindows, MainWindowKeepsItsMinimumSizeAndHidesWhenClosed) {
  Desktop& d = desktop();
  auto main = d.windows->window("main");
  ASSERT_TRUE(main);
  ASSERT_TRUE(main->set_size({800, 600}));
  EXPECT_EQ(main->inner_size(), (PhysicalSize{1200, 780}));
  ASSERT_TRUE(main->show());
  log::Capture log;
  ASSERT_TRUE(main->close());
  EXPECT_EQ(main->is_visible(), false);
  EXPECT_THAT(log.messages(), testing::ElementsAre("Main window hidden to tray"));
  EXPECT_TRUE(d.windows->window("main"));
}

TEST(DesktopWindows, ScreenQueriesDescribeTheDisplay) {
  Desktop& d = desktop();
  auto primary = d.windows->primary_monitor();
  ASSERT_TRUE(primary && *primary);
  EXPECT_EQ((*primary)->bounds, (PhysicalRect{{0, 0}, {1280, 800}}));
  EXPECT_EQ((*primary)->scale_factor, 1.0);
  EXPECT_EQ(d.windows->monitor_from_point(640, 400).value(), *primary);
  EXPECT_EQ(d.windows->monitor_from_point(5000, 5000).value(), std::nullopt);
  ASSERT_EQ(run("xdotool mousemove 300 200; echo $?"), "0");
  EXPECT_EQ(d.windows->cursor_position(), (PhysicalPosition{300, 200}));
}

TEST(DesktopWindows, AnswerToACallOfTheReloadedPageDoesNotSettleTheNewPagesCall) {
  Desktop& d = desktop();
  ASSERT_TRUE(d.wait_for("agent-log", "ready"));
  ASSERT_TRUE(d.windows->deliver("agent-log", "navigate", R"("/reload-check.html")"));
  ASSERT_TRUE(d.windows->run_until([&] { return d.commands.held_count() == 1; }, 30s));

  // The new page load numbers its calls from the start again, so its call has the same id.
  ASSERT_TRUE(d.windows->deliver("agent-log", "reload-page", "null"));
  ASSERT_TRUE(d.windows->run_until([&] { return d.commands.held_count() == 2; }, 30s));
  EXPECT_EQ(d.commands.cancelled_holds(), 1u) << "the reload cancelled the old page's call";
  d.commands.answer_held(0, "answer to the old page");
  d.commands.answer_held(1, "answer to the new page");
  ASSERT_TRUE(d.wait_for("agent-log", "held"));
  EXPECT_EQ(d.commands.reports("agent-log", "held"), std::vector<json>{"answer to the new page"});
}

TEST(DesktopWindows, AFramedRemotePageLoadsButItsCallsAndWrongKeysReachNothing) {
  Desktop& d = desktop();
  test::HttpTestServer remote;
  test::HttpReply page = test::HttpReply::text(R"(<!doctype html><script>
window.webkit.messageHandlers.orvane.postMessage(JSON.stringify({page: 'f', id: 1, cmd: 'report', args: {step: 'forged', value: true}}));
fetch('/framed-script-ran');
</script>)");
  page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  remote.on("GET", "/qr.html", page);
  remote.on("GET", "/framed-script-ran", test::HttpReply::text("ok"));

  ASSERT_TRUE(d.wait_for("notification", "ready"));
  ASSERT_TRUE(d.windows->deliver("notification", "navigate", R"("/frames.html")"));
  ASSERT_TRUE(d.wait_for("notification", "frames-ready"));
  ASSERT_TRUE(d.windows->deliver("notification", "frame", json(remote.url("/qr.html")).dump()));
  ASSERT_TRUE(d.wait_for("notification", "frame-loaded"));
  ASSERT_TRUE(remote.wait_for_requests(2)) << "the framed page did not load or run";
  EXPECT_TRUE(d.commands.reports("notification", "forged").empty());
  EXPECT_TRUE(d.commands.reports("notification", "wrong-key").empty());
}

// A framed page that posts keyless calls in a loop: the router drops them
// unread, and the log gets a line a minute, not one per call.
TEST(DesktopWindows, AFramedPageFloodingTheBridgeCostsAFewLogLines) {
  Desktop& d = desktop();
  test::HttpTestServer remote;
  test::HttpReply page = test::HttpReply::text(R"(<!doctype html><script>
const forged = JSON.stringify({page: 'f', id: 1, cmd: 'report', args: {step: 'flood', value: true}});
for (let i = 0; i < 100000; ++i) window.webkit.messageHandlers.orvane.postMessage(forged);
fetch('/flood-posted');
</script>)");
  page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  remote.on("GET", "/flood.html", page);
  remote.on("GET", "/flood-posted", test::HttpReply::text("ok"));
  log::Capture log;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);

  ASSERT_TRUE(d.wait_for("notification", "ready"));
  const std::size_t ready_before = d.commands.reports("notification", "frames-ready").size();
  // A page of its own (the query), so that the frame of an earlier case is gone.
  ASSERT_TRUE(d.windows->deliver("notification", "navigate", R"("/frames.html?flood")"));
  ASSERT_TRUE(d.wait_for("notification", "frames-ready", ready_before + 1));
  ASSERT_TRUE(d.windows->deliver("notification", "frame", json(remote.url("/flood.html")).dump()));
  // A hundred thousand messages take a minute and more on two busy
  // processors: the guards are against a hang, not a guess at the pace.
  ASSERT_TRUE(d.windows->run_until([&] { return remote.requests().size() >= 2; }, 5min))
      << "the framed page did not finish posting";
  // The page's own answer comes after every message the frame posted before
  // it, so it waits as long as the flood itself may take on a busy machine.
  const std::size_t pongs = d.commands.reports("notification", "pong").size();
  ASSERT_TRUE(d.windows->deliver("notification", "ping", "null"));
  ASSERT_TRUE(d.windows->run_until([&] { return d.commands.reports("notification", "pong").size() > pongs; }, 5min));

  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const auto cpu_ms = [](const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  };
  ::testing::Test::RecordProperty("flood_cpu_ms", std::to_string(static_cast<long>(cpu_ms(after) - cpu_ms(before))));
  std::size_t dropped_lines = 0;
  for (const auto& message : log.messages()) dropped_lines += message.starts_with("[IPC] Dropped") ? 1 : 0;
  EXPECT_LE(dropped_lines, 2u);
  EXPECT_TRUE(d.commands.reports("notification", "flood").empty());
}

TEST(DesktopWindows, LinksGoToTheOpenerAndNoContextMenuOpens) {
  Desktop& d = desktop();
  ASSERT_TRUE(d.wait_for("tray-menu", "ready"));
  ASSERT_TRUE(d.windows->deliver("tray-menu", "navigate", R"("/links.html")"));
  ASSERT_TRUE(d.wait_for("tray-menu", "links-ready"));
  auto menu = d.windows->window("tray-menu");
  ASSERT_TRUE(menu->set_position({400, 300}));
  ASSERT_TRUE(menu->show());
  ASSERT_TRUE(d.windows->run_until([&] { return menu->is_visible().value_or(false); }, 60s));
  const int on_screen = viewable_top_levels();

  ASSERT_EQ(run("xdotool mousemove 440 340 click 1; echo $?"), "0");
  ASSERT_TRUE(d.windows->run_until([&] { return !d.opened_links().empty(); }, 30s));
  EXPECT_THAT(d.opened_links(), testing::ElementsAre("https://example.com/help"));

  // The web view asks for its menu right after the page has seen the right click, so
  // once a later round trip through the page is back, a menu would be on screen.
  ASSERT_EQ(run("xdotool click 3; echo $?"), "0");
  ASSERT_TRUE(d.wait_for("tray-menu", "contextmenu")) << "the right click reached the page";
  ASSERT_TRUE(d.windows->deliver("tray-menu", "ping", "null"));
  ASSERT_TRUE(d.wait_for("tray-menu", "pong"));
  EXPECT_EQ(viewable_top_levels(), on_screen) << "a context menu opened";
  ASSERT_TRUE(menu->hide());
}

}  // namespace
}  // namespace orvane::platform
