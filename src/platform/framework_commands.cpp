/*
 * Translates a page's "plugin:..." command text into calls on the injected services and their
 * results back into JSON. dispatch chooses where the work happens: window requests go to
 * window_command on the main thread, autostart requests to run on the blocking pool, and the rest
 * to run directly on the awaiting task. Both handlers compare names one after another and return
 * at the first match, so a name nobody claims falls through to a "not available" failure. Service
 * results pass through as_json, which picks a to_json overload by type.
 */
#include "platform/framework_commands.h"

#include <fmt/format.h>

#include "core/runtime/blocking.h"
#include "core/runtime/main_thread.h"
#include "core/version.h"
#include "platform/app_identity.h"
#include "platform/command_access.h"
#include "platform/window_table.h"

namespace orvane::platform {

namespace {

using nlohmann::json;

// Each inner pair starts with a string, so the JSON library builds an object from the list instead
// of an array.
json to_json(const PhysicalPosition& p) { return {{"x", p.x}, {"y", p.y}}; }
json to_json(const PhysicalSize& s) { return {{"width", s.width}, {"height", s.height}}; }
json to_json(const Monitor& m) {
  return {{"name", m.name},
          {"position", to_json(m.bounds.position)},
          {"size", to_json(m.bounds.size)},
          {"workArea", {{"position", to_json(m.work_area.position)}, {"size", to_json(m.work_area.size)}}},
          {"scaleFactor", m.scale_factor}};
}
// No monitor is a successful answer of null, not an error.
json to_json(const std::optional<Monitor>& m) { return m ? to_json(*m) : json(nullptr); }
// Without this overload a bool would convert to double and reach the page as a number instead of
// true or false.
json to_json(bool value) { return value; }
json to_json(double value) { return value; }
json to_json(const std::vector<Monitor>& monitors) {
  // Starting from an explicit array makes an empty list go out as [] where a default json would be
  // null.
  json list = json::array();
  for (const auto& m : monitors) list.push_back(to_json(m));
  return list;
}

// Passes an error on unchanged, answers null for a success without a value, and otherwise converts
// the value. A service that returns a new type needs its own to_json overload above.
template <class T>
Result<json> as_json(Result<T> result) {
  if (!result) return fail(result.error());
  // The branch must be chosen at compile time, because a void result has no value to pass to
  // to_json.
  if constexpr (std::is_void_v<T>) {
    return json(nullptr);
  } else {
    return to_json(*result);
  }
}

// A missing key and a value of another type give the same error; an empty string is accepted.
Result<std::string> string_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return fail(fmt::format("invalid args: missing text `{}`", key));
  return it->get<std::string>();
}

}  // namespace

CommandTask FrameworkCommands::dispatch(CommandRequest request, core::runtime::CancellationToken) {
  if (request.command.starts_with("plugin:window|")) {
    // "plugin:window|show" leaves "show". The view points into request, which lives in this
    // coroutine's frame, so request must not be moved from before the await below.
    const std::string_view command = std::string_view(request.command).substr(std::string_view("plugin:window|").size());
    auto on_window_thread = [this, command, &request] { return window_command(command, request); };
    co_return co_await core::runtime::on_main_thread(services_.windows.main_thread(), on_window_thread);
  }
  if (request.command.starts_with("plugin:autostart|")) {
    // The autostart entry is a file on disk.
    auto on_blocking_pool = [this, request] { return run(request); };
    // The job carries its own copy of the request, unlike the window branch, which refers to the
    // one in the frame.
    co_return co_await core::runtime::spawn_blocking(std::move(on_blocking_pool));
  }
  co_return run(request);
}

Result<json> FrameworkCommands::run(const CommandRequest& request) {
  const std::string_view key = request.command;
  const size_t bar = key.find('|');
  const std::string_view plugin = key.substr(0, bar);
  // "plugin:app|version" splits into "plugin:app" and "version". Without a bar the command must be
  // set empty explicitly: npos + 1 wraps to 0 and would yield the whole key.
  const std::string_view command = bar == std::string_view::npos ? std::string_view() : key.substr(bar + 1);
  const json& args = request.args;

  if (plugin == "plugin:event") {
    if (command == "listen" || command == "unlisten") return json(nullptr);  // subscriptions live in the page
    auto event = string_arg(args, "event");
    if (!event) return fail(event.error());
    // deliver takes JSON text, so the payload is serialized here; an absent payload becomes the
    // text null.
    const std::string payload = args.value("payload", json(nullptr)).dump();
    if (command == "emit") return as_json(services_.windows.deliver(std::nullopt, *event, payload));
    if (command == "emit_to") {
      const json target = args.value("target", json(nullptr));
      // A string target is itself the label, and {"kind": "Window", "label": "main"} gives "main".
      // Kind "Any", or no target, leaves the label unset, which is the same delivery as emit. An
      // object with neither kind nor label gives an empty label, not an unset one.
      std::optional<std::string> label;
      if (target.is_string()) label = target.get<std::string>();
      if (target.is_object() && target.value("kind", "") != "Any") label = target.value("label", "");
      return as_json(services_.windows.deliver(label, *event, payload));
    }
  } else if (plugin == "plugin:app") {
    if (command == "version") return json(kAppVersion);
    if (command == "name") return json(kProductName);
    if (command == "identifier") return json(kAppIdentifier);
    if (command == "supports_multiple_windows") return json(true);
  } else if (plugin == "plugin:opener") {
    if (command == "open_url") {
      auto url = string_arg(args, "url");
      if (!url) return fail(url.error());
      // The scope check comes before the opener is touched, and its error is what the page sees.
      if (auto scope = check_opener_url_scope(*url); !scope) return fail(scope.error());
      return as_json(services_.opener.open_url(*url));
    }
    if (command == "reveal_item_in_dir") {
      auto path = string_arg(args, "path");
      if (!path) return fail(path.error());
      return as_json(services_.opener.reveal(*path));
    }
  } else if (plugin == "plugin:shell" && command == "open") {
    auto path = string_arg(args, "path");
    if (!path) return fail(path.error());
    // Shell open has its own allow rule, separate from the opener's URL scope, though both end in
    // open_url.
    if (!shell_open_target_allowed(*path)) return fail(fmt::format("Scoped shell IO error: {} is not allowed", *path));
    return as_json(services_.opener.open_url(*path));
  } else if (plugin == "plugin:autostart") {
    if (command == "enable") return as_json(services_.autostart.enable());
    if (command == "disable") return as_json(services_.autostart.disable());
    if (command == "is_enabled") return as_json(services_.autostart.is_enabled());
  } else if (plugin == "plugin:process") {
    // An unset restart or exit hook skips its branch and ends in the failure below; calling an
    // empty std::function would throw.
    if (command == "restart" && services_.restart) {
      if (auto restarting = services_.restart(); !restarting) return fail(restarting.error());
      return json(nullptr);
    }
    if (command == "exit" && services_.exit) {
      // A missing code means 0; a code given as text makes value() throw before the hook is
      // called.
      services_.exit(args.value("code", 0));
      return json(nullptr);
    }
  }
  return fail(fmt::format("{} is not available on this desktop", key));
}

Result<json> FrameworkCommands::window_command(std::string_view command, const CommandRequest& request) {
  WindowSystem& windows = services_.windows;
  if (command == "cursor_position") return as_json(windows.cursor_position());
  if (command == "primary_monitor") return as_json(windows.primary_monitor());
  if (command == "available_monitors") return as_json(windows.available_monitors());
  if (command == "monitor_from_point") {
    // A coordinate left out counts as 0.
    return as_json(windows.monitor_from_point(request.args.value("x", 0.0), request.args.value("y", 0.0)));
  }
  if (command == "get_all_windows") return json(windows.window_labels());

  // A handle's request names its window; without a label it is the caller's.
  const std::string label = request.args.value("label", request.window_label);
  // Everything below works on one existing window, so the commands that need none are answered
  // above this lookup.
  auto window = windows.window(label);
  if (!window) return fail(fmt::format("window not found: {}", label));
  const json value = request.args.value("value", json(nullptr));

  if (command == "show") return as_json(window->show());
  if (command == "hide") return as_json(window->hide());
  if (command == "is_visible") return as_json(window->is_visible());
  if (command == "set_focus") return as_json(window->set_focus());
  if (command == "is_focused") return as_json(window->is_focused());
  if (command == "minimize") return as_json(window->minimize());
  if (command == "is_minimized") return as_json(window->is_minimized());
  if (command == "maximize") return as_json(window->maximize());
  if (command == "unmaximize") return as_json(window->unmaximize());
  if (command == "is_maximized") return as_json(window->is_maximized());
  if (command == "internal_toggle_maximize") {
    // The toggle depends on the current state, so when that cannot be read the window is left as
    // it is.
    auto maximized = window->is_maximized();
    if (!maximized) return fail(maximized.error());
    return as_json(*maximized ? window->unmaximize() : window->maximize());
  }
  if (command == "center") return as_json(window->center());
  if (command == "start_dragging") return as_json(window->start_dragging());
  if (command == "close") return as_json(window->close());
  if (command == "scale_factor") return as_json(window->scale_factor());
  if (command == "inner_size") return as_json(window->inner_size());
  if (command == "outer_size") return as_json(window->outer_size());
  if (command == "inner_position") return as_json(window->inner_position());
  if (command == "outer_position") return as_json(window->outer_position());
  if (command == "current_monitor") return as_json(window->current_monitor());
  if (command == "title") {
    // Titles are fixed by the window table; no page may change them.
    for (const WindowSpec& definition : window_table()) {
      if (definition.label == label) return json(definition.title);
    }
    // A window the table does not list answers with its label.
    return json(label);
  }
  if (command == "set_position") {
    // {"Physical": {x, y}} or {"Logical": {x, y}}, as the window handle sends positions.
    if (value.contains("Physical")) {
      const json& p = value["Physical"];
      return as_json(window->set_position({p.value("x", 0), p.value("y", 0)}));
    }
    if (value.contains("Logical")) {
      // Logical positions are scaled by the window's own factor, and the cast drops the fraction
      // toward zero: at 1.5, x = 100.5 gives 150.75 and then 150, while -10.5 gives -15. If the
      // factor cannot be read, the window does not move.
      auto scale = window->scale_factor();
      if (!scale) return fail(scale.error());
      const json& p = value["Logical"];
      return as_json(window->set_position({static_cast<int32_t>(p.value("x", 0.0) * *scale),
                                           static_cast<int32_t>(p.value("y", 0.0) * *scale)}));
    }
    // Also reached when value is absent, since contains() is false on null.
    return fail("invalid args: position");
  }
  return fail(fmt::format("plugin:window|{} is not available on this desktop", command));
}

}  // namespace orvane::platform
