#include "platform_linux/gtk_window_system.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cmath>
#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/runtime/thread_rules.h"
#include "log/log.h"
#include "platform/bridge_script.h"
#include "platform/default_close.h"
#include "platform_linux/glib_main_thread.h"
#include "platform_linux/stopped_pages_message.h"
#include "platform_linux/web_view_drawing.h"
#include "platform_linux/x11_focus.h"
#include "platform_linux/webkit_library.h"
#include "platform/growing_texts.h"
#include "platform/page_listeners.h"
#include "platform/paced_events.h"

namespace orvane::platform::linux_desktop {

namespace {

constexpr auto kMainThreadAnswerLimit = std::chrono::seconds(10);
// The other pages wait this long after the first page has loaded: their web
// processes, starting beside it, would hold back its first frames and content.
constexpr auto kOtherPagesDelay = std::chrono::milliseconds(1000);
// How often WebKit measures a web process's own memory (see open_display).
constexpr std::chrono::duration<double> kWebProcessMemoryPoll = std::chrono::minutes(10);
// How long a window that gives its page's memory back when hidden stays
// hidden first: its page drops what it keeps for showing once it learns it
// is hidden, and a window shown again at once keeps what it has.
constexpr auto kHiddenPageMemoryAfter = std::chrono::seconds(5);
// The web extension that does it (page_memory_extension.cpp), from the executable's folder.
constexpr const char* kWebExtensionsFolder = "../lib/orvane/web-extensions";
constexpr const char* kReleaseMemoryMessage = "release-memory";
// How long the first page waits for its shown window's first frame.
constexpr auto kFirstFrameWait = std::chrono::milliseconds(250);
// The latest the first page counts as up, from the start of its load.
constexpr auto kFirstPageUpLimit = std::chrono::milliseconds(1000);
// A stream's events reach a window at most once a frame (60 Hz).
constexpr auto kStreamFrame = std::chrono::milliseconds(16);
namespace gtk_window_system {

// Pages whose web process ended load again, but not a fourth time within a
// minute: a process that ends at every start would otherwise be started
// for ever.
constexpr int kPageReloadTries = 3;
constexpr auto kPageReloadSpan = std::chrono::minutes(1);

constexpr std::string_view kLogTarget = "orvane_desktop_lib::platform::window";

std::string_view termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended";
  }
  return "ended";
}

}  // namespace gtk_window_system

std::string page_uri(std::string_view page) { return std::string(kAppScheme) + "://localhost/" + std::string(page); }

bool is_app_uri(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(std::string(kAppScheme) + "://localhost/");
}

// A page a frame may load: https, and in tests http of the loopback address.
bool is_frame_uri(const char* uri, bool allow_loopback_http) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  return text.starts_with("https://") || (allow_loopback_http && text.starts_with("http://127.0.0.1:"));
}

PhysicalRect to_physical(const GdkRectangle& rect, int scale) {
  return {{rect.x * scale, rect.y * scale},
          {static_cast<uint32_t>(std::max(0, rect.width * scale)), static_cast<uint32_t>(std::max(0, rect.height * scale))}};
}

Monitor describe(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{model != nullptr ? model : "", to_physical(geometry, scale), to_physical(work_area, scale),
                 static_cast<double>(scale)};
}

std::vector<Monitor> all_monitors() {
  std::vector<Monitor> monitors;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(describe(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

// The monitor that shares most area with `rect`, else the nearest one.
std::optional<Monitor> monitor_for_rect(const PhysicalRect& rect) {
  std::optional<Monitor> best;
  double best_overlap = 0;
  double best_distance = INFINITY;
  for (Monitor& monitor : all_monitors()) {
    const auto& m = monitor.bounds;
    const double left = std::max<double>(rect.position.x, m.position.x);
    const double top = std::max<double>(rect.position.y, m.position.y);
    const double right = std::min<double>(rect.position.x + double(rect.size.width), m.position.x + double(m.size.width));
    const double bottom =
        std::min<double>(rect.position.y + double(rect.size.height), m.position.y + double(m.size.height));
    const double overlap = std::max(0.0, right - left) * std::max(0.0, bottom - top);
    const double cx = rect.position.x + rect.size.width / 2.0;
    const double cy = rect.position.y + rect.size.height / 2.0;
    const double dx = std::max({m.position.x - cx, 0.0, cx - (m.position.x + double(m.size.width))});
    const double dy = std::max({m.position.y - cy, 0.0, cy - (m.position.y + double(m.size.height))});
    const double distance = std::hypot(dx, dy);
    if (overlap > best_overlap || (best_overlap == 0 && overlap == 0 && distance < best_distance)) {
      best_overlap = overlap;
      best_distance = distance;
      best = std::move(monitor);
    }
  }
  return best;
}

// Whether `rect` shares no pixel with any monitor.
bool off_every_monitor(const PhysicalRect& rect) {
  for (const Monitor& monitor : all_monitors()) {
    const auto& m = monitor.bounds;
    const bool apart = rect.position.x + int64_t(rect.size.width) <= m.position.x ||
                       m.position.x + int64_t(m.size.width) <= rect.position.x ||
                       rect.position.y + int64_t(rect.size.height) <= m.position.y ||
                       m.position.y + int64_t(m.size.height) <= rect.position.y;
    if (!apart) return false;
  }
  return true;
}

// The primary monitor; the first one stands in on X servers that name none.
GdkMonitor* primary_gdk_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (primary == nullptr && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
  return primary;
}

// `size` fitted to the primary monitor's work area (logical pixels, which are
// GDK's units), so that a window's controls stay reachable on a small screen.
LogicalSize fit_primary_work_area(LogicalSize size) {
  GdkMonitor* monitor = primary_gdk_monitor();
  return monitor != nullptr ? fit_work_area(size, describe(monitor)) : size;
}

// Dark when the application prefers the dark variant or the GTK theme is a dark one ("Adwaita-dark").
Theme system_theme() {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  std::string theme = name != nullptr ? name : "";
  g_free(name);
  std::transform(theme.begin(), theme.end(), theme.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool dark = prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
  return dark ? Theme::dark : Theme::light;
}

}  // namespace

class GtkWindowHandle;

struct GtkWindowSystem::Impl {
  const EmbeddedAssetTable& assets;
  GtkWindowSystemOptions options;
  core::runtime::ThreadChecker owner;  // the main thread
  GlibMainThread main;  // the default context, served by the thread that creates the system
  WebKitWebContext* context = nullptr;
  IpcRouter* router = nullptr;
  // The first window's web view: every later view is related to it and so
  // shares its web process (one process, its sandbox and bus proxy, for all
  // windows). Cleared by GLib when the view goes; a view made after that
  // starts a process of its own.
  WebKitWebView* process_host = nullptr;

  std::mutex mutex;  // guards windows and handler
  std::map<std::string, std::shared_ptr<GtkWindowHandle>, std::less<>> windows;
  std::vector<std::string> creation_order;  // pages load in this order
  // The pages that load once the first window's page has finished loading.
  std::vector<std::shared_ptr<GtkWindowHandle>> pages_after_first;
  GtkWindowHandle* first_page = nullptr;
  guint other_pages_timer = 0;  // pending: the other pages load when it fires
  // While the first page waits for its window's first frame: the draw handler
  // and the call that starts the page (the wait's limit, then, once the frame
  // is drawn, the next idle moment).
  gulong first_frame_handler = 0;
  guint first_page_start = 0;
  // Runs once the first page is up (see load_pages); until then its draw
  // handler after the load and the pending call (the limit, then the idle
  // moment after the frame).
  std::function<void()> first_page_up;
  gulong first_page_drawn_handler = 0;
  guint first_page_up_call = 0;
  WindowEventHandler handler;
  GMainLoop* loop = nullptr;
  // Events go only to the pages that listen for them, paced per window.
  PageListeners listeners;
  PacedEvents paced{kStreamFrame};
  GrowingTexts growing;  // main thread
  std::map<std::string, guint, std::less<>> pacing_timers;  // main thread: a window's next take

  Impl(const EmbeddedAssetTable& table, GtkWindowSystemOptions opts) : assets(table), options(std::move(opts)) {}

  bool on_main_thread() const { return main.is_current(); }
  // Calls `method` once after `delay` (at the next idle moment when zero);
  // `source` names the pending call until then.
  void call_later(guint Impl::*source, void (Impl::*method)(), std::chrono::milliseconds delay);
  // Once `view` has drawn its next frame: calls `method` at the next idle
  // moment, in place of the call pending in `source`; `handler` names the
  // draw handler until then.
  void after_next_frame(WebKitWebView* view, gulong Impl::*handler, guint Impl::*source, void (Impl::*method)());
  void load_first_page_after_its_first_frame();
  void report_first_page_up_after_its_next_frame();
  void report_first_page_up();
  void start_first_page();
  void stop_waiting_for_the_first_frame();
  void load_pages_after_first_soon();
  void load_pages_after_first();

  // A page's web process ended: its page loads again, the first window's
  // first (see reload_ended_pages). Main thread.
  void page_process_ended(GtkWindowHandle& handle, WebKitWebProcessTerminationReason reason);
  void reload_ended_pages();
  // Loads the ended pages again, the first window's first; counts nothing.
  void reload_pages_in_order();
  // `handle`'s page has loaded after its process ended.
  void page_reloaded(GtkWindowHandle& handle);
  // The page that reloaded first has loaded, or its window is closed.
  void reload_pages_after_first();
  // Pages whose process ended, waiting for the next reload; the page that
  // reloads first, then the pages that wait for it to have loaded; the
  // times of the latest reloads (the crash-loop guard).
  std::vector<std::shared_ptr<GtkWindowHandle>> ended_pages;
  guint ended_pages_call = 0;
  GtkWindowHandle* reloading_first = nullptr;
  std::vector<std::shared_ptr<GtkWindowHandle>> reloading_after_first;
  std::deque<std::chrono::steady_clock::time_point> page_reloads;
  // Once the web process has ended too often: the pages it took, which load
  // again only when the user asks, from the native message. Meanwhile a
  // window that takes the keyboard (the main window, the tray menu), shown
  // or focused, shows that message in its place: its page cannot draw, nor
  // offer a way out.
  bool pages_stopped = false;
  // The window a card last gave the keyboard back to; main thread. The window
  // manager moves the focus in its own time: until then it names the hidden
  // card, or nothing, as the focused window.
  std::optional<unsigned long> focus_given_back_to;
  std::vector<std::shared_ptr<GtkWindowHandle>> stopped_pages;
  StoppedPagesMessage stopped_message{[this] { reload_stopped_pages(); }, [this] { g_main_loop_quit(loop); }};
  void present_stopped_message();
  void reload_stopped_pages();

  // Runs `task` on the main thread and waits for its answer: only threads
  // outside the runtime wait; tasks await on_main_thread instead.
  template <class T>
  Result<T> on_main(std::function<Result<T>()> task) {
    if (!display_open) return fail("the display is not open yet");
    if (on_main_thread()) return task();
    check_synchronous_window_call();
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto answer = promise->get_future();
    if (!post([promise, task = std::move(task)] { promise->set_value(task()); })) {
      return fail("the window thread has ended");
    }
    if (answer.wait_for(kMainThreadAnswerLimit) != std::future_status::ready) {
      return fail("the window thread did not answer");
    }
    try {
      return answer.get();
    } catch (const std::future_error&) {  // dropped when the loop ended
      return fail("the window thread has ended");
    }
  }

  bool post(std::function<void()> task) { return main.post(std::move(task)); }
  // Runs `task` at once on the main thread, and posts it there from any other.
  void run_on_main(std::function<void()> task) {
    if (on_main_thread()) {
      task();
    } else {
      (void)post(std::move(task));
    }
  }

  // Opens the X display and prepares the web views' context, once. Main thread.
  Result<void> open_display();
  std::atomic<bool> display_open = false;

  void emit_window_event(WindowEvent& event);

  std::shared_ptr<GtkWindowHandle> find(std::string_view label) {
    std::lock_guard lock(mutex);
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second;
  }

  void evaluate(std::string_view label, const std::string& script);
  void answer(std::string_view label, IpcReply reply);
  // Main thread.
  void evaluate_now(std::string_view label, const std::string& script);
  void answer_now(std::string_view label, const IpcReply& reply);
  void hand_on(std::string_view label, const PageEvent& event);
  // The view of `label` once its page is loading, else null: before that
  // nobody listens, and asking the view would start a web process for nothing.
  WebKitWebView* listening_view(std::string_view label);
  // `payload_json` is used when `lazy_payload` is empty.
  Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                       std::string_view stream, std::string_view payload_json, core::LazyPayload lazy_payload = {},
                       std::string_view grows = {});
  // Runs what `label` is owed now; main thread.
  void run_paced(const std::string& label);
  // The page of `label` is going: what it listened for and was owed go with it.
  void forget_page(std::string_view label) {
    listeners.forget(label);
    paced.forget(label);
    growing.forget(label);
  }
  void serve(WebKitURISchemeRequest* request);
};

// One window; every GTK call happens on the main thread.
class GtkWindowHandle final : public Window, public std::enable_shared_from_this<GtkWindowHandle> {
 public:
  GtkWindowHandle(GtkWindowSystem::Impl& system, const WindowSpec& definition) : system_(system), label_(definition.label), spec_(definition) {}

  const std::string& label() const override { return label_; }
  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // The window, hidden; the first window also gets its web view, the others
  // when their page loads (load_page), so that their views join the first
  // view's web process once it runs rather than start it early.
  void build(IpcRouter& router);
  // Loads the window's page, once, making its web view first when needed.
  void load_page();
  // Loads the page again, in a new web process when the old one has ended.
  void reload_page() {
    if (view_ != nullptr) webkit().webkit_web_view_load_uri(view_, page_uri(spec_.page).c_str());
  }
  // Set from a reload after the page's web process ended until it has loaded.
  bool reloading = false;
  void forget() {
    if (memory_timer_ != 0) g_source_remove(memory_timer_);
    memory_timer_ = 0;
    stop_waiting_for_idle();
    window_ = nullptr;
    view_ = nullptr;
  }
  void add_page_probes(WebKitUserContentManager* content) const;

  // Showing does not focus (set_focus does), so a shown overlay never takes the keyboard.
  Result<void> show() override {
    return act([this] {
      if (system_.pages_stopped && spec_.focusable) return system_.present_stopped_message();
      gtk_widget_show(window_);
      park_if_off_screen();
    });
  }
  Result<void> hide() override {
    return act([this] {
      // The focus goes back only while the card has it: a window the user
      // went to meanwhile keeps it.
      const bool give_back = lent_focus_ && x11_focused_window(gtk_widget_get_display(window_)) ==
                                                x11_window_of(window_);
      stop_waiting_for_idle();
      if (lent_focus_) gtk_window_set_accept_focus(GTK_WINDOW(window_), spec_.focusable);
      lent_focus_ = false;
      handed_back_ = false;
      gtk_widget_hide(window_);
      if (give_back && focus_before_) give_focus_back(gtk_widget_get_display(window_));
      focus_before_.reset();
      give_memory_back_later();
    });
  }
  Result<void> take_focus_until_hidden(std::chrono::milliseconds after_idle) override {
    return act([this, after_idle] {
      if (gtk_widget_get_visible(window_)) take_focus_after_pause(after_idle);
    });
  }
  Result<bool> hand_focus_back(std::chrono::milliseconds after_idle) override {
    return ask<bool>([this, after_idle] {
      if (!gtk_widget_get_visible(window_)) return false;
      if (lent_focus_) {
        GdkDisplay* display = gtk_widget_get_display(window_);
        const bool has_it = x11_focused_window(display) == x11_window_of(window_);
        gtk_window_set_accept_focus(GTK_WINDOW(window_), spec_.focusable);
        lent_focus_ = false;
        handed_back_ = true;
        if (has_it && focus_before_) give_focus_back(display);
        focus_before_.reset();
        take_focus_after_pause(after_idle);
      }
      // Keys typed while the focus is on its way back go on too.
      return handed_back_;
    });
  }
  Result<bool> is_visible() override { return ask<bool>([this] { return bool(gtk_widget_get_visible(window_)); }); }
  // Focusing never shows a hidden window; show() does that.
  Result<void> set_focus() override {
    return act([this] {
      if (system_.pages_stopped && spec_.focusable) return system_.present_stopped_message();
      if (gtk_widget_get_visible(window_)) gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
    });
  }
  Result<bool> is_focused() override { return ask<bool>([this] { return bool(gtk_window_is_active(GTK_WINDOW(window_))); }); }
  Result<void> minimize() override { return act([this] { gtk_window_iconify(GTK_WINDOW(window_)); }); }
  Result<void> unminimize() override { return act([this] { gtk_window_deiconify(GTK_WINDOW(window_)); }); }
  Result<bool> is_minimized() override {
    return ask<bool>([this] {
      GdkWindow* gdk = gtk_widget_get_window(window_);
      return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    });
  }
  Result<void> maximize() override { return act([this] { gtk_window_maximize(GTK_WINDOW(window_)); }); }
  Result<void> unmaximize() override { return act([this] { gtk_window_unmaximize(GTK_WINDOW(window_)); }); }
  Result<bool> is_maximized() override {
    return ask<bool>([this] { return bool(gtk_window_is_maximized(GTK_WINDOW(window_))); });
  }
  Result<void> center() override {
    return act([this] {
      const auto rect = frame_rect();
      if (auto monitor = monitor_for_rect(rect)) {
        const auto& work = monitor->work_area;
        move_to({work.position.x + (static_cast<int32_t>(work.size.width) - static_cast<int32_t>(rect.size.width)) / 2,
                 work.position.y + (static_cast<int32_t>(work.size.height) - static_cast<int32_t>(rect.size.height)) / 2});
      }
    });
  }
  Result<void> start_dragging() override {
    return act([this] {
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
    });
  }
  Result<void> close() override;

  Result<void> set_position(PhysicalPosition position) override {
    return act([this, position] { move_to(position); });
  }
  Result<PhysicalPosition> outer_position() override {
    return ask<PhysicalPosition>([this] { return frame_rect().position; });
  }
  Result<PhysicalPosition> inner_position() override { return outer_position(); }  // no decorations
  Result<void> set_size(LogicalSize size) override {
    return act([this, size] {
      const int width = static_cast<int>(std::lround(size.width));
      const int height = static_cast<int>(std::lround(size.height));
      if (!spec_.resizable) {
        gtk_widget_set_size_request(sized_content(), width, height);
        // Held to exactly this size by bounds rather than by GTK's fixed
        // size: GTK fixes a window that cannot be resized to what its web
        // view asks, the height its page fills, which is the window's own,
        // so such a window would grow but never shrink.
        gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
        GdkGeometry bounds{};
        bounds.min_width = bounds.max_width = width;
        bounds.min_height = bounds.max_height = height;
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &bounds,
                                      static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
      }
      gtk_window_resize(GTK_WINDOW(window_), width, height);
    });
  }
  Result<PhysicalSize> inner_size() override { return ask<PhysicalSize>([this] { return frame_rect().size; }); }
  Result<PhysicalSize> outer_size() override { return inner_size(); }
  Result<double> scale_factor() override {
    return ask<double>([this] { return static_cast<double>(gtk_widget_get_scale_factor(window_)); });
  }
  Result<std::optional<LogicalSize>> min_size() override {
    return ask<std::optional<LogicalSize>>([this] { return min_size_; });
  }
  Result<std::optional<Monitor>> current_monitor() override {
    return ask<std::optional<Monitor>>([this] { return monitor_for_rect(frame_rect()); });
  }
  // GTK 3 has no per-window theme; the window's theme variant tells the
  // window manager how to draw around it, and pages pick their own colours.
  Result<void> set_theme(std::optional<Theme> theme) override {
    return act([this, theme] {
      theme_ = theme;
      GdkWindow* gdk = gtk_widget_get_window(window_);
      if (gdk == nullptr) return;
      const GdkAtom variant = gdk_atom_intern_static_string("_GTK_THEME_VARIANT");
      if (!theme) return gdk_property_delete(gdk, variant);
      const std::string_view name = *theme == Theme::dark ? "dark" : "light";
      gdk_property_change(gdk, variant, gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                          reinterpret_cast<const guchar*>(name.data()), static_cast<int>(name.size()));
    });
  }
  Result<Theme> theme() override { return ask<Theme>([this] { return theme_.value_or(system_theme()); }); }
  Result<void> set_background_color(Rgba color) override {
    return act([this, color] {
      const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
      view_background_ = rgba;  // also for a view made later
      if (view_ != nullptr) webkit().webkit_web_view_set_background_color(view_, &rgba);
      // One style provider per window, owned by the window.
      auto* css = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(window_), "orvane-background"));
      if (css == nullptr) {
        css = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(window_), "orvane-background", css, g_object_unref);
      }
      gchar* colour = gdk_rgba_to_string(&rgba);
      const std::string rule = std::string("window { background-color: ") + colour + "; }";
      g_free(colour);
      gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    });
  }
  Result<void> set_always_on_top(bool on) override {
    return act([this, on] { gtk_window_set_keep_above(GTK_WINDOW(window_), on); });
  }
  Result<void> set_ignore_cursor_events(bool ignore) override {
    return act([this, ignore] {
      if (ignore) {
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(window_, nothing);
        cairo_region_destroy(nothing);
      } else {
        gtk_widget_input_shape_combine_region(window_, nullptr);
      }
    });
  }

 private:
  // The task holds the handle, so a request that outlives its caller's wait stays safe.
  template <class T>
  Result<T> ask(std::function<T()> query) {
    return system_.on_main<T>([self = shared_from_this(), query = std::move(query)]() -> Result<T> {
      if (self->window_ == nullptr) return fail("window " + self->label_ + " is closed");
      return query();
    });
  }
  Result<void> act(std::function<void()> request) {
    return system_.on_main<void>([self = shared_from_this(), request = std::move(request)]() -> Result<void> {
      if (self->window_ == nullptr) return fail("window " + self->label_ + " is closed");
      request();
      // Send the request now rather than at the next loop iteration: the caller may act on it at once.
      gdk_display_flush(gdk_display_get_default());
      return {};
    });
  }

  int scale() const { return gtk_widget_get_scale_factor(window_); }

  // The card's keyboard: taken now, from whichever window had it.
  // Takes the focus once the user has paused for `after_idle` (at once when
  // they have); each key or pointer move starts the pause afresh.
  void take_focus_after_pause(std::chrono::milliseconds after_idle) {
    stop_waiting_for_idle();
    if (input_idle_for(after_idle)) return take_focus_now();
    // Else it asks the server while it shows.
    idle_needed_ = after_idle;
    auto* self = new std::weak_ptr<GtkWindowHandle>(weak_from_this());
    idle_wait_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kIdlePollMs,
        [](gpointer data) -> gboolean {
          auto handle = static_cast<std::weak_ptr<GtkWindowHandle>*>(data)->lock();
          if (!handle || handle->window_ == nullptr) return G_SOURCE_REMOVE;
          if (!gtk_widget_get_visible(handle->window_)) {
            handle->idle_wait_ = 0;
            return G_SOURCE_REMOVE;
          }
          if (!handle->input_idle_for(handle->idle_needed_)) return G_SOURCE_CONTINUE;
          handle->idle_wait_ = 0;
          handle->take_focus_now();
          return G_SOURCE_REMOVE;
        },
        self, [](gpointer data) { delete static_cast<std::weak_ptr<GtkWindowHandle>*>(data); });
  }
  // The keyboard back to the window it came from, remembered as the place
  // the focus is on its way to.
  void give_focus_back(GdkDisplay* display) {
    x11_give_focus(display, *focus_before_);
    system_.focus_given_back_to = focus_before_;
  }
  void take_focus_now() {
    GdkDisplay* display = gtk_widget_get_display(window_);
    if (const auto focused = x11_focused_window(display); focused != x11_window_of(window_)) focus_before_ = focused;
    lent_focus_ = true;
    handed_back_ = false;
    gtk_window_set_accept_focus(GTK_WINDOW(window_), TRUE);
    // A time of now, not of the user's last input elsewhere: the window
    // manager's focus-stealing guard lets a window asked for now have it.
    gtk_window_present_with_time(GTK_WINDOW(window_), x11_server_time(window_));
  }
  // A display that cannot say how long it has been idle counts as idle.
  bool input_idle_for(std::chrono::milliseconds wanted) const {
    const auto idle = x11_input_idle_time(gtk_widget_get_display(window_));
    return !idle || *idle >= wanted;
  }
  void stop_waiting_for_idle() {
    if (idle_wait_ != 0) g_source_remove(idle_wait_);
    idle_wait_ = 0;
  }

  PhysicalRect frame_rect() const {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    const int s = scale();
    return {{x * s, y * s}, {static_cast<uint32_t>(width * s), static_cast<uint32_t>(height * s)}};
  }

  // The web view in the window, with the window's settings and signals;
  // `related`: the view whose web process it shares, or none.
  void build_view(WebKitWebView* related);
  // A window the user cannot resize takes its size from its content: the
  // view, or the window itself until the view is there.
  GtkWidget* sized_content() const { return view_ != nullptr ? GTK_WIDGET(view_) : window_; }

  void move_to(PhysicalPosition position) {
    const int s = scale();
    gtk_window_move(GTK_WINDOW(window_), position.x / s, position.y / s);
    asked_position_ = position;
    park_if_off_screen();
  }

  // Window managers keep part of a window on the screen (openbox leaves a
  // corner of it in view), so a window sent wholly off every monitor is
  // unmapped while it waits there and mapped again when it comes back. It
  // stays shown all along: is_visible does not change.
  void park_if_off_screen() {
    if (!asked_position_) return;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    const int s = scale();
    const bool off = off_every_monitor(
        {*asked_position_, {static_cast<uint32_t>(std::max(0, width * s)), static_cast<uint32_t>(std::max(0, height * s))}});
    if (off && gtk_widget_get_mapped(window_)) {
      parked_ = true;
      gtk_widget_unmap(window_);
    } else if (!off && parked_) {
      parked_ = false;
      if (!gtk_widget_get_visible(window_)) return;
      gtk_widget_map(window_);
      // The window manager places a window it maps anew; the move puts it back where it was asked to be.
      gtk_window_move(GTK_WINDOW(window_), asked_position_->x / s, asked_position_->y / s);
    }
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  // Asks the page's web process, once the window has stayed hidden a while,
  // to give back the memory its page freed (gives_memory_back_hidden).
  void give_memory_back_later();
  static gboolean on_hidden_a_while(gpointer self);
  static void on_memory_given_back(GObject* view, GAsyncResult* result, gpointer label);

  GtkWindowSystem::Impl& system_;
  std::string label_;
  WindowSpec spec_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  IpcRouter* router_ = nullptr;
  GdkRectangle last_geometry_{};
  std::optional<Theme> theme_;  // nothing: the system's
  // Set while a card has taken the focus it never takes otherwise, with the window that had it before.
  bool lent_focus_ = false;
  bool handed_back_ = false;  // gave the focus it took back to the user's window (hand_focus_back)
  std::optional<unsigned long> focus_before_;
  std::optional<GdkRGBA> view_background_;  // set by set_background_color
  std::optional<LogicalSize> min_size_;  // the minimum the window was given, fitted to the screen
  std::optional<PhysicalPosition> asked_position_;  // the last move's target
  bool parked_ = false;  // unmapped while off every monitor
  guint memory_timer_ = 0;  // pending: on_hidden_a_while
  guint idle_wait_ = 0;     // pending: the focus once the user pauses (take_focus_until_hidden)
  std::chrono::milliseconds idle_needed_{0};
  static constexpr guint kIdlePollMs = 100;
};

void GtkWindowHandle::give_memory_back_later() {
  if (!spec_.gives_memory_back_hidden || view_ == nullptr) return;
  if (memory_timer_ != 0) g_source_remove(memory_timer_);
  memory_timer_ = g_timeout_add(static_cast<guint>(std::chrono::milliseconds(kHiddenPageMemoryAfter).count()), on_hidden_a_while, this);
}

gboolean GtkWindowHandle::on_hidden_a_while(gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  handle->memory_timer_ = 0;
  if (handle->view_ != nullptr && handle->window_ != nullptr && !gtk_widget_get_visible(handle->window_)) {
    webkit().webkit_web_view_send_message_to_page(handle->view_, webkit().webkit_user_message_new(kReleaseMemoryMessage, nullptr), nullptr,
                                                  on_memory_given_back, g_strdup(handle->label_.c_str()));
  }
  return G_SOURCE_REMOVE;
}

void GtkWindowHandle::on_memory_given_back(GObject* view, GAsyncResult* result, gpointer label) {
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit().webkit_web_view_send_message_to_page_finish(reinterpret_cast<WebKitWebView*>(view), result, &error);
  if (reply != nullptr) {
    log::info(gtk_window_system::kLogTarget, "[Window] The hidden {} page's web process gave back the memory it freed",
              static_cast<const char*>(label));
    g_object_unref(reply);
  } else {
    // No extension loaded (a build without it) or the page went: nothing to give back.
    log::debug(gtk_window_system::kLogTarget, "[Window] The hidden {} page's memory stays: {}", static_cast<const char*>(label),
               error != nullptr ? error->message : "no reply");
  }
  if (error != nullptr) g_error_free(error);
  g_free(label);
}

void GtkWindowHandle::build(IpcRouter& router) {
  router_ = &router;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, std::string(spec_.title).c_str());
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, spec_.resizable);
  const LogicalSize size = spec_.resizable ? fit_primary_work_area(spec_.size) : spec_.size;
  gtk_window_set_default_size(window, static_cast<int>(size.width), static_cast<int>(size.height));
  if (spec_.min_size) {
    min_size_ = fit_primary_work_area(*spec_.min_size);
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(min_size_->width);
    hints.min_height = static_cast<int>(min_size_->height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_keep_above(window, spec_.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, spec_.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, spec_.skip_taskbar);
  gtk_window_set_accept_focus(window, spec_.focusable);
  gtk_window_set_focus_on_map(window, spec_.focusable);
  if (spec_.skip_taskbar) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  if (spec_.transparent) {
    // Whether or not a compositing manager runs now: a window's visual is
    // fixed once it is realised, and one that starts later must find the
    // window's alpha to compose it with.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, rgba);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  if (!spec_.resizable) {
    gtk_widget_set_size_request(window_, static_cast<int>(spec_.size.width), static_cast<int>(spec_.size.height));
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  if (system_.process_host == nullptr) {
    build_view(nullptr);
    system_.process_host = view_;
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&system_.process_host));
  }
  gtk_widget_realize(window_);
}

void GtkWindowHandle::build_view(WebKitWebView* related) {
  WebKitUserContentManager* content = webkit().webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit().webkit_user_script_new(bridge_script(label_, router_->invoke_key()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit().webkit_user_content_manager_add_script(content, script);
  webkit().webkit_user_script_unref(script);
  add_page_probes(content);
  const std::string signal = "script-message-received::" + std::string(kBridgeMessageHandler);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), this);
  webkit().webkit_user_content_manager_register_script_message_handler(content,
                                                                       std::string(kBridgeMessageHandler).c_str());

  // A related view takes its context from the view it is related to.
  view_ = reinterpret_cast<WebKitWebView*>(
      related != nullptr
          ? g_object_new(webkit().webkit_web_view_get_type(), "related-view", related, "user-content-manager", content,
                         nullptr)
          : g_object_new(webkit().webkit_web_view_get_type(), "web-context", system_.context, "user-content-manager",
                         content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit().webkit_web_view_get_settings(view_);
  webkit().webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit().webkit_settings_set_enable_developer_extras(settings, FALSE);
  draw_for_screen_compositing(view_, spec_.transparent);
  if (g_getenv("ORVANE_WEBVIEW_CONSOLE") != nullptr) {
    webkit().webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
  if (view_background_) {
    webkit().webkit_web_view_set_background_color(view_, &*view_background_);
  } else if (spec_.transparent || spec_.background) {
    GdkRGBA background{0, 0, 0, 0};
    if (spec_.background) {
      background = {spec_.background->red / 255.0, spec_.background->green / 255.0, spec_.background->blue / 255.0,
                    spec_.background->alpha / 255.0};
    }
    webkit().webkit_web_view_set_background_color(view_, &background);
  }
  if (!spec_.resizable) {
    // The size the window was given moves to the view.
    int width = 0, height = 0;
    gtk_widget_get_size_request(window_, &width, &height);
    gtk_widget_set_size_request(window_, -1, -1);
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Windows whose file drops the window layer takes: the page never sees a dropped file.
  if (spec_.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view_));

  // The web view's own context menu never opens.
  g_signal_connect(view_, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                         WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  // A press hides the tooltip of what was pressed, as a desktop's own
  // tooltips do: a menu or dialog it opens is never drawn under it. The next
  // move of the pointer brings tooltips back.
  static constexpr const char* kTooltipHeld = "orvane-tooltip-held";
  g_signal_connect(view_, "button-press-event", G_CALLBACK(+[](GtkWidget* view, GdkEvent*, gpointer) -> gboolean {
                     g_object_set_data(G_OBJECT(view), kTooltipHeld, GINT_TO_POINTER(1));
                     gtk_widget_trigger_tooltip_query(view);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view_, "motion-notify-event", G_CALLBACK(+[](GtkWidget* view, GdkEvent*, gpointer) -> gboolean {
                     g_object_set_data(G_OBJECT(view), kTooltipHeld, nullptr);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view_, "query-tooltip",
                   G_CALLBACK(+[](GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer) -> gboolean {
                     if (g_object_get_data(G_OBJECT(view), kTooltipHeld) == nullptr) return FALSE;
                     g_signal_stop_emission_by_name(view, "query-tooltip");
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  gtk_widget_show(GTK_WIDGET(view_));
}

// Tests and benchmarks read the pages as their user sees them from scripts
// of their own, run after the page's: ORVANE_PAGE_PROBE names one for every
// page, ORVANE_MAIN_PAGE_PROBE one for the main page.
void GtkWindowHandle::add_page_probes(WebKitUserContentManager* content) const {
  for (const char* name : {"ORVANE_PAGE_PROBE", "ORVANE_MAIN_PAGE_PROBE"}) {
    const char* path = g_getenv(name);
    if (path == nullptr || *path == '\0' || (std::string_view(name) == "ORVANE_MAIN_PAGE_PROBE" && label_ != "main")) {
      continue;
    }
    gchar* text = nullptr;
    if (!g_file_get_contents(path, &text, nullptr, nullptr)) continue;
    WebKitUserScript* probe = webkit().webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    g_free(text);
    webkit().webkit_user_content_manager_add_script(content, probe);
    webkit().webkit_user_script_unref(probe);
  }
}

void GtkWindowHandle::load_page() {
  if (window_ == nullptr) return;
  if (view_ == nullptr) build_view(system_.process_host);
  if (webkit().webkit_web_view_get_uri(view_) == nullptr) {
    webkit().webkit_web_view_load_uri(view_, page_uri(spec_.page).c_str());
  }
}

Result<void> GtkWindowHandle::close() {
  return act([this] {
    WindowEvent event{label_, WindowEventKind::close_requested};
    system_.emit_window_event(event);
    if (!event.prevent_close) gtk_widget_destroy(window_);
  });
}

gboolean GtkWindowHandle::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  WindowEvent event{handle->label_, WindowEventKind::close_requested};
  handle->system_.emit_window_event(event);
  return event.prevent_close;
}

void GtkWindowHandle::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new load replaces the page: what the old one asked for is cancelled.
  auto* handle = static_cast<GtkWindowHandle*>(self);
  IpcRouter* router = handle->system_.router;
  if (event == WEBKIT_LOAD_STARTED) handle->system_.forget_page(handle->label_);
  if (event == WEBKIT_LOAD_STARTED && router != nullptr) router->page_unloaded(handle->label_);
  if (event == WEBKIT_LOAD_FINISHED && handle == handle->system_.first_page) {
    handle->system_.report_first_page_up_after_its_next_frame();
    handle->system_.load_pages_after_first_soon();
  }
  if (event == WEBKIT_LOAD_FINISHED && handle->reloading) handle->system_.page_reloaded(*handle);
}

void GtkWindowHandle::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  // Not while the system itself is going.
  if (handle->system_.router != nullptr) handle->system_.page_process_ended(*handle, reason);
}

// The pages share one web process, so they usually end together: each is
// noted, and they load again at the next idle moment, the first window's
// page first and the others once it has loaded, so that their views join
// its new process as they joined the first one at start-up. What the native
// side holds stays as it is: the pages read it again as they load.
void GtkWindowSystem::Impl::page_process_ended(GtkWindowHandle& handle, WebKitWebProcessTerminationReason reason) {
  log::warn(gtk_window_system::kLogTarget, "[Window] The web process of the {} page {}; the page loads again",
            handle.label(), gtk_window_system::termination_reason(reason));
  // Nobody listens in the ended page; its calls still running are cancelled, as at a reload.
  forget_page(handle.label());
  router->page_unloaded(handle.label());
  handle.reloading = false;
  if (reloading_first == &handle) reloading_first = nullptr;
  auto self = handle.shared_from_this();
  std::erase(reloading_after_first, self);
  if (std::ranges::find(ended_pages, self) == ended_pages.end()) ended_pages.push_back(std::move(self));
  if (ended_pages_call == 0) call_later(&Impl::ended_pages_call, &Impl::reload_ended_pages, {});
}

void GtkWindowSystem::Impl::reload_ended_pages() {
  const auto now = std::chrono::steady_clock::now();
  while (!page_reloads.empty() && now - page_reloads.front() >= gtk_window_system::kPageReloadSpan) {
    page_reloads.pop_front();
  }
  if (page_reloads.size() >= static_cast<std::size_t>(gtk_window_system::kPageReloadTries)) {
    log::error(gtk_window_system::kLogTarget,
               "[Window] The pages' web process ended {} times within a minute; the pages are not loaded again",
               page_reloads.size() + 1);
    for (auto& page : std::exchange(ended_pages, {})) stopped_pages.push_back(std::move(page));
    for (auto& page : std::exchange(reloading_after_first, {})) stopped_pages.push_back(std::move(page));
    std::ranges::sort(stopped_pages);
    stopped_pages.erase(std::ranges::unique(stopped_pages).begin(), stopped_pages.end());
    pages_stopped = true;
    present_stopped_message();
    return;
  }
  page_reloads.push_back(now);
  reload_pages_in_order();
}

void GtkWindowSystem::Impl::reload_pages_in_order() {
  // A page still waiting for the first one to load waits for the new first one.
  for (auto& waiting : std::exchange(reloading_after_first, {})) {
    if (std::ranges::find(ended_pages, waiting) == ended_pages.end()) ended_pages.push_back(std::move(waiting));
  }
  std::erase_if(ended_pages, [](const auto& page) { return page->widget() == nullptr; });  // closed meanwhile
  if (ended_pages.empty()) return;
  auto order = [this](const std::shared_ptr<GtkWindowHandle>& page) {
    return std::ranges::find(creation_order, page->label()) - creation_order.begin();
  };
  std::ranges::sort(ended_pages, {}, order);
  reloading_after_first.assign(ended_pages.begin() + 1, ended_pages.end());
  reloading_first = ended_pages.front().get();
  ended_pages.clear();
  reloading_first->reloading = true;
  reloading_first->reload_page();
}

void GtkWindowSystem::Impl::present_stopped_message() {
  auto main = find(kMainWindow);
  GtkWidget* parent = main ? main->widget() : nullptr;
  stopped_message.present(parent != nullptr && gtk_widget_get_visible(parent) ? GTK_WINDOW(parent) : nullptr);
}

void GtkWindowSystem::Impl::reload_stopped_pages() {
  log::info(gtk_window_system::kLogTarget, "[Window] The pages load again at the user's request");
  pages_stopped = false;
  // The user's reload is no crash: the pages get the whole allowance again.
  page_reloads.clear();
  for (auto& page : std::exchange(stopped_pages, {})) {
    if (std::ranges::find(ended_pages, page) == ended_pages.end()) ended_pages.push_back(std::move(page));
  }
  reload_pages_in_order();
}

void GtkWindowSystem::Impl::page_reloaded(GtkWindowHandle& handle) {
  handle.reloading = false;
  log::info(gtk_window_system::kLogTarget, "[Window] The {} page is loaded again", handle.label());
  if (&handle == reloading_first) reload_pages_after_first();
}

void GtkWindowSystem::Impl::reload_pages_after_first() {
  reloading_first = nullptr;
  for (auto& page : std::exchange(reloading_after_first, {})) {
    if (page->widget() == nullptr) continue;
    page->reloading = true;
    page->reload_page();
  }
}

void GtkWindowHandle::on_destroy(GtkWidget*, gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  // A page that was to load first after its web process ended: the others load now.
  if (handle == handle->system_.reloading_first) handle->system_.reload_pages_after_first();
  // Null while the system itself is going: the router may be gone by then.
  if (IpcRouter* router = handle->system_.router) router->page_unloaded(handle->label_);
  handle->system_.forget_page(handle->label_);
  // Closed before its page finished: the others load now (not while the system itself is going).
  if (handle->system_.router != nullptr && handle == handle->system_.first_page) {
    handle->system_.report_first_page_up();
    handle->system_.load_pages_after_first();
  }
  std::shared_ptr<GtkWindowHandle> keep;
  {
    std::lock_guard lock(handle->system_.mutex);
    auto it = handle->system_.windows.find(handle->label_);
    if (it != handle->system_.windows.end()) {
      keep = it->second;
      handle->system_.windows.erase(it);
    }
  }
  handle->forget();
}

gboolean GtkWindowHandle::on_focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  WindowEvent window_event{handle->label_, event->in ? WindowEventKind::focused : WindowEventKind::blurred};
  handle->system_.emit_window_event(window_event);
  handle->system_.evaluate(handle->label_,
                           bridge_event_script(event->in ? "orvane://focus" : "orvane://blur", handle->label_, "null"));
  return FALSE;
}

gboolean GtkWindowHandle::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  const GdkRectangle now{event->x, event->y, event->width, event->height};
  const bool moved = now.x != handle->last_geometry_.x || now.y != handle->last_geometry_.y;
  const bool resized = now.width != handle->last_geometry_.width || now.height != handle->last_geometry_.height;
  handle->last_geometry_ = now;
  if (moved) {
    WindowEvent window_event{handle->label_, WindowEventKind::moved};
    handle->system_.emit_window_event(window_event);
  }
  if (resized) {
    WindowEvent window_event{handle->label_, WindowEventKind::resized};
    handle->system_.emit_window_event(window_event);
    const int s = handle->scale();
    const std::string payload = nlohmann::json{{"width", now.width * s}, {"height", now.height * s}}.dump();
    handle->system_.evaluate(handle->label_, bridge_event_script("orvane://resize", handle->label_, payload));
  }
  return FALSE;
}

gboolean GtkWindowHandle::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // The main frame stays on the application's pages: a navigation that a
    // frame's rule let through ends here when it is the main frame's.
    auto* response = reinterpret_cast<WebKitResponsePolicyDecision*>(decision);
    if (!webkit().webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    if (is_app_uri(webkit().webkit_uri_request_get_uri(webkit().webkit_response_policy_decision_get_request(response)))) {
      return FALSE;
    }
    webkit().webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit().webkit_navigation_policy_decision_get_navigation_action(
          reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
  const char* uri = webkit().webkit_uri_request_get_uri(webkit().webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) return FALSE;
  // A frame may load a remote page (the sign-in QR page); a link the user
  // clicks still goes to the opener.
  const bool clicked = webkit().webkit_navigation_action_is_user_gesture(action) &&
                       webkit().webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !clicked &&
      is_frame_uri(uri, handle->system_.options.allow_loopback_http_frames)) {
    return FALSE;
  }
  // Pages never leave the application: outside links go to the system's opener.
  webkit().webkit_policy_decision_ignore(decision);
  if (uri != nullptr && webkit().webkit_navigation_action_is_user_gesture(action) &&
      handle->system_.options.open_external) {
    handle->system_.options.open_external(uri);
  }
  return TRUE;
}

void GtkWindowHandle::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* handle = static_cast<GtkWindowHandle*>(self);
  // What waits for the first page to be up is done before any page is answered.
  handle->system_.report_first_page_up();
  // Only the application's own pages may speak to the native side.
  if (handle->view_ == nullptr || !is_app_uri(webkit().webkit_web_view_get_uri(handle->view_))) return;
  JSCValue* value = webkit().webkit_javascript_result_get_js_value(result);
  if (!webkit().jsc_value_is_string(value)) return;
  gchar* text = webkit().jsc_value_to_string(value);
  const std::string message = text;
  g_free(text);
  GtkWindowSystem::Impl& system = handle->system_;
  const std::string label = handle->label_;
  if (system.listeners.apply(label, message, handle->router_->invoke_key())) return;
  handle->router_->handle_message(label, true, message, [&system, label](IpcReply reply) {
    system.answer(label, std::move(reply));
  });
}

void GtkWindowSystem::Impl::emit_window_event(WindowEvent& event) {
  WindowEventHandler current;
  {
    std::lock_guard lock(mutex);
    current = handler;
  }
  if (current) {
    current(event);
  } else {
    apply_default_close(event, find(event.label).get());
  }
}

void GtkWindowSystem::Impl::evaluate(std::string_view label, const std::string& script) {
  run_on_main([this, label = std::string(label), script] { evaluate_now(label, script); });
}

WebKitWebView* GtkWindowSystem::Impl::listening_view(std::string_view label) {
  auto handle = find(label);
  return handle && handle->view() && webkit().webkit_web_view_get_uri(handle->view()) != nullptr ? handle->view() : nullptr;
}

void GtkWindowSystem::Impl::evaluate_now(std::string_view label, const std::string& script) {
  if (WebKitWebView* view = listening_view(label)) {
    webkit().webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

namespace {

// glib's check, not the JSON module's: it also refuses a NUL byte, which a
// GVariant string cannot hold.
bool is_utf8(std::string_view text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

void add_text(GVariantBuilder& arguments, const char* name, std::string_view value) {
  g_variant_builder_add(&arguments, "{sv}", name, g_variant_new_take_string(g_strndup(value.data(), value.size())));
}

// Runs `body` in the page as a function of the arguments built.
void call_in_page(WebKitWebView* view, std::string_view body, GVariantBuilder& arguments) {
  // Owned here: the call does not take a floating reference over.
  GVariant* values = g_variant_ref_sink(g_variant_builder_end(&arguments));
  webkit().webkit_web_view_call_async_javascript_function(view, body.data(), static_cast<gssize>(body.size()), values,
                                                          nullptr, nullptr, nullptr, nullptr, nullptr);
  g_variant_unref(values);
}

}  // namespace

// Replies and events go to the page as arguments: as script source, every
// streamed answer's text and every reloaded conversation would be compiled,
// and kept, by the page's script engine. Text that is not UTF-8 goes as
// source, its faulty bytes replaced.
void GtkWindowSystem::Impl::answer(std::string_view label, IpcReply reply) {
  run_on_main([this, label = std::string(label), reply = std::move(reply)] { answer_now(label, reply); });
}

void GtkWindowSystem::Impl::answer_now(std::string_view label, const IpcReply& reply) {
  WebKitWebView* view = listening_view(label);
  if (view == nullptr) return;
  if (!is_utf8(reply.page) || !is_utf8(reply.json)) {
    return evaluate_now(label, bridge_reply_script(reply.page, reply.id, reply.ok, reply.json));
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  add_text(arguments, "page", reply.page);
  // Numbers both: a page's call ids count up from 1, well within a script
  // number's exact range, and the call takes no true or false.
  g_variant_builder_add(&arguments, "{sv}", "id", g_variant_new_double(static_cast<double>(reply.id)));
  g_variant_builder_add(&arguments, "{sv}", "ok", g_variant_new_double(reply.ok ? 1 : 0));
  add_text(arguments, "text", reply.json);
  call_in_page(view, bridge_reply_call_body(), arguments);
}

void GtkWindowSystem::Impl::hand_on(std::string_view label, const PageEvent& event) {
  WebKitWebView* view = listening_view(label);
  if (view == nullptr) return;
  PageEventWire wire = growing.wire_form(label, event, event.payload());
  if (!is_utf8(event.name) || !is_utf8(event.target) || !is_utf8(wire.payload_json)) {
    // As source its faulty bytes are replaced: the page holds another text than this side.
    growing.forget(label, event);
    return evaluate_now(label, bridge_event_script(event.name, event.target, event.payload()));
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  add_text(arguments, "name", event.name);
  add_text(arguments, "target", event.target);
  add_text(arguments, "payload", wire.payload_json);
  add_text(arguments, "grows", wire.grows);
  g_variant_builder_add(&arguments, "{sv}", "kept", g_variant_new_double(static_cast<double>(wire.kept)));
  call_in_page(view, bridge_event_call_body(), arguments);
}

Result<void> GtkWindowSystem::Impl::deliver(const std::optional<std::string>& window_label,
                                            std::string_view event_name, std::string_view stream,
                                            std::string_view payload_json, core::LazyPayload lazy_payload,
                                            std::string_view grows) {
  const bool to_all = !window_label || window_label->empty();
  std::vector<std::string> targets;
  if (to_all) {
    std::lock_guard lock(mutex);
    for (const auto& [label, handle] : windows) targets.push_back(label);
  } else {
    targets.push_back(*window_label);
  }
  for (const std::string& label : targets) {
    if (!listeners.listens(label, event_name)) continue;
    PageEvent event{std::string(event_name), to_all ? std::string() : label,
                    lazy_payload ? std::string() : std::string(payload_json), lazy_payload, std::string(grows)};
    if (!paced.push(label, std::move(event), stream)) continue;  // a take is due already
    run_on_main([this, label] { run_paced(label); });
  }
  return {};
}

void GtkWindowSystem::Impl::run_paced(const std::string& label) {
  auto due = paced.take(label, PacedEvents::Clock::now());
  for (const PageEvent& event : due.events) hand_on(label, event);
  if (!due.again || pacing_timers.contains(label)) return;
  struct Next {
    Impl* impl;
    std::string label;
  };
  pacing_timers[label] = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(1, due.again->count())),
      [](gpointer data) -> gboolean {
        const Next& next = *static_cast<Next*>(data);
        next.impl->pacing_timers.erase(next.label);
        next.impl->run_paced(next.label);
        return G_SOURCE_REMOVE;
      },
      new Next{this, label}, [](gpointer data) { delete static_cast<Next*>(data); });
}

void GtkWindowSystem::Impl::serve(WebKitURISchemeRequest* request) {
  const char* path = webkit().webkit_uri_scheme_request_get_path(request);
  auto asset = resolve_asset(assets, path != nullptr ? path : "");
  std::string body = asset ? std::move(asset->bytes) : std::string("Not Found");
  const std::string content_type = asset ? asset->content_type : "text/plain";
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit().webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit().webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit().webkit_uri_scheme_response_set_status(response, asset ? 200 : 404, asset ? "OK" : "Not Found");
  webkit().webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

namespace {
// The scheme handler is registered once per process on the shared web context;
// it serves from the window system that lives now.
GtkWindowSystem::Impl* serving_system = nullptr;
}  // namespace

GtkWindowSystem::GtkWindowSystem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GtkWindowSystem::~GtkWindowSystem() {
  if (serving_system == impl_.get()) serving_system = nullptr;
  impl_->stop_waiting_for_the_first_frame();
  impl_->first_page_up = nullptr;  // dropped, not run: its pending wait ends below
  impl_->report_first_page_up();
  if (impl_->other_pages_timer != 0) g_source_remove(impl_->other_pages_timer);
  if (impl_->ended_pages_call != 0) g_source_remove(impl_->ended_pages_call);
  for (const auto& [label, timer] : std::exchange(impl_->pacing_timers, {})) g_source_remove(timer);
  impl_->router = nullptr;
  if (impl_->process_host != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(impl_->process_host), reinterpret_cast<gpointer*>(&impl_->process_host));
  }
  std::map<std::string, std::shared_ptr<GtkWindowHandle>, std::less<>> windows;
  {
    std::lock_guard lock(impl_->mutex);
    windows = impl_->windows;
  }
  for (auto& [label, handle] : windows) {
    if (handle->widget() != nullptr) gtk_widget_destroy(handle->widget());
  }
  if (impl_->loop != nullptr) g_main_loop_unref(impl_->loop);
}

Result<std::unique_ptr<GtkWindowSystem>> GtkWindowSystem::create(const EmbeddedAssetTable& assets,
                                                                 GtkWindowSystemOptions options) {
  auto impl = std::make_unique<Impl>(assets, std::move(options));
  impl->loop = g_main_loop_new(nullptr, FALSE);
  return std::unique_ptr<GtkWindowSystem>(new GtkWindowSystem(std::move(impl)));
}

Result<void> GtkWindowSystem::Impl::open_display() {
  if (display_open) return {};
  // X11 (XWayland under a Wayland session): the shell places its windows itself, which
  // Wayland does not allow.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  // Learnt while WebKit loads and the first pages start; they draw plain until then.
  learn_web_view_renderer(gdk_screen_get_default());
  if (auto loaded = load_webkit_library(); !loaded) return loaded;
  const std::string scheme(kAppScheme);
  static std::once_flag registered;
  static WebKitWebContext* shared_context = nullptr;
  serving_system = this;
  // The context is the process's: a scheme is registered once, and later
  // systems take it over; the sandbox is set before its first web process.
  std::call_once(registered, [&] {
    // WebKit measures each web process's memory by reading its /proc/self/smaps
    // on the page's main thread, every 30 s by default: 60-120 ms for the main
    // page's process, a stalled frame each time. Measured rarely instead; the
    // system's own memory pressure still reaches the pages as it comes.
    WebKitMemoryPressureSettings* memory = webkit().webkit_memory_pressure_settings_new();
    webkit().webkit_memory_pressure_settings_set_poll_interval(memory, kWebProcessMemoryPoll.count());
    shared_context = static_cast<WebKitWebContext*>(
        g_object_new(webkit().webkit_web_context_get_type(), "memory-pressure-settings", memory, nullptr));
    webkit().webkit_memory_pressure_settings_free(memory);
    // Page content runs in bubblewrap-confined web processes.
    webkit().webkit_web_context_set_sandbox_enabled(shared_context, TRUE);
    std::error_code unknown;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", unknown);
    if (!unknown) {
      const auto extensions = (program.parent_path() / kWebExtensionsFolder).lexically_normal();
      webkit().webkit_web_context_set_web_extensions_directory(shared_context, extensions.c_str());
    }
    webkit().webkit_web_context_register_uri_scheme(
        shared_context, scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer) {
          if (serving_system != nullptr) {
            serving_system->serve(request);
          } else {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not Found");
            webkit().webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
          }
        },
        nullptr, nullptr);
    WebKitSecurityManager* security = webkit().webkit_web_context_get_security_manager(shared_context);
    webkit().webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit().webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  });
  context = shared_context;
  display_open = true;
  return {};
}

Result<void> GtkWindowSystem::open_display() {
  impl_->owner.check("GtkWindowSystem::open_display");
  return impl_->open_display();
}

Result<void> GtkWindowSystem::create_windows(std::span<const WindowSpec> specs, IpcRouter& router) {
  impl_->owner.check("GtkWindowSystem::create_windows");
  if (auto opened = impl_->open_display(); !opened) return opened;
  impl_->router = &router;
  for (const WindowSpec& definition : specs) {
    auto handle = std::make_shared<GtkWindowHandle>(*impl_, definition);
    {
      std::lock_guard lock(impl_->mutex);
      if (impl_->windows.contains(definition.label)) return fail("a window labelled " + std::string(definition.label) + " exists");
      impl_->windows.emplace(std::string(definition.label), handle);
      impl_->creation_order.emplace_back(definition.label);
    }
    handle->build(router);
  }
  return {};
}

void GtkWindowSystem::load_pages(std::function<void()> on_first_page_up) {
  impl_->first_page_up = std::move(on_first_page_up);
  std::vector<std::shared_ptr<GtkWindowHandle>> in_order;
  {
    std::lock_guard lock(impl_->mutex);
    for (const std::string& label : impl_->creation_order) {
      if (auto it = impl_->windows.find(label); it != impl_->windows.end()) in_order.push_back(it->second);
    }
  }
  if (in_order.empty()) {
    impl_->report_first_page_up();
    return;
  }
  // The first window's page loads alone: the other pages' web processes,
  // started beside it, would hold back its first frame by about as long again.
  impl_->first_page = in_order.front().get();
  impl_->pages_after_first.assign(in_order.begin() + 1, in_order.end());
  GtkWidget* first_window = impl_->first_page->widget();
  if (first_window != nullptr && gtk_widget_get_visible(first_window)) {
    impl_->load_first_page_after_its_first_frame();
  } else {
    // Nothing on screen waits for a hidden window's page: what waits for it comes first.
    impl_->report_first_page_up();
    impl_->first_page->load_page();
  }
}

// A shown window whose web view draws its first frame while the view's web
// process is starting stops the main thread for up to half a second: WebKit
// waits for the process's answer, which the process, starting, can owe to
// that very thread. Drawn before the process starts, the frame waits for
// nothing.
void GtkWindowSystem::Impl::load_first_page_after_its_first_frame() {
  after_next_frame(first_page->view(), &Impl::first_frame_handler, &Impl::first_page_start, &Impl::start_first_page);
  call_later(&Impl::first_page_start, &Impl::start_first_page, kFirstFrameWait);
}

void GtkWindowSystem::Impl::start_first_page() {
  stop_waiting_for_the_first_frame();
  if (first_page == nullptr) return;
  first_page->load_page();
  if (first_page_up) call_later(&Impl::first_page_up_call, &Impl::report_first_page_up, kFirstPageUpLimit);
}

// The frame drawn after the page has loaded is its first content on screen.
void GtkWindowSystem::Impl::report_first_page_up_after_its_next_frame() {
  if (!first_page_up || first_page_drawn_handler != 0 || first_page == nullptr) return;
  after_next_frame(first_page->view(), &Impl::first_page_drawn_handler, &Impl::first_page_up_call,
                   &Impl::report_first_page_up);
}

void GtkWindowSystem::Impl::report_first_page_up() {
  if (first_page_up_call != 0) g_source_remove(std::exchange(first_page_up_call, 0));
  if (first_page_drawn_handler != 0 && first_page != nullptr && first_page->view() != nullptr) {
    g_signal_handler_disconnect(first_page->view(), first_page_drawn_handler);
  }
  first_page_drawn_handler = 0;
  if (auto up = std::exchange(first_page_up, nullptr)) up();
}

void GtkWindowSystem::Impl::after_next_frame(WebKitWebView* view, gulong Impl::*handler, guint Impl::*source,
                                             void (Impl::*method)()) {
  struct Wait {
    Impl* impl;
    gulong Impl::*handler;
    guint Impl::*source;
    void (Impl::*method)();
  };
  this->*handler = g_signal_connect_data(
      view, "draw", G_CALLBACK(+[](GtkWidget* drawn, cairo_t*, gpointer data) -> gboolean {
        // Disconnecting frees the data; the call starts once the frame is done, not inside its drawing.
        const Wait wait = *static_cast<Wait*>(data);
        Impl& impl = *wait.impl;
        g_signal_handler_disconnect(drawn, std::exchange(impl.*wait.handler, 0));
        if (impl.*wait.source != 0) g_source_remove(std::exchange(impl.*wait.source, 0));
        impl.call_later(wait.source, wait.method, {});
        return FALSE;
      }),
      new Wait{this, handler, source, method}, [](gpointer data, GClosure*) { delete static_cast<Wait*>(data); },
      G_CONNECT_AFTER);
}

void GtkWindowSystem::Impl::stop_waiting_for_the_first_frame() {
  if (first_frame_handler != 0 && first_page != nullptr && first_page->view() != nullptr) {
    g_signal_handler_disconnect(first_page->view(), first_frame_handler);
  }
  first_frame_handler = 0;
  if (first_page_start != 0) g_source_remove(std::exchange(first_page_start, 0));
}

void GtkWindowSystem::Impl::load_pages_after_first_soon() {
  if (other_pages_timer == 0) call_later(&Impl::other_pages_timer, &Impl::load_pages_after_first, kOtherPagesDelay);
}

void GtkWindowSystem::Impl::call_later(guint Impl::*source, void (Impl::*method)(), std::chrono::milliseconds delay) {
  struct Call {
    Impl* impl;
    guint Impl::*source;
    void (Impl::*method)();
  };
  this->*source = g_timeout_add_full(
      delay.count() == 0 ? G_PRIORITY_DEFAULT_IDLE : G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        const Call& call = *static_cast<Call*>(data);
        call.impl->*call.source = 0;
        (call.impl->*call.method)();
        return G_SOURCE_REMOVE;
      },
      new Call{this, source, method}, [](gpointer data) { delete static_cast<Call*>(data); });
}

void GtkWindowSystem::Impl::load_pages_after_first() {
  if (other_pages_timer != 0) g_source_remove(std::exchange(other_pages_timer, 0));
  stop_waiting_for_the_first_frame();
  first_page = nullptr;
  for (auto& handle : std::exchange(pages_after_first, {})) handle->load_page();
}

void GtkWindowSystem::run() {
  impl_->owner.check("GtkWindowSystem::run");
  {
    core::runtime::ScopedBlockingDisallowed serving;
    g_main_loop_run(impl_->loop);
  }
  impl_->main.close();
}

void GtkWindowSystem::quit() {
  GMainLoop* loop = impl_->loop;
  (void)impl_->post([loop] { g_main_loop_quit(loop); });
}

bool GtkWindowSystem::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return impl_->main.run_until(done, timeout);
}

Result<std::string> GtkWindowSystem::evaluate_script(std::string_view label, const std::string& script,
                                                     std::chrono::milliseconds timeout) {
  auto handle = impl_->find(label);
  if (!handle || handle->view() == nullptr || webkit().webkit_web_view_get_uri(handle->view()) == nullptr) {
    return fail("no loaded page in window " + std::string(label));
  }
  // The callback may come after a timeout: it owns one reference of the outcome.
  struct Outcome {
    std::optional<Result<std::string>> value;
  };
  auto outcome = std::make_shared<Outcome>();
  const GAsyncReadyCallback finished = [](GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Outcome>> owned(static_cast<std::shared_ptr<Outcome>*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit().webkit_web_view_evaluate_javascript_finish(reinterpret_cast<WebKitWebView*>(view), result, &error);
    if (value == nullptr) {
      (*owned)->value = fail(error != nullptr ? error->message : "the script failed");
      if (error != nullptr) g_error_free(error);
      return;
    }
    gchar* json = webkit().jsc_value_to_json(value, 0);
    (*owned)->value = std::string(json != nullptr ? json : "null");
    g_free(json);
    g_object_unref(value);
  };
  webkit().webkit_web_view_evaluate_javascript(handle->view(), script.c_str(), -1, nullptr, nullptr, nullptr, finished,
                                               new std::shared_ptr<Outcome>(outcome));
  if (!run_until([&] { return outcome->value.has_value(); }, timeout)) {
    return fail("the script did not finish within " + std::to_string(timeout.count()) + " ms");
  }
  return std::move(*outcome->value);
}

core::runtime::MainThread& GtkWindowSystem::main_thread() { return impl_->main; }

std::shared_ptr<Window> GtkWindowSystem::window(std::string_view label) { return impl_->find(label); }

std::vector<std::string> GtkWindowSystem::window_labels() {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> labels;
  for (const auto& [label, handle] : impl_->windows) labels.push_back(label);
  return labels;
}

Result<PhysicalPosition> GtkWindowSystem::cursor_position() {
  return impl_->on_main<PhysicalPosition>([]() -> Result<PhysicalPosition> {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer == nullptr) return fail("no pointer device");
    GdkScreen* screen = nullptr;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
    return PhysicalPosition{x * scale, y * scale};
  });
}

Result<std::optional<PhysicalRect>> GtkWindowSystem::focused_window_area() {
  return impl_->on_main<std::optional<PhysicalRect>>([this]() -> Result<std::optional<PhysicalRect>> {
    GdkDisplay* display = gdk_display_get_default();
    if (const auto focused = x11_focused_window(display)) {
      if (auto frame = x11_window_frame(display, *focused)) return frame;
    }
    // No shown window has the focus: it is on its way back to where a card gave it.
    if (impl_->focus_given_back_to) return x11_window_frame(display, *impl_->focus_given_back_to);
    return std::optional<PhysicalRect>();
  });
}

Result<std::optional<Monitor>> GtkWindowSystem::monitor_from_point(double x, double y) {
  return impl_->on_main<std::optional<Monitor>>([x, y]() -> Result<std::optional<Monitor>> {
    for (Monitor& monitor : all_monitors()) {
      if (monitor.bounds.contains(x, y)) return std::optional<Monitor>(std::move(monitor));
    }
    return std::optional<Monitor>();
  });
}

Result<std::optional<Monitor>> GtkWindowSystem::primary_monitor() {
  return impl_->on_main<std::optional<Monitor>>([]() -> Result<std::optional<Monitor>> {
    GdkMonitor* primary = primary_gdk_monitor();
    if (primary == nullptr) return std::optional<Monitor>();
    return std::optional<Monitor>(describe(primary));
  });
}

Result<std::vector<Monitor>> GtkWindowSystem::available_monitors() {
  return impl_->on_main<std::vector<Monitor>>([]() -> Result<std::vector<Monitor>> { return all_monitors(); });
}

Result<void> GtkWindowSystem::run_on_main(std::function<void()> task) {
  if (!impl_->post(std::move(task))) return fail("the window thread has ended");
  return {};
}

void GtkWindowSystem::set_window_event_handler(WindowEventHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

Result<void> GtkWindowSystem::deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                                      std::string_view payload_json) {
  return impl_->deliver(window_label, event_name, {}, payload_json);
}

Result<void> GtkWindowSystem::deliver_replacing(const std::optional<std::string>& window_label,
                                                std::string_view event_name, std::string_view stream,
                                                std::string_view grows, core::LazyPayload payload) {
  return impl_->deliver(window_label, event_name, stream, {}, std::move(payload), grows);
}

}  // namespace orvane::platform::linux_desktop
