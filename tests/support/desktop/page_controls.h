#pragma once
// The pages' controls as a real-window test waits for them: a probe script
// in every page (ORVANE_PAGE_PROBE) logs a control once it is
// drawn and can take input — in the page, enabled, nothing over it, nothing
// about it fading or moving for three frames — and again when that changes
// (or when another element takes its place), with the reason while it cannot.
// A test clicks or types only after that line, never after a moment or a
// line that says a screen is about to show.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/desktop/x_screen.h"
#include "support/running_child.h"

namespace orvane::test {

// The controls the probe watches, by name: what a test asks for.
struct PageControlSelector {
  std::string_view name;
  std::string_view selector;  // CSS, the first match counts
};
inline constexpr PageControlSelector kPageControls[] = {
    // The repair screen's 修复并重启.
    {"repair-config", ".loading-screen-actions .button-primary"},
    // The home page's Total Recall switch.
    {"total-recall-switch", ".recall-card button[role=\"switch\"]"},
    // The model page's last 添加服务商: the page has its content.
    {"model-providers", "#llm-providers-section .model-section-header button"},
    // The sidebar's 关于我: the memory files' entries have come.
    {"favourite-about-me", ".favourite-row[data-pin-key=\"关于我\"] button"},
    // The notification's approval card: 允许 and 拒绝.
    {"approval-allow", ".notification-approval-actions .notification-action:not(.notification-action--secondary)"},
    {"approval-deny", ".notification-approval-actions .notification-action--secondary"},
    {"approval-close", ".notification-approval-card .notification-close"},
    // The chat page's composer, and its approval card's 允许一次.
    {"chat-input", ".page[data-page=\"chat\"]:not([hidden]) .chat-input"},
    {"chat-approve", ".chat-approval-actions .button-primary"},
    // The overlay's reason a start was refused (请先回答卡片).
    {"overlay-refusal", ".overlay-refusal-text"},
    // The update toast's 前往更新, and the update dialog's 立即更新.
    {"update-toast-go", ".update-toast > .button-primary"},
    {"update-now", ".update-dialog .modal-footer .button-primary"},
};

// Adds the probe to an executable's environment `env`, its script written into `folder`.
void watch_page_controls(std::vector<std::string>& env, const std::filesystem::path& folder);

// A script expression for what the element the script expression `element`
// gives shows: "x y width height focused" while it can take input, else
// "not ready: " and why; for a test that reads its page itself.
std::string control_state_expression(std::string_view element);

// A control as the probe last saw it ready.
struct ReadyControl {
  ScreenArea area;       // in its page, in the window's pixels
  bool focused = false;  // it has the page's keyboard focus
};

// The control named `name` once the probe says it is ready (and, with
// `focused`, has the keyboard focus) in what `app` printed from `from` on;
// none when it is not by `guard`, which guards against a hang.
std::optional<ReadyControl> wait_for_control(RunningChild& app, std::string_view name, std::size_t from = 0,
                                             bool focused = false,
                                             std::chrono::milliseconds guard = std::chrono::minutes(1));

}  // namespace orvane::test
