/*
 * Sorts tool calls into typing, clipboard writes and the rest, and keeps the tally in the run's
 * tracker. The two questions at the end only read that tally, so they are right only once the
 * run's calls have been recorded. The failure flag is read here but set by the caller.
 */
#include "agent/reply_checks/visible_actions.h"

#include <fmt/format.h>

#include "agent/prompt_text.h"
#include "core/text.h"

namespace orvane::agent {

namespace visible_actions {

// A missing or non-string argument gives an empty view, which matches no action name. Otherwise
// the view points into the arguments and must not outlive them.
std::string_view string_argument(const json::Value& arguments, std::string_view name) {
  const json::Value* value = json::find_member(arguments, name);
  return value != nullptr && value->is_string() ? std::string_view(value->get_ref<const std::string&>())
                                                : std::string_view();
}

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    if (value == name) return true;
  }
  return false;
}

}  // namespace visible_actions

void record_visible_action(VisibleActionTracker& tracker, std::string_view tool_name, const json::Value& arguments,
                           std::string_view result_text) {
  const std::string_view action = visible_actions::string_argument(arguments, "action");
  const bool typed =
      (tool_name == "text_field" &&
       visible_actions::is_one_of(action, {"replace_all", "insert_at_cursor", "replace_selection"})) ||
      (tool_name == "keyboard" && action == "type");
  if (typed) {
    // The action counts even when its text is blank, so a run can end silently and still have no
    // label.
    ++tracker.visible_text_actions;
    const std::string_view text = core::trim_white_space(visible_actions::string_argument(arguments, "text"));
    if (!text.empty()) tracker.typed_texts.emplace_back(text);
    return;
  }
  // Either sign is enough: the result's prefix or the action that was asked for.
  const bool clipboard_write =
      tool_name == "clipboard" &&
      ((result_text.size() >= 17 && result_text.starts_with("clipboard: write_")) ||
       visible_actions::is_one_of(action, {"write_text", "write_file", "write_image"}));
  if (clipboard_write) ++tracker.clipboard_writes;
}

std::optional<std::string> respond_filled_fields_label(const VisibleActionTracker& tracker) {
  if (tracker.typed_texts.empty()) return std::nullopt;
  // Repeated texts count separately: three typing calls with the same text give "已填 3 项".
  if (tracker.typed_texts.size() == 1) return tracker.typed_texts.front();
  return fmt::format("已填 {} 项", tracker.typed_texts.size());
}

bool should_end_silently(const VisibleActionTracker& tracker, std::string_view final_text) {
  const std::string joined = compact_lines(final_text);
  if (core::ascii_lower(joined) == "no_reply") return true;
  // Clipboard writes play no part here. After a later failure the answer is not held back, so the
  // user still gets to see it.
  return tracker.visible_text_actions > 0 && !tracker.failed_after_visible_action;
}

}  // namespace orvane::agent
