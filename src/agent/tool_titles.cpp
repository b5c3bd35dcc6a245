#include "agent/tool_titles.h"

#include "core/text.h"

namespace orvane::agent {

namespace tool_titles {

std::optional<std::string_view> text_argument(const json::Value& arguments, std::string_view key) {
  const json::Value* found = json::find_member(arguments, key);
  if (!found || !found->is_string()) return std::nullopt;
  return std::string_view(found->get_ref<const std::string&>());
}

}  // namespace tool_titles

std::string_view utf8_prefix_within_bytes(std::string_view value, std::size_t limit) {
  if (value.size() <= limit) return value;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return value.substr(0, end);
}

std::string cut_title_value(std::string_view value, std::size_t limit, TitleCut cut) {
  if (cut == TitleCut::bytes) {
    if (value.size() <= limit) return std::string(value);
    return std::string(utf8_prefix_within_bytes(value, limit)) + "...";
  }
  if (core::count_chars(value) <= limit) return std::string(value);
  return core::truncate_chars(value, limit) + "...";
}

std::string tool_call_title(std::string_view tool_name, const json::Value& arguments, TitleCut cut) {
  using tool_titles::text_argument;
  auto value_or = [&](std::string_view key, std::string_view absent) {
    return std::string(text_argument(arguments, key).value_or(absent));
  };
  if (tool_name == "shell") {
    const auto command = text_argument(arguments, "command");
    return "$ " + (command ? cut_title_value(*command, 60, cut) : std::string("..."));
  }
  if (tool_name == "respond") return "mode: " + value_or("mode", "paste_at_cursor");
  if (tool_name == "keyboard") return value_or("action", "...");
  if (tool_name == "read_file" || tool_name == "edit_file" || tool_name == "write_file" || tool_name == "delete_file") {
    return value_or("path", "...");
  }
  if (tool_name == "list_files") return "ls " + value_or("path", ".");
  if (tool_name == "http_request") {
    const auto url = text_argument(arguments, "url");
    return value_or("method", "GET") + " " + (url ? cut_title_value(*url, 50, cut) : std::string("..."));
  }
  return std::string(tool_name);
}

void summarize_tool_call(core::EventBus& bus, const std::string& call_id, const std::string& tool_name,
                         const json::Value& arguments, AgentProfile profile, const std::optional<std::string>& run_id) {
  emit_agent_event_for_run(bus, ToolActivityEvent{call_id, tool_name, tool_call_title(tool_name, arguments, TitleCut::bytes)},
                           profile, run_id);
}

}  // namespace orvane::agent
