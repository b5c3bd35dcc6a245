#include "net/thinking_tags.h"

#include <re2/re2.h>

#include "core/text.h"

namespace orvane::net {

std::string strip_thinking_tags(std::string_view text) {
  static const RE2 pattern(R"((?s)<think>.*?</think>|<thought>.*?</thought>|<thinking>.*?</thinking>|</?think_[a-zA-Z0-9_]+>)");
  std::string out(text);
  RE2::GlobalReplace(&out, pattern, "");
  return std::string(core::trim_white_space(out));
}

}  // namespace orvane::net
