#include "agent/trace_builders.h"

#include <utility>

#include "agent/trace_redaction.h"
#include "json/read_write.h"

namespace orvane::agent {

namespace trace_builders_detail {

constexpr std::string_view kKnowledgeLoaded = "[knowledge FAQ loaded]";
constexpr std::string_view kKnowledgeImageInspected = "[knowledge image inspected; binary omitted]";

// What every tool execution entry shares: the call, its redacted arguments.
ToolExecutionTrace base_trace(std::optional<std::uint32_t> iteration, const ToolCall& call) {
  ToolExecutionTrace trace;
  trace.iteration = iteration;
  trace.call_id = call.id;
  trace.tool_name = call.name;
  trace.arguments = redact_trace_value(call.arguments);
  return trace;
}

// The screenshots a tool reported in its details, as it gave them.
std::vector<std::string> screenshot_paths_of(const json::Value& extra) {
  std::vector<std::string> paths;
  if (const std::string* path = json::find_string(extra, "screenshot_path")) paths.push_back(*path);
  if (const json::Value* list = json::find_member(extra, "screenshot_paths"); list && list->is_array()) {
    for (const auto& item : *list) {
      if (item.is_string()) paths.push_back(item.get<std::string>());
    }
  }
  if (const json::Value* images = json::find_member(extra, "images"); images && images->is_array()) {
    for (const auto& image : *images) {
      if (const std::string* path = json::find_string(image, "screenshot_path")) paths.push_back(*path);
    }
  }
  return paths;
}

// A JSON integer that is not negative, whether it was parsed or built in memory; else 0.
std::uint64_t non_negative_integer(const json::Value& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return 0;
}

std::string knowledge_note_summary(std::string_view text) {
  auto summary = summarize_knowledge_note_for_trace(text);
  return summary ? std::move(*summary) : std::string(kKnowledgeLoaded);
}

// The text a read_knowledge_note result carries: the content itself, or its first text part.
std::optional<std::string_view> tool_result_text(const json::Value& message) {
  const json::Value* content = json::find_member(message, "content");
  if (!content) return std::nullopt;
  if (content->is_string()) return content->get_ref<const std::string&>();
  if (!content->is_array()) return std::nullopt;
  for (const auto& part : *content) {
    const std::string* type = json::find_string(part, "type");
    const std::string* text = json::find_string(part, "text");
    if (type && *type == "text" && text) return *text;
  }
  return std::nullopt;
}

void take_content(const json::Value& message, std::span<const std::string> image_paths, std::size_t& image_counter,
                  NormalizedMessage& entry) {
  const json::Value* content = json::find_member(message, "content");
  if (!content) return;
  if (content->is_string()) {
    if (!content->get_ref<const std::string&>().empty()) entry.text = content->get<std::string>();
    return;
  }
  if (!content->is_array()) return;
  std::vector<std::string_view> texts;
  for (const auto& part : *content) {
    const std::string* type = json::find_string(part, "type");
    if (!type) continue;
    if (*type == "image_url" || *type == "image") {
      if (image_counter < image_paths.size()) entry.images.push_back(image_paths[image_counter]);
      ++image_counter;
    } else if (*type == "image_ref") {
      if (const std::string* path = json::find_string(part, "screenshot_path")) entry.images.push_back(*path);
    } else if (*type == "text") {
      if (const std::string* text = json::find_string(part, "text"); text && !text->empty()) texts.push_back(*text);
    }
  }
  if (texts.empty()) return;
  std::string joined;
  for (const auto text : texts) {
    if (!joined.empty()) joined += '\n';
    joined += text;
  }
  entry.text = std::move(joined);
}

std::vector<ToolCallSummary> tool_call_summaries(const json::Value& message) {
  std::vector<ToolCallSummary> summaries;
  const json::Value* calls = json::find_member(message, "tool_calls");
  if (!calls || !calls->is_array()) return summaries;
  for (const auto& call : *calls) {
    ToolCallSummary summary;
    if (const std::string* id = json::find_string(call, "id")) summary.id = *id;
    if (const json::Value* function = json::find_member(call, "function")) {
      if (const std::string* name = json::find_string(*function, "name")) summary.name = *name;
      const std::string* arguments = json::find_string(*function, "arguments");
      summary.arguments_json = arguments ? *arguments : json::write_compact(*function);
    }
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

}  // namespace trace_builders_detail

ToolExecutionTrace tool_error_execution_trace(std::optional<std::uint32_t> iteration, const ToolCall& call,
                                              std::string_view error) {
  ToolExecutionTrace trace = trace_builders_detail::base_trace(iteration, call);
  trace.status = "error";
  trace.title = call.name;
  trace.error = redact_trace_text(error);
  return trace;
}

ToolExecutionTrace respond_execution_trace(std::optional<std::uint32_t> iteration, const ToolCall& call,
                                           RespondOutputMode mode, std::string_view answer) {
  ToolExecutionTrace trace = trace_builders_detail::base_trace(iteration, call);
  const bool bundle = mode == RespondOutputMode::reply_bundle;
  trace.status = bundle ? "validated" : "ok";
  trace.title = "respond";
  trace.output = redact_trace_text(answer);
  trace.preview = trace.output;
  trace.output_mode = mode;
  if (bundle) trace.extra = json::Value{{"delivery_status", "preparing"}};
  return trace;
}

ToolExecutionTrace tool_execution_trace_from_result(std::optional<std::uint32_t> iteration, const ToolCall& call,
                                                    const ToolResult& result) {
  using namespace trace_builders_detail;
  ToolExecutionTrace trace = base_trace(iteration, call);
  if (call.name == "inspect_knowledge_asset") {
    trace.output = redact_trace_text(result.output);
    trace.preview = redact_trace_text(result.preview);
    const json::Value* images = result.data ? json::find_member(*result.data, "images") : nullptr;
    trace.extra = json::Value{{"binary_payload", "omitted"},
                              {"image_count", images && images->is_array() ? images->size() : 0}};
  } else if (call.name == "read_knowledge_note") {
    trace.output = knowledge_note_summary(result.output);
    trace.preview = trace.output;
    if (result.data) {
      const json::Value* count = json::find_member(*result.data, "attachment_count");
      trace.extra = json::Value{{"attachment_count", count ? non_negative_integer(*count) : 0}};
    }
  } else {
    trace.output = redact_trace_text(result.output);
    trace.preview = redact_trace_text(result.preview);
    if (result.data) trace.extra = redact_trace_value(*result.data);
  }
  trace.status = "ok";
  trace.title = result.title;
  trace.duration_ms = result.duration_ms;
  trace.truncated = result.truncated;
  if (result.data) trace.screenshot_paths = screenshot_paths_of(*result.data);
  return trace;
}

AgentRuntimeTraceEvent reply_bundle_validated_trace(std::optional<std::uint32_t> iteration,
                                                    std::uint64_t attachment_count, bool text_ready) {
  return {"reply_bundle_validated", iteration, "preparing_delivery",
          json::Value{{"attachment_count", attachment_count}, {"status", "preparing"}, {"text_ready", text_ready}}};
}

std::vector<NormalizedMessage> normalize_messages_for_trace(std::span<const json::Value> messages,
                                                            std::span<const std::string> image_paths) {
  using namespace trace_builders_detail;
  std::vector<NormalizedMessage> out;
  std::size_t image_counter = 0;
  std::uint32_t assistant_counter = 0;
  for (const auto& message : messages) {
    const std::string* role = json::find_string(message, "role");
    if (role && *role == "system") continue;
    NormalizedMessage& entry = out.emplace_back();
    entry.role = role ? *role : std::string();

    const std::string* tool = json::find_string(message, "tool_name");
    if (!json::find_member(message, "tool_name")) tool = json::find_string(message, "name");
    const bool is_tool = entry.role == "tool";
    if (is_tool && tool && *tool == "inspect_knowledge_asset") {
      entry.text = kKnowledgeImageInspected;
    } else if (is_tool && tool && *tool == "read_knowledge_note") {
      const auto text = tool_result_text(message);
      entry.text = text ? knowledge_note_summary(*text) : std::string(kKnowledgeLoaded);
    } else {
      take_content(message, image_paths, image_counter, entry);
      if (entry.role == "assistant") {
        entry.tool_calls = tool_call_summaries(message);
        entry.iteration = ++assistant_counter;
      }
    }
    if (is_tool) {
      if (const std::string* call_id = json::find_string(message, "tool_call_id")) entry.tool_call_id = *call_id;
      if (const std::string* name = json::find_string(message, "tool_name")) {
        entry.tool_name = *name;
      } else if (const std::string* name_member = json::find_string(message, "name")) {
        entry.tool_name = *name_member;
      }
      entry.iteration = assistant_counter == 0 ? 1 : assistant_counter;
    }
  }
  return out;
}

}  // namespace orvane::agent
