/*
 * Folds the events of a streamed Responses answer into an accumulator, one at a time, and in the
 * end builds from it one JSON response object. Function calls and reasoning items are stored under
 * keys derived from the events, so the pieces of one call must lead to the same key to come
 * together: an added item announces the call, deltas extend its arguments, and the done item
 * settles them. Assembly uses up the accumulator and therefore comes after the last event. A
 * separate function turns a terminal event into a line of error text.
 */
#include "chat/streaming/responses_stream.h"

#include "core/text.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace responses_stream {

using orvane::json::Value;

// The result points into `value`, so it holds only while that value lives unchanged; null stands
// for a missing member as well as one that is not a string.
const std::string* string_member(const Value& value, std::string_view key) {
  const Value* found = orvane::json::find_member(value, key);
  return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// "output_<n>" for a non-negative integer "output_index".
std::optional<std::string> output_index_key(const Value& event) {
  const Value* index = orvane::json::find_member(event, "output_index");
  // Parsed non-negative integers are held as unsigned; the second test admits a signed value that
  // is not negative. An index of 2 gives "output_2", while -1 and 1.5 give none.
  if (!index || !(index->is_number_unsigned() || (index->is_number_integer() && index->get<std::int64_t>() >= 0))) {
    return std::nullopt;
  }
  return "output_" + std::to_string(index->get<std::uint64_t>());
}

std::optional<std::string> event_key(const Value& event) {
  if (const std::string* item_id = string_member(event, "item_id")) return *item_id;
  return output_index_key(event);
}

// An event without "response" leaves the stored id alone, but a response without a string "id"
// clears it.
void take_response_id(ChatStreamAccumulator& accumulator, const Value& event) {
  const Value* response = orvane::json::find_member(event, "response");
  if (!response) return;
  const std::string* id = string_member(*response, "id");
  accumulator.response_id = id ? std::optional<std::string>(*id) : std::nullopt;
}

// Creates the entry on first sight and then overwrites only the fields the item carries, so a done
// item without a name keeps the name from the added one. Null means that no key could be derived.
StreamedFunctionCall* announced_call(ChatStreamAccumulator& accumulator, const Value& event, const Value& item) {
  auto key = function_call_item_key(event, &item);
  if (!key) return nullptr;
  StreamedFunctionCall& call = accumulator.function_calls[*key];
  if (const std::string* id = string_member(item, "id")) call.id = *id;
  if (const std::string* call_id = string_member(item, "call_id")) call.call_id = *call_id;
  if (const std::string* name = string_member(item, "name")) call.name = *name;
  return &call;
}

bool is_item_of(const Value* item, std::string_view type) {
  if (!item) return false;
  const std::string* found = string_member(*item, "type");
  return found && *found == type;
}

}  // namespace responses_stream

// The item's own ids win over the event's fields. A call announced with item id "fc_1" is thus
// found again by a delta whose "item_id" is "fc_1".
std::optional<std::string> function_call_item_key(const orvane::json::Value& event, const orvane::json::Value* item) {
  using namespace responses_stream;
  if (item) {
    if (const std::string* id = string_member(*item, "id")) return *id;
    if (const std::string* call_id = string_member(*item, "call_id")) return *call_id;
  }
  return event_key(event);
}

std::optional<std::string> reasoning_item_key(const orvane::json::Value& event, const orvane::json::Value& item) {
  using namespace responses_stream;
  if (const std::string* id = string_member(item, "id")) return *id;
  return event_key(event);
}

StreamedFunctionCall* function_call_for_delta(ChatStreamAccumulator& accumulator, const orvane::json::Value& event) {
  // A delta that comes before its call was announced creates the entry here; the names and ids can
  // be filled in later under the same key.
  if (auto key = responses_stream::event_key(event)) return &accumulator.function_calls[*key];
  // A delta without a key can only be placed when there is exactly one call. With none or several
  // it gets null, and the caller drops the piece.
  if (accumulator.function_calls.size() == 1) return &accumulator.function_calls.begin()->second;
  return nullptr;
}

// Every event yields the snapshot of the current state, including one with an unknown type or none
// at all, which changes nothing.
std::optional<StreamSnapshot> parse_responses_stream_event(ChatStreamAccumulator& accumulator,
                                                           const orvane::json::Value& event) {
  using namespace responses_stream;
  const std::string* type = string_member(event, "type");
  if (!type) return snapshot_of(accumulator);
  const std::string* delta = string_member(event, "delta");
  const Value* item = orvane::json::find_member(event, "item");
  if (*type == "response.created") {
    take_response_id(accumulator, event);
  } else if (*type == "response.completed") {
    take_response_id(accumulator, event);
    if (const Value* response = orvane::json::find_member(event, "response")) {
      const Value* usage = orvane::json::find_member(*response, "usage");
      // A null usage does not overwrite one that is already stored.
      if (usage && !usage->is_null()) accumulator.usage = *usage;
    }
  } else if (*type == "response.output_text.delta" || *type == "response.refusal.delta") {
    if (delta) accumulator.append_text(*delta);
  } else if (*type == "response.output_text.done") {
    // The done event carries the whole text, so it replaces the collected deltas; appending would
    // double it.
    if (const std::string* text = string_member(event, "text")) accumulator.replace_text(*text);
  } else if (*type == "response.reasoning_text.delta" || *type == "response.reasoning_summary_text.delta") {
    if (delta) accumulator.reasoning += *delta;
  } else if (*type == "response.function_call_arguments.delta") {
    if (delta) {
      if (StreamedFunctionCall* call = function_call_for_delta(accumulator, event)) call->arguments += *delta;
    }
  } else if (*type == "response.output_item.added") {
    if (is_item_of(item, "function_call")) announced_call(accumulator, event, *item);
  } else if (*type == "response.output_item.done") {
    if (is_item_of(item, "reasoning")) {
      // A later done item under the same key replaces the earlier one, so no item appears twice in
      // the output.
      if (auto key = reasoning_item_key(event, *item)) accumulator.reasoning_items.insert_or_assign(*key, *item);
    } else if (is_item_of(item, "function_call")) {
      if (StreamedFunctionCall* call = announced_call(accumulator, event, *item)) {
        // Replaces the collected pieces: after the deltas `{"a":` and `1}`, a done item with
        // `{"a":1}` leaves exactly that text.
        if (const std::string* arguments = string_member(*item, "arguments")) call->arguments = *arguments;
      }
    }
  }
  return snapshot_of(accumulator);
}

Result<orvane::json::Value> assemble_responses_stream(ChatStreamAccumulator accumulator) {
  using orvane::json::Value;
  Value output = Value::array();
  // Complete reasoning items take precedence and are passed on whole. The collected reasoning text
  // becomes a summary item only when there are none, so the same reasoning is not given twice.
  if (!accumulator.reasoning_items.empty()) {
    for (auto& [key, item] : accumulator.reasoning_items) output.push_back(std::move(item));
  } else if (!accumulator.reasoning.empty()) {
    output.push_back({{"type", "reasoning"},
                      {"summary", Value::array({{{"type", "summary_text"}, {"text", accumulator.reasoning}}})}});
  }
  // The text is copied into the message because "output_text" below takes the string by move. An
  // empty text adds no message item.
  if (!accumulator.text.empty()) {
    output.push_back({{"type", "message"},
                      {"role", "assistant"},
                      {"status", "completed"},
                      {"content", Value::array({{{"type", "output_text"}, {"text", accumulator.text}, {"annotations", Value::array()}}})}});
  }
  for (auto& [key, call] : accumulator.function_calls) {
    // The arguments stay a string in the output and are parsed only as a check. One call with
    // broken JSON, such as a cut-off `{"a":`, fails the whole answer.
    if (auto checked = orvane::json::parse(call.arguments); !checked) {
      return fail("Responses streaming function arguments JSON parse failed: " + checked.error());
    }
    // With no call_id and an id of "fc_1", both output fields become "fc_1"; with neither, both
    // become "call_stream_fallback".
    const std::optional<std::string>& given = call.call_id ? call.call_id : call.id;
    const std::string call_id = given && !core::is_blank(*given) ? *given : std::string("call_stream_fallback");
    output.push_back({{"type", "function_call"},
                      {"id", call.id.value_or(call_id)},
                      {"call_id", call_id},
                      {"name", call.name && !core::is_blank(*call.name) ? *call.name : std::string("unknown_tool")},
                      {"arguments", std::move(call.arguments)},
                      {"status", "completed"}});
  }
  return Value{{"id", accumulator.response_id.value_or("resp_stream")},
               {"object", "response"},
               {"status", "completed"},
               {"output", std::move(output)},
               {"output_text", std::move(accumulator.text)},
               {"usage", accumulator.usage ? std::move(*accumulator.usage) : Value(nullptr)}};
}

std::string responses_stream_terminal_status(const orvane::json::Value& event) {
  using namespace responses_stream;
  const std::string* given_type = string_member(event, "type");
  std::string message = "Responses event=" + (given_type ? *given_type : std::string("response.failed"));
  // The paths are tried in this order and the first that exists ends the search. A
  // "response.incomplete" event whose reason is "max_output_tokens" gives "Responses
  // event=response.incomplete detail=max_output_tokens" behind the prefix.
  for (const char* pointer : {"/response/incomplete_details/reason", "/response/error/code", "/response/error/type",
                              "/error/code", "/error/type"}) {
    const Value::json_pointer path(pointer);
    // Needed before at(), which throws for a path that does not exist.
    if (!event.contains(path)) continue;
    if (const Value& found = event.at(path); found.is_string()) {
      const std::string detail = truncate_error_detail(found.get_ref<const std::string&>());
      if (!core::is_blank(detail)) message += " detail=" + detail;
    }
    break;
  }
  return "llm_terminal_status: " + message;
}

}  // namespace orvane::chat
