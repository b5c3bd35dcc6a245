#include "support/desktop/page_controls.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace orvane::test {

namespace page_controls {

constexpr std::string_view kMarker = "[ControlProbe] ";

// Each frame, each control's state: "x y width height focused" while it can
// take input, else null. A state logs once it has held three frames.
constexpr std::string_view kProbe = R"js(
(() => {
  const controls = CONTROLS;
  const held = new Map();    // name -> {state, frames}
  const logged = new Map();  // name -> the state last logged
  const settled = (element) => document.getAnimations().every((animation) => {
    const target = animation.effect && animation.effect.target;
    return animation.playState !== 'running' || !target || !target.contains(element) ||
        animation.effect.getTiming().iterations === Infinity;
  });
  const shown = (element) => {
    for (let at = element; at; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.visibility !== 'visible' || style.display === 'none' || Number(style.opacity) < 1) return false;
    }
    return getComputedStyle(element).pointerEvents !== 'none';
  };
  const state = (element) => {
    if (!element || !element.isConnected || element.matches(':disabled') ||
        element.closest('[aria-disabled="true"], [inert]')) return null;
    const box = element.getBoundingClientRect();
    const x = box.left + box.width / 2, y = box.top + box.height / 2;
    if (box.width < 1 || box.height < 1 || x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
    const hit = document.elementFromPoint(x, y);
    if (!hit || !element.contains(hit) || !shown(element) || !settled(element)) return null;
    const scale = devicePixelRatio;
    const focused = document.hasFocus() && document.activeElement === element ? 1 : 0;
    return [box.left, box.top, box.width, box.height].map((v) => Math.round(v * scale)).join(' ') + ' ' + focused;
  };
  const frame = () => {
    for (const control of controls) {
      let now = null;
      try { now = state(document.querySelector(control.selector)); } catch (error) { now = null; }
      const last = held.get(control.name);
      const frames = last && last.state === now ? last.frames + 1 : 1;
      held.set(control.name, { state: now, frames });
      if (frames < 3 || logged.get(control.name) === now) continue;
      if (now === null && !logged.has(control.name)) continue;
      logged.set(control.name, now);
      console.log('[ControlProbe] ' + control.name + (now === null ? ' gone' : ' ready ' + now));
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();
)js";

std::string probe_script() {
  nlohmann::json controls = nlohmann::json::array();
  for (const auto& control : kPageControls) controls.push_back({{"name", control.name}, {"selector", control.selector}});
  std::string script(kProbe);
  script.replace(script.find("CONTROLS"), std::string_view("CONTROLS").size(), controls.dump());
  return script;
}

// The state the last line about `name` in `text` gives: none once it went.
std::optional<ReadyControl> last_state(std::string_view text, std::string_view name) {
  const std::string ready = std::string(kMarker) + std::string(name) + " ready ";
  const std::string gone = std::string(kMarker) + std::string(name) + " gone";
  const std::size_t ready_at = text.rfind(ready);
  const std::size_t gone_at = text.rfind(gone);
  if (ready_at == std::string_view::npos || (gone_at != std::string_view::npos && gone_at > ready_at)) return std::nullopt;
  std::istringstream fields(std::string(text.substr(ready_at + ready.size(), 80)));
  ReadyControl control;
  int focused = 0;
  if (!(fields >> control.area.x >> control.area.y >> control.area.width >> control.area.height >> focused)) {
    return std::nullopt;
  }
  control.focused = focused == 1;
  return control;
}

}  // namespace page_controls

void watch_page_controls(std::vector<std::string>& env, const std::filesystem::path& folder, std::string_view own_script) {
  const auto path = folder / "page-probe.js";
  std::ofstream(path, std::ios::binary) << page_controls::probe_script() << own_script;
  std::erase_if(env, [](const std::string& entry) { return entry.starts_with("ORVANE_MAIN_PAGE_PROBE="); });
  env.push_back("ORVANE_MAIN_PAGE_PROBE=" + path.string());
}

std::optional<ReadyControl> wait_for_control(RunningChild& app, std::string_view name, std::size_t from, bool focused,
                                             std::chrono::milliseconds guard) {
  std::optional<ReadyControl> control;
  const bool ready = app.wait_until(
      [&] {
        control = page_controls::last_state(std::string_view(app.output()).substr(std::min(from, app.output().size())), name);
        return control && (!focused || control->focused);
      },
      guard);
  return ready ? control : std::nullopt;
}

}  // namespace orvane::test
