#include "platform/window_state.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "core/atomic_file.h"
#include "json/read_write.h"

namespace orvane::platform {

namespace {

using nlohmann::json;

json to_json(const WindowState& s) {
  return {{"width", s.width},         {"height", s.height},       {"x", s.x},
          {"y", s.y},                 {"prev_x", s.prev_x},       {"prev_y", s.prev_y},
          {"maximized", s.maximized}, {"visible", s.visible},     {"decorated", s.decorated},
          {"fullscreen", s.fullscreen}};
}

std::optional<WindowState> from_json(const json& j) {
  if (!j.is_object()) return std::nullopt;
  try {
    WindowState s;
    s.width = j.at("width").get<uint32_t>();
    s.height = j.at("height").get<uint32_t>();
    s.x = j.at("x").get<int32_t>();
    s.y = j.at("y").get<int32_t>();
    s.prev_x = j.value("prev_x", s.x);
    s.prev_y = j.value("prev_y", s.y);
    s.maximized = j.value("maximized", false);
    s.visible = j.value("visible", false);
    s.decorated = j.value("decorated", false);
    s.fullscreen = j.value("fullscreen", false);
    return s;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool window_state_tracked(std::string_view label) {
  return label != "tray-menu" && label != "overlay" && label != "notification" && label != "agent-log";
}

WindowStates load_window_states(const std::filesystem::path& file) {
  WindowStates states;
  std::ifstream in(file, std::ios::binary);
  if (!in) return states;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const Result<json> read = orvane::json::parse(text);
  if (!read || !read->is_object()) return states;
  const json& parsed = *read;
  for (const auto& [label, record] : parsed.items()) {
    if (auto state = from_json(record)) states.emplace(label, *state);
  }
  return states;
}

Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  json document = json::object();
  for (const auto& [label, state] : states) document[label] = to_json(state);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return fail(fmt::format("cannot create {}: {}", file.parent_path().string(), error.message()));
  return core::write_file_atomically(file, document.dump());
}

Result<WindowState> capture_window_state(Window& window, const WindowState* previous) {
  auto size = window.inner_size();
  auto position = window.outer_position();
  auto maximized = window.is_maximized();
  auto visible = window.is_visible();
  if (!size) return fail(size.error());
  if (!position) return fail(position.error());
  WindowState state;
  state.width = size->width;
  state.height = size->height;
  state.x = position->x;
  state.y = position->y;
  state.maximized = maximized.value_or(false);
  state.visible = visible.value_or(false);
  // While maximised the window's own position says nothing about where it goes back to.
  if (state.maximized && previous != nullptr) {
    state.prev_x = previous->prev_x;
    state.prev_y = previous->prev_y;
    state.width = previous->width;
    state.height = previous->height;
    state.x = previous->x;
    state.y = previous->y;
  } else {
    state.prev_x = state.x;
    state.prev_y = state.y;
  }
  return state;
}

Result<void> restore_size_and_position(Window& window, const WindowState& state) {
  auto scale = window.scale_factor();
  const double factor = scale ? *scale : 1.0;
  if (auto resized = window.set_size({state.width / factor, state.height / factor}); !resized) return resized;
  return window.set_position({state.x, state.y});
}

}  // namespace orvane::platform
