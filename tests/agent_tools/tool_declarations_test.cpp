// The declarations as the model reads them, the schema builders, and the
// order of the three tool sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent_tools/tool_declarations.h"
#include "agent_tools/tool_sets.h"
#include "core/text.h"

namespace orvane::agent {
namespace {

std::string parameters_json(const ToolDefinition& definition) {
  return serialize_json_schema(definition.parameters).dump();
}

TEST(ToolDeclarations, DescriptionsByteForByte) {
  const ToolDefinition clipboard = clipboard_tool_definition(ToolForm::agent);
  const ToolDefinition chat_clipboard = clipboard_tool_definition(ToolForm::chat);
  EXPECT_EQ(clipboard.description.size(), 841u);
  EXPECT_THAT(clipboard.description, ::testing::StartsWith("Read or write the system clipboard.\n\nACTIONS:\n"));
  EXPECT_THAT(clipboard.description, ::testing::EndsWith("(to attach it somewhere) \u2192 write_file."));
  EXPECT_EQ(chat_clipboard.description,
            clipboard.description +
                " In Chat, write_text, write_image, and write_file use an exact, one-shot runtime approval panel inside "
                "the current tool call; read_text, read_image, and detect remain read-only. Do not ask for confirmation "
                "in chat first.");
  EXPECT_EQ(parameters_json(chat_clipboard), parameters_json(clipboard));

  const ToolDefinition http = http_request_tool_definition(ToolForm::agent);
  const ToolDefinition chat_http = http_request_tool_definition(ToolForm::chat);
  EXPECT_THAT(http.description, ::testing::EndsWith("HTTPS required (HTTP only for localhost). 30-second timeout."));
  EXPECT_THAT(chat_http.description, ::testing::Not(::testing::HasSubstr("30-second")));
  EXPECT_THAT(chat_http.description, ::testing::EndsWith("Chat history is persistent. HTTPS is required except for localhost."));
  EXPECT_EQ(parameters_json(chat_http), parameters_json(http));

  const ToolDefinition text_field = text_field_tool_definition();
  const auto lines = [&] {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text_field.description.find('\n', start)) != std::string::npos; start = end + 1) {
      out.push_back(text_field.description.substr(start, end - start));
    }
    out.push_back(text_field.description.substr(start));
    return out;
  }();
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Read or modify text in the focused input field of the active application. Uses Accessibility API with clipboard fallback.");
  EXPECT_EQ(lines[8], "- get_info: Get field metadata (app name, editability).");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[12], "用户说“改写/翻译/修改这段”时使用 read_selection。需要理解用户正在输入的完整内容时使用 read_all。");
  EXPECT_EQ(core::count_chars(lines[10]), 95u);
}

TEST(ToolDeclarations, SerializedDefinitions) {
  struct Case {
    ToolDefinition definition;
    const char* name;
    const char* parameters;
  };
  const std::string clipboard_parameters =
      R"json({"properties":{"action":{"description":"Action to perform on the system clipboard","enum":["read_text","write_text","read_image","write_image","write_file","detect"],"type":"string"},)json"
      R"json("image":{"description":"Base64-encoded image data (required for write_image, supports PNG/JPEG/WebP)","type":"string"},)json"
      R"json("path":{"description":"File path (required for write_file). Accepts absolute path, ~/..., relative path (resolved to $HOME), or memory/... / skills/... shortcut prefixes.","type":"string"},)json"
      R"json("text":{"description":"Text content (required for write_text)","type":"string"}},"required":["action"],"type":"object"})json";
  const std::string http_parameters =
      R"json({"properties":{"body":{"description":"Request body (for POST/PUT). JSON string recommended.","type":"string"},)json"
      R"json("headers":{"description":"Custom HTTP headers as key-value pairs (e.g. {\"Authorization\": \"Bearer ...\"})","type":"object"},)json"
      R"json("method":{"default":"GET","description":"HTTP method","enum":["GET","POST","PUT","DELETE"],"type":"string"},)json"
      R"json("url":{"description":"The URL to send the request to","type":"string"}},"required":["url"],"type":"object"})json";
  for (const Case& c : std::vector<Case>{
           {current_datetime_tool_definition(), "current_datetime", R"json({"properties":{},"required":[],"type":"object"})json"},
           {conversation_message_time_tool_definition(), "conversation_message_time",
            R"json({"properties":{"target":{"description":"Which message timestamp to read. Use current_user_message for this request, previous_user_message for the user's prior visible message, or previous_assistant_message for the assistant reply before this request.","enum":["current_user_message","previous_user_message","previous_assistant_message"],"type":"string"}},"required":["target"],"type":"object"})json"},
           {clipboard_tool_definition(ToolForm::agent), "clipboard", clipboard_parameters.c_str()},
           {clipboard_tool_definition(ToolForm::chat), "clipboard", clipboard_parameters.c_str()},
           {http_request_tool_definition(ToolForm::agent), "http_request", http_parameters.c_str()},
           {http_request_tool_definition(ToolForm::chat), "http_request", http_parameters.c_str()},
           {text_field_tool_definition(), "text_field",
            R"json({"properties":{"action":{"description":"Action to perform on the focused text field","enum":["read_selection","read_all","replace_selection","replace_all","insert_at_cursor","get_info"],"type":"string"},"text":{"description":"Required for replace_selection, replace_all, insert_at_cursor. Ignored for read actions.","type":"string"}},"required":["action"],"type":"object"})json"},
       }) {
    EXPECT_EQ(c.definition.name, c.name);
    EXPECT_EQ(parameters_json(c.definition), c.parameters) << c.name;
  }
  EXPECT_THAT(current_datetime_tool_definition().description,
              ::testing::StartsWith("Read the current wall-clock date and time at tool execution. You MUST call this"));
  EXPECT_THAT(conversation_message_time_tool_definition().description,
              ::testing::EndsWith("Do not use it for the current wall clock; use current_datetime instead."));
}

TEST(SchemaBuilders, Nodes) {
  EXPECT_EQ(serialize_json_schema(schema_object({{"a", schema_string("first")}, {"a", schema_integer("second")}}, {})).dump(),
            R"json({"properties":{"a":{"description":"second","type":"integer"}},"required":[],"type":"object"})json");
  EXPECT_EQ(serialize_json_schema(schema_integer_with_default("n", 18446744073709551615u)).dump(),
            R"json({"default":18446744073709551615,"description":"n","type":"integer"})json");
  EXPECT_EQ(serialize_json_schema(schema_array("list", schema_number("x"))).dump(),
            R"json({"description":"list","items":{"description":"x","type":"number"},"type":"array"})json");
  EXPECT_EQ(serialize_json_schema(schema_boolean("b")).dump(), R"json({"description":"b","type":"boolean"})json");
}

TEST(ToolSets, PlacesAndAbsentTools) {
  const auto tool = [](std::string name) -> ToolFactory {
    return [name] {
      return make_declared_tool({name, "", schema_object({}, {})},
                                [](json::Value, std::shared_ptr<ToolContext>) -> ToolExecution { co_return ToolResult{}; });
    };
  };
  const auto names = [](const ToolRegistry& registry) {
    std::vector<std::string> out;
    for (const ToolDefinition& definition : registry.collect_tool_definitions()) out.push_back(definition.name);
    return out;
  };
  const ChatToolFactories chat{tool("current_datetime"), tool("conversation_message_time"), tool("read_file"),
                               tool("list_files"),       tool("total_recall_context"),      tool("plan"),
                               tool("write_file"),       tool("edit_file"),                 tool("delete_file"),
                               tool("clipboard"),        tool("shell"),                     tool("http_request"),
                               tool("open_url")};
  EXPECT_EQ(names(*new_chat_tool_registry(chat, true)).size(), 13u);
  EXPECT_THAT(names(*new_chat_tool_registry(chat, false)),
              ::testing::ElementsAre("current_datetime", "conversation_message_time", "read_file", "list_files", "plan",
                                     "write_file", "edit_file", "delete_file", "clipboard", "shell", "http_request", "open_url"));

  AssistantToolFactories assistant;
  assistant.read_file = tool("read_file");
  assistant.respond = tool("respond");
  assistant.plan = tool("plan");
  assistant.text_field = tool("text_field");
  auto registry = new_assistant_tool_registry(assistant);
  register_total_recall_segment_tool(*registry, tool("load_latest_total_recall_segment_context"));
  EXPECT_THAT(names(*registry), ::testing::ElementsAre("read_file", "read_knowledge_note", "inspect_knowledge_asset",
                                                       "respond", "write_file", "edit_file", "clipboard", "shell",
                                                       "text_field", "http_request", "open_url", "plan",
                                                       "load_latest_total_recall_segment_context"));
  EXPECT_TRUE(names(*new_learning_tool_registry({})).empty());
}

}  // namespace
}  // namespace orvane::agent
