/*
 * Turns the agent's JSON arguments into one text field operation and its outcome into a titled
 * result with output and preview. `execute` reads the action, derives the field from the focus
 * held in the tool context, and looks among the writes first, then the information and read
 * actions. Writes go through `run_write`, which performs the edit and then appends a note on
 * whether the text could be seen in the field. Failures come back as error strings, and a write
 * that cannot be verified still counts as a success.
 */
#include "dictation/text_field/text_field_tool.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <optional>
#include <utility>

#include "agent/tool_context.h"
#include "agent_tools/tool_declarations.h"
#include "core/runtime/time.h"
#include "core/text.h"

namespace orvane::dictation {

namespace text_field_tool {

using namespace std::chrono_literals;
using agent::ToolExecution;
using agent::ToolResult;
using std::unexpected;

constexpr std::size_t kPreviewChars = 30;
constexpr auto kBeforeReadBack = 80ms;

enum class Write { replace_selection, replace_all, insert_at_cursor };

// The writes, with their result texts: output "{count}{suffix}" and preview "{label}{text}".
struct WriteAction {
  std::string_view name;
  Write write;
  std::string_view output;
  std::string_view preview_label;
};
// The output templates are picked at run time and so are not checked when compiling. Each must
// take the count first and the suffix second, or formatting fails after the field has already been
// changed.
constexpr std::array<WriteAction, 3> kWrites = {{
    {"replace_selection", Write::replace_selection, "Replaced selection with {} chars{}", "Replaced: "},
    {"replace_all", Write::replace_all, "Replaced all text with {} chars{}", "Replaced all: "},
    {"insert_at_cursor", Write::insert_at_cursor, "Inserted {} chars at cursor{}", "Inserted: "},
}};

const char* truth(bool value) { return value ? "true" : "false"; }

// The suffix that says whether the written text could be seen in the field.
boost::asio::awaitable<std::string> verify_written_text(const TextFieldAccess& access, std::string_view text) {
  // Such text collapses to an empty string, which `find` locates in any field, so it would be
  // reported as verified without evidence.
  if (collapse_whitespace(text).empty()) co_return " (write not verifiable: whitespace-only text)";
  // Gives the application time to show the pasted text before the field is read.
  co_await core::runtime::sleep(kBeforeReadBack);
  auto field_text = access.read_field_text_passive();
  // While `read_field_text_passive` returns its fixed error, text with visible characters ends
  // here, and the suffix carries the reason.
  if (!field_text) co_return fmt::format(" (write not verifiable: passive read-back unavailable: {})", field_text.error());
  // Both sides are normalised, because an editor may change quotes, dashes or spacing on
  // insertion. Written text with a curly apostrophe still matches a field that shows a straight
  // one.
  if (collapse_whitespace(*field_text).find(collapse_whitespace(text)) != std::string::npos) co_return " (verified in field)";
  co_return " (write not verifiable: the field does not show the written text)";
}

// `access` is taken by value so the coroutine keeps the object alive across its suspensions.
// `action` is a reference and must outlive the run, which the entries of the static `kWrites` do.
ToolExecution run_write(std::shared_ptr<TextFieldAccess> access, const WriteAction& action, std::string text,
                        FocusedField field) {
  Result<void> written;
  switch (action.write) {
    case Write::replace_selection:
      // The text is copied into the operation, not moved, because the verification, the count and
      // the preview need it afterwards.
      written = co_await access->replace_selection(text);
      break;
    case Write::replace_all:
      written = co_await access->replace_all(std::move(field), text);
      break;
    case Write::insert_at_cursor:
      written = co_await access->insert_at_cursor(text);
      break;
  }
  if (!written) co_return unexpected(std::move(written.error()));
  const std::string suffix = co_await verify_written_text(*access, text);
  co_return ToolResult{.title = "text_field: " + std::string(action.name),
                       .output = fmt::format(fmt::runtime(action.output), core::count_chars(text), suffix),
                       .preview = std::string(action.preview_label) + core::truncate_chars_with_ellipsis(text, kPreviewChars)};
}

ToolExecution execute(std::shared_ptr<TextFieldAccess> access, json::Value arguments,
                      std::shared_ptr<agent::ToolContext> context) {
  // Arguments that are not an object get the same answer as a missing action, and the member
  // lookup is not attempted on them.
  const json::Value* action_member = arguments.is_object() ? json::find_member(arguments, "action") : nullptr;
  if (action_member == nullptr || !action_member->is_string()) {
    co_return unexpected(std::string("Missing required parameter: action"));
  }
  const std::string action = action_member->get<std::string>();
  FocusedField field = focused_field_of(context->focus_info);

  for (const WriteAction& write : kWrites) {
    if (action != write.name) continue;
    // Only the writes need "text". An empty string is accepted, so a replacement can be asked to
    // put in nothing.
    const json::Value* text = json::find_member(arguments, "text");
    if (text == nullptr || !text->is_string()) {
      co_return unexpected(fmt::format("Missing required parameter 'text' for {}", write.name));
    }
    co_return co_await run_write(access, write, text->get<std::string>(), std::move(field));
  }
  if (action == "get_info") {
    const TextFieldInfo info = access->get_info(field);
    co_return ToolResult{.title = "text_field: get_info",
                         .output = fmt::format("App: {}\nEditable: {}\nMethod: {}", info.app_name, truth(info.editable),
                                               text_field_access_method_name(info.method)),
                         .preview = fmt::format("{} ({})", info.app_name, info.editable ? "editable" : "read-only")};
  }
  if (action == "read_selection") {
    auto selection = co_await access->read_selection(std::move(field));
    if (!selection) co_return unexpected(std::move(selection.error()));
    // No copied text and empty text both become "", which gives the "No text selected" output and
    // a count of 0.
    const std::string text = selection->text.value_or("");
    const std::size_t count = core::count_chars(text);
    const std::string name(text_field_access_method_name(selection->method));
    // Called even when nothing was selected, but not after a failed read, which has already
    // returned. The other read does the same before it hands over text from another application.
    agent::note_outside_content(*context);
    co_return ToolResult{
        .title = "text_field: read_selection",
        .output = text.empty() ? fmt::format("No text selected (app: {}, method: {})", selection->app_name, name)
                               : fmt::format("Selected text ({} chars, app: {}, method: {}):\n{}", count,
                                             selection->app_name, name, text),
        .preview = fmt::format("{} chars selected", count)};
  }
  if (action == "read_all") {
    auto content = co_await access->read_all(std::move(field));
    if (!content) co_return unexpected(std::move(content.error()));
    // When something was selected this is the selection itself, not the whole field. With "hello"
    // selected, the output reports 5 chars and the note adds a selection of 5 chars.
    const std::string full = content->full_text.value_or("");
    const std::string selection = content->selection.value_or("");
    const std::size_t count = core::count_chars(full);
    const std::string name(text_field_access_method_name(content->method));
    const std::string note = selection.empty() ? "" : fmt::format(" (selection: {} chars)", core::count_chars(selection));
    agent::note_outside_content(*context);
    co_return ToolResult{
        .title = "text_field: read_all",
        .output = full.empty() ? fmt::format("Text field is empty (app: {}, method: {})", content->app_name, name)
                               : fmt::format("Full text ({} chars, app: {}, editable: {}, method: {}{}):\n{}", count,
                                             content->app_name, truth(content->editable), name, note, full),
        .preview = fmt::format("{} chars total", count)};
  }
  co_return unexpected(fmt::format("Unknown action '{}'. Must be one of: read_selection, read_all, replace_selection, "
                                   "replace_all, insert_at_cursor, get_info.",
                                   action));
}

// Curly quotation marks and dashes as their ASCII forms.
char32_t plain_punctuation(char32_t c) {
  switch (c) {
    case U'\u2013':
    case U'\u2014':
      return U'-';
    case U'\u2018':
    case U'\u2019':
      return U'\'';
    case U'\u201C':
    case U'\u201D':
      return U'"';
    default:
      return c;
  }
}

}  // namespace text_field_tool

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  bool pending_blank = false;
  for (const char32_t c : core::decode_chars(text)) {
    if (core::is_white_space(c)) {
      // A blank is owed only once something has been written, which drops leading white space. It
      // is written just before the next visible character, which drops trailing white space: "  a
      // \n b " becomes "a b".
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    core::append_utf8(out, text_field_tool::plain_punctuation(c));
  }
  return out;
}

std::shared_ptr<const agent::AgentTool> make_text_field_tool(std::shared_ptr<TextFieldAccess> access) {
  return agent::make_declared_tool(agent::text_field_tool_definition(),
                                   [access](json::Value arguments, std::shared_ptr<agent::ToolContext> context) {
                                     return text_field_tool::execute(access, std::move(arguments), std::move(context));
                                   });
}

}  // namespace orvane::dictation
