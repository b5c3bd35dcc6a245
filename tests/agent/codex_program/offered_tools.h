#pragma once
// The tools Codex offered its model, read from the raw requests a recording
// pass-through kept (aimock's journal leaves Codex's own tools out).
#include <algorithm>
#include <string>
#include <vector>

#include "json/read_write.h"
#include "support/recording_pass_through.h"

namespace orvane::agent::codex::test_support {

// Per model request, in order: the names of the tools offered (a namespace's
// tools by their own names), sorted.
inline std::vector<std::vector<std::string>> tools_offered(const test::RecordingPassThrough& recorder) {
  std::vector<std::vector<std::string>> offers;
  for (const auto& request : recorder.requests()) {
    if (request.method != "POST" || !request.target.ends_with("/responses")) continue;
    std::vector<std::string> names;
    const auto body = json::parse(request.body);
    if (!body) continue;
    for (const auto& tool : body->value("tools", json::Value::array())) {
      for (const auto& inner : tool.value("tools", json::Value::array())) names.push_back(inner.value("name", ""));
      if (!tool.contains("tools")) names.push_back(tool.value("name", tool.value("type", "")));
    }
    std::ranges::sort(names);
    offers.push_back(std::move(names));
  }
  return offers;
}

}  // namespace orvane::agent::codex::test_support
