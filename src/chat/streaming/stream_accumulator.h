#pragma once
// One streamed answer as its pieces arrive, in either of the two streamed
// wire formats (Chat Completions chunks, typed Responses events), assembled
// at the end into the body a non-streamed answer of that format has, so that
// every reader of answers serves both. Pure; one stream read owns it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/value.h"

namespace orvane::chat {

struct StreamedToolCall {
  std::string arguments;  // every fragment, in order
  std::optional<std::string> id;
  std::optional<std::string> name;
};

struct StreamedFunctionCall {
  std::string arguments;
  std::optional<std::string> id;
  std::optional<std::string> call_id;
  std::optional<std::string> name;
};

struct ChatStreamAccumulator {
  std::string text;
  std::string reasoning;
  std::optional<std::string> response_id;
  std::optional<std::string> finish_reason;  // Chat Completions: of the first choice
  std::optional<orvane::json::Value> usage;
  std::map<std::uint64_t, StreamedToolCall> tool_calls;              // Chat Completions, by index
  std::map<std::string, StreamedFunctionCall> function_calls;        // Responses, by item key
  std::map<std::string, orvane::json::Value> reasoning_items;        // Responses, by item key
  // Counts the changes of `text` (appends and replacements), so a reader can
  // tell a changed answer from an unchanged one without comparing texts.
  std::uint64_t text_revision = 0;

  void append_text(std::string_view piece) {
    if (piece.empty()) return;
    text += piece;
    ++text_revision;
  }
  void replace_text(std::string_view whole) {
    if (whole == text) return;
    text.assign(whole);
    ++text_revision;
  }

  bool has_tool_calls() const { return !tool_calls.empty() || !function_calls.empty(); }
};

// The progress of an answer after a chunk or an event, as views into the
// accumulator: valid until it changes next. An observer copies only what it emits.
struct StreamSnapshot {
  std::string_view text;
  std::string_view reasoning;
  bool has_tool_calls = false;
  bool operator==(const StreamSnapshot&) const = default;
};

// Nothing while the answer holds no text, reasoning or call.
std::optional<StreamSnapshot> snapshot_of(const ChatStreamAccumulator& accumulator);

// Applies one Chat Completions chunk; members of the wrong type are skipped.
std::optional<StreamSnapshot> parse_chat_completions_chunk(ChatStreamAccumulator& accumulator,
                                                           const orvane::json::Value& chunk);

// Text, lists joined, and an object's "text", "content", "reasoning" and "summary" in that order.
std::string reasoning_text_of(const orvane::json::Value& value);

// The body of a non-streamed Chat Completions answer; fails on tool-call
// arguments that are not JSON (an empty text too).
Result<orvane::json::Value> assemble_chat_completions_stream(ChatStreamAccumulator accumulator);

// Control characters but tab and line feed as spaces, then the first 500 characters.
std::string truncate_error_detail(std::string_view text);

}  // namespace orvane::chat
