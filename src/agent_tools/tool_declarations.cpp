#include "agent_tools/tool_declarations.h"

#include <string>
#include <utility>

namespace orvane::agent {
namespace tool_declarations {

constexpr const char* kCurrentDatetime =
    "Read the current wall-clock date and time at tool execution. You MUST call this whenever the user asks for "
    "the current time of day or an exact 'now'. Use it to refresh the date or day of week during a long-running "
    "turn. Never reuse a time from an earlier assistant answer or message timestamp.";

constexpr const char* kConversationMessageTime =
    "Read the stored timestamp of a message in the current chat. You MUST call this when the user asks exactly "
    "when this, the previous user, or the previous assistant message occurred. Do not use it for the current wall "
    "clock; use current_datetime instead.";

constexpr const char* kMessageTarget =
    "Which message timestamp to read. Use current_user_message for this request, previous_user_message for the "
    "user's prior visible message, or previous_assistant_message for the assistant reply before this request.";

constexpr const char* kClipboard =
    "Read or write the system clipboard.\n"
    "\n"
    "ACTIONS:\n"
    "- 'read_text': read clipboard text content.\n"
    "- 'write_text': write text to clipboard (requires 'text').\n"
    "- 'read_image': read clipboard image as base64 JPEG.\n"
    "- 'write_image': write base64-encoded image to clipboard (requires 'image').\n"
    "- 'write_file': copy a FILE OBJECT to the clipboard (requires 'path'). Pasting into Finder / WeChat / email "
    "yields a file attachment (NOT text content). Use this when the user says \"复制这个文件到剪贴板\" / \"copy this "
    "file\" \u2014 it's a file URI reference like Finder's Cmd+C, not the file's bytes.\n"
    "- 'detect': detect clipboard content type (text, image, or empty).\n"
    "\n"
    "Text vs file object disambiguation: user says \"复制文件内容\" / \"copy the content\" \u2192 write_text; user "
    "says \"复制文件\" / \"copy this file\" (to attach it somewhere) \u2192 write_file.";

constexpr const char* kClipboardChatSuffix =
    " In Chat, write_text, write_image, and write_file use an exact, one-shot runtime approval panel inside the "
    "current tool call; read_text, read_image, and detect remain read-only. Do not ask for confirmation in chat first.";

constexpr const char* kHttpRequestAgent =
    "Make an HTTP request to an external API. Supports GET/POST/PUT/DELETE with custom headers and body. JSON "
    "responses are automatically pretty-printed. HTTPS required (HTTP only for localhost). 30-second timeout.";

constexpr const char* kHttpRequestChat =
    "Make an HTTP request to an external API. Every request uses an exact, one-shot runtime approval panel inside "
    "the current tool call; do not ask for confirmation in chat first. Do not place passwords, API keys, cookies, "
    "authorization tokens, or other secrets in arguments; Chat history is persistent. HTTPS is required except for "
    "localhost.";

constexpr const char* kTextField =
    "Read or modify text in the focused input field of the active application. Uses Accessibility API with "
    "clipboard fallback.\n"
    "\n"
    "ACTIONS:\n"
    "- read_selection: Read highlighted text. Returns empty if nothing selected.\n"
    "- read_all: Read entire field content + selection info.\n"
    "- replace_selection: Replace highlighted portion (requires text param).\n"
    "- replace_all: Replace entire field content (requires text param).\n"
    "- insert_at_cursor: Insert at cursor position (requires text param).\n"
    "- get_info: Get field metadata (app name, editability).\n"
    "\n"
    "不是生成正文的默认交付路径。简单起草、回复、翻译、回答或单字段填写时，通常直接返回正文，让外层插入当前光标；只有需要读取、"
    "替换、插入或检查当前已有输入框内容时，才使用 text_field。\n"
    "\n"
    "用户说“改写/翻译/修改这段”时使用 read_selection。需要理解用户正在输入的完整内容时使用 read_all。";


}  // namespace tool_declarations

ToolDefinition current_datetime_tool_definition() {
  return {"current_datetime", tool_declarations::kCurrentDatetime, schema_object({}, {})};
}

ToolDefinition conversation_message_time_tool_definition() {
  return {"conversation_message_time", tool_declarations::kConversationMessageTime,
          schema_object({{"target", schema_string_enum(tool_declarations::kMessageTarget,
                                                       {"current_user_message", "previous_user_message",
                                                        "previous_assistant_message"})}},
                        {"target"})};
}

ToolDefinition clipboard_tool_definition(ToolForm form) {
  std::string description = tool_declarations::kClipboard;
  if (form == ToolForm::chat) description += tool_declarations::kClipboardChatSuffix;
  return {"clipboard", std::move(description),
          schema_object(
              {{"action", schema_string_enum("Action to perform on the system clipboard",
                                             {"read_text", "write_text", "read_image", "write_image", "write_file", "detect"})},
               {"text", schema_string("Text content (required for write_text)")},
               {"image", schema_string("Base64-encoded image data (required for write_image, supports PNG/JPEG/WebP)")},
               {"path", schema_string("File path (required for write_file). Accepts absolute path, ~/..., relative path "
                                      "(resolved to $HOME), or memory/... / skills/... shortcut prefixes.")}},
              {"action"})};
}

ToolDefinition http_request_tool_definition(ToolForm form) {
  ParameterSchema method = schema_string_enum("HTTP method", {"GET", "POST", "PUT", "DELETE"});
  method.default_value = json::Value("GET");
  ParameterSchema headers{.type = "object",
                          .description = "Custom HTTP headers as key-value pairs (e.g. {\"Authorization\": \"Bearer ...\"})"};
  return {"http_request", form == ToolForm::chat ? tool_declarations::kHttpRequestChat : tool_declarations::kHttpRequestAgent,
          schema_object({{"url", schema_string("The URL to send the request to")},
                         {"method", std::move(method)},
                         {"headers", std::move(headers)},
                         {"body", schema_string("Request body (for POST/PUT). JSON string recommended.")}},
                        {"url"})};
}

ToolDefinition text_field_tool_definition() {
  return {"text_field", tool_declarations::kTextField,
          schema_object({{"action", schema_string_enum("Action to perform on the focused text field",
                                                       {"read_selection", "read_all", "replace_selection", "replace_all",
                                                        "insert_at_cursor", "get_info"})},
                         {"text", schema_string("Required for replace_selection, replace_all, insert_at_cursor. Ignored "
                                                "for read actions.")}},
                        {"action"})};
}

}  // namespace orvane::agent
