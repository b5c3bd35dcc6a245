/*
 * Builds a script that logs when a page's controls can take input, passes its path to the
 * executable in ORVANE_PAGE_PROBE, and reads the logged lines back from the executable's output.
 * watch_page_controls has to change the environment before the executable is started with it;
 * wait_for_control then parses the newest line about one control. Both sides depend on the same
 * line format: marker, name, then five numbers or a reason. control_state_expression offers the
 * same readiness check to a test that evaluates script in its page itself.
 */
#include "support/desktop/page_controls.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace orvane::test {

namespace page_controls {

// Has to stay equal to the prefix kProbe writes in console.log, trailing space included, or
// last_state finds no line.
constexpr std::string_view kMarker = "[ControlProbe] ";

// What a control shows, as "x y width height focused" while it can take
// input (in the page, enabled, nothing over it, nothing about it fading or
// moving), else "not ready: " and why.
constexpr std::string_view kControlState = R"js(
const orvaneControlState = (element) => {
  const animating = () => document.getAnimations().some((animation) => {
    const target = animation.effect && animation.effect.target;
    return animation.playState === 'running' && target && target.contains(element) &&
        animation.effect.getTiming().iterations !== Infinity;
  });
  const hidden = () => {
    for (let at = element; at; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.visibility !== 'visible' || style.display === 'none') return 'hidden';
      if (Number(style.opacity) < 1) return 'transparent';
    }
    return getComputedStyle(element).pointerEvents === 'none' ? 'takes no pointer' : '';
  };
  if (!element || !element.isConnected) return 'not ready: not in the page';
  if (element.matches(':disabled') || element.closest('[aria-disabled="true"], [inert]')) return 'not ready: disabled';
  const box = element.getBoundingClientRect();
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  if (box.width < 1 || box.height < 1) return 'not ready: no size';
  if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return 'not ready: out of view';
  const hit = document.elementFromPoint(x, y);
  if (!hit || !element.contains(hit)) return 'not ready: covered by ' + (hit ? hit.outerHTML.slice(0, 80) : 'nothing');
  const why = hidden() || (animating() ? 'animating' : '');
  if (why) return 'not ready: ' + why;
  const scale = devicePixelRatio;
  const focused = document.hasFocus() && document.activeElement === element ? 1 : 0;
  return [box.left, box.top, box.width, box.height].map((v) => Math.round(v * scale)).join(' ') + ' ' + focused;
};
)js";

// Each frame, each control's state; a state logs once it has held three
// frames: "[ControlProbe] <name> <state>", from the page that has the control.
// A new element in the control's place logs again though its state is the
// same: a window hidden between two cards draws no frame in between.
constexpr std::string_view kProbe = R"js(
(() => {
  STATE
  const controls = CONTROLS;
  const held = new Map();    // name -> {state, element, frames}
  const logged = new Map();  // name -> {state, element} last logged
  const frame = () => {
    for (const control of controls) {
      let now;
      let element = null;
      try {
        element = document.querySelector(control.selector);
        now = orvaneControlState(element);
      } catch (error) { now = 'not ready: ' + error; }
      const last = held.get(control.name);
      const frames = last && last.state === now && last.element === element ? last.frames + 1 : 1;
      held.set(control.name, { state: now, element, frames });
      const before = logged.get(control.name);
      if (frames < 3 || (before && before.state === now && before.element === element)) continue;
      // Each page speaks only of the controls it has had: every window runs this probe.
      if (!before && now.startsWith('not ready: not in the page')) continue;
      logged.set(control.name, { state: now, element });
      console.log('[ControlProbe] ' + control.name + ' ' + now);
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();
)js";

// Replaces the first occurrence only. The word has to be in the text: otherwise find gives npos
// and replace throws std::out_of_range.
void replace_word(std::string& text, std::string_view word, std::string_view with) {
  text.replace(text.find(word), word.size(), with);
}

// The control list goes in as a JSON array, which is also a valid script literal; dump() escapes
// the quotes inside selectors such as button[role="switch"].
std::string probe_script() {
  nlohmann::json controls = nlohmann::json::array();
  for (const auto& control : kPageControls) controls.push_back({{"name", control.name}, {"selector", control.selector}});
  std::string script(kProbe);
  replace_word(script, "STATE", kControlState);
  replace_word(script, "CONTROLS", controls.dump());
  return script;
}

// The state the last line about `name` in `text` gives: none while it is not ready.
std::optional<ReadyControl> last_state(std::string_view text, std::string_view name) {
  // The space after the name keeps a name from matching a longer one that begins with it. rfind
  // takes the newest line, so a control that was ready and has since been covered or disabled
  // counts as not ready.
  const std::string head = std::string(kMarker) + std::string(name) + " ";
  const std::size_t at = text.rfind(head);
  if (at == std::string_view::npos) return std::nullopt;
  std::istringstream fields(std::string(text.substr(at + head.size(), 80)));
  ReadyControl control;
  int focused = 0;
  // "12 40 96 32 1" gives x 12, y 40, width 96, height 32 and focused. A reason fails at the first
  // number, and a line that has only partly arrived fails at the field it lacks, so both give
  // none.
  if (!(fields >> control.area.x >> control.area.y >> control.area.width >> control.area.height >> focused)) {
    return std::nullopt;  // "not ready: ..."
  }
  control.focused = focused == 1;
  return control;
}

}  // namespace page_controls

// The element is pasted in as source text, so it has to be an expression such as
// document.querySelector('.chat-input'), not a bare selector. The enclosing function keeps
// orvaneControlState out of the page's global names.
std::string control_state_expression(std::string_view element) {
  return "(() => {" + std::string(page_controls::kControlState) + "return orvaneControlState(" + std::string(element) +
         "); })()";
}

void watch_page_controls(std::vector<std::string>& env, const std::filesystem::path& folder) {
  const auto path = folder / "control-probe.js";
  // The temporary stream closes at the end of this statement, so the script is written out before
  // the environment names it.
  std::ofstream(path, std::ios::binary) << page_controls::probe_script();
  // Drops an earlier entry first, so a second call on the same environment leaves one probe path,
  // the latest.
  std::erase_if(env, [](const std::string& entry) { return entry.starts_with("ORVANE_PAGE_PROBE="); });
  env.push_back("ORVANE_PAGE_PROBE=" + path.string());
}

std::optional<ReadyControl> wait_for_control(RunningChild& app, std::string_view name, std::size_t from, bool focused,
                                             std::chrono::milliseconds guard) {
  std::optional<ReadyControl> control;
  const bool ready = app.wait_until(
      [&] {
        // The clamp matters because substr throws when its start lies past the end; a from beyond
        // the present output just searches an empty text.
        control = page_controls::last_state(std::string_view(app.output()).substr(std::min(from, app.output().size())), name);
        return control && (!focused || control->focused);
      },
      guard);
  // After a timeout control may still hold a ready control that lacked the wanted focus, so it is
  // returned only when the wait succeeded.
  return ready ? control : std::nullopt;
}

}  // namespace orvane::test
