#pragma once
// What a run has already done on screen: text typed into fields and
// clipboard writes. A run that typed its answer ends without pasting it again.
// One tracker per run, used by its loop only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace orvane::agent {

struct VisibleActionTracker {
  std::vector<std::string> typed_texts;  // trimmed, of each typing call with a text
  std::size_t visible_text_actions = 0;
  std::size_t clipboard_writes = 0;
  bool failed_after_visible_action = false;  // set by the loop, never cleared
};

// After a successful tool call.
void record_visible_action(VisibleActionTracker& tracker, std::string_view tool_name, const json::Value& arguments,
                           std::string_view result_text);

// The one typed text, "已填 N 项" for more, nothing for none.
std::optional<std::string> respond_filled_fields_label(const VisibleActionTracker& tracker);

// A plain-text final answer that is "no_reply", or any answer after text was
// typed without a later failure, is not pasted.
bool should_end_silently(const VisibleActionTracker& tracker, std::string_view final_text);

}  // namespace orvane::agent
