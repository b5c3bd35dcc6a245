// Streamed answers without a network: SSE framing by its exact rules, the
// two wire formats assembled into the bodies of non-streamed answers, the
// terminal-status check, and every recorded stream read split at every byte
// offset giving what the unsplit stream gives.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/streaming/responses_stream.h"
#include "chat/streaming/sse_framing.h"
#include "chat/streaming/stream_reader.h"
#include "chat/streaming/terminal_status.h"
#include "core/text.h"

namespace orvane::chat {
namespace {

using orvane::json::Value;

// Owns its strings, so a snapshot can still be compared after the reader has moved on to later
// events. The defaulted equality serves both the comparisons of whole vectors and the std::find in
// the newest-change test.
struct OwnedSnapshot {
  std::string text;
  std::string reasoning;
  bool has_tool_calls = false;
  bool operator==(const OwnedSnapshot&) const = default;
};

// The answer starts as a failure, and read_chunks replaces it on each of its ways out: a failed
// chunk, a step with an outcome, or the end of the body.
struct ReadOutcome {
  std::vector<OwnedSnapshot> snapshots;
  Result<agent::ModelAnswer> answer = fail("not read");
};

using StepFunction = ChatStreamReader::Step (ChatStreamReader::*)();

// Feeds the chunks in order and drains the reader after each one, as a network read loop would.
// The first failure or outcome ends the read, so chunks after it are never fed. The step function
// is a parameter so that next and next_latest run through the same loop.
ReadOutcome read_chunks(bool chat_completions, const std::vector<std::string_view>& chunks,
                        std::string provider = "", StepFunction step_of = &ChatStreamReader::next) {
  // An empty provider stands for the default of the wire format: deepseek for Chat Completions,
  // openai for Responses.
  ChatStreamReader reader(chat_completions, provider.empty() ? (chat_completions ? "deepseek" : "openai") : provider);
  ReadOutcome out;
  for (const auto chunk : chunks) {
    // A value returned by add_chunk is a failure; an empty one means the chunk was taken and the
    // steps can be read.
    if (auto failed = reader.add_chunk(chunk)) {
      out.answer = std::move(*failed);
      return out;
    }
    // A step with neither a snapshot nor an outcome means that the buffered bytes give nothing
    // more, so the next chunk is due.
    for (auto step = (reader.*step_of)(); step.snapshot || step.outcome; step = (reader.*step_of)()) {
      if (step.outcome) {
        out.answer = std::move(*step.outcome);
        return out;
      }
      out.snapshots.push_back({std::string(step.snapshot->text), std::string(step.snapshot->reasoning),
                               step.snapshot->has_tool_calls});
    }
  }
  // Reached when no chunk failed and no step gave an outcome. A stream that has its finish reason
  // but no [DONE], such as the recorded one with two tool calls, gets its answer here; one without
  // a finish reason gets its error here.
  out.answer = reader.end_of_body();
  return out;
}

// Hands over the stream as one chunk. The default step function still goes event by event, so two
// text events framed together give two snapshots.
ReadOutcome read_stream(bool chat_completions, std::string_view stream, std::string provider = "") {
  return read_chunks(chat_completions, {stream}, std::move(provider));
}

// Gives a marker for a successful read instead of asking an answer for its error, so a case that
// wrongly succeeds fails its comparison with readable text.
std::string error_of(const ReadOutcome& outcome) { return outcome.answer ? "(answer)" : outcome.answer.error(); }

TEST(SseFraming, EventsAreCutOnlyWhenComplete) {
  SseBuffer buffer;
  // The chunk ends in the middle of the second event. The first event comes out at once, while
  // "data: tw" stays buffered until "o" and the blank line complete it in the next call.
  auto first = buffer.split_sse_events("data: one\n\ndata: tw");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (std::vector<SseEvent>{{"one", std::nullopt}}));
  EXPECT_EQ(buffer.split_sse_events("o\n\n").value(), (std::vector<SseEvent>{{"two", std::nullopt}}));

  struct Case {
    const char* name;
    const char* stream;
    std::vector<SseEvent> events;
  };
  // The less obvious rows: in "x\r\n\n" the two line feeds are the separator, so the carriage
  // return before them stays in the data. An empty data line adds nothing, otherwise the result
  // would be "\nb". Trimming at the front takes all leading white space, the wide U+3000 included,
  // and not just one space. A block with no data makes no event at all.
  const Case cases[] = {
      {"crlf separator", "data: x\r\n\r\n", {{"x", std::nullopt}}},
      {"lf separator", "data: x\n\n", {{"x", std::nullopt}}},
      {"cr before lf lf stays", "data: x\r\n\n", {{"x\r", std::nullopt}}},
      {"two data lines", "data: a\ndata: b\n\n", {{"a\nb", std::nullopt}}},
      {"empty data line", "data:\ndata: b\n\n", {{"b", std::nullopt}}},
      {"comment only", ": keep-alive\n\n", {}},
      {"event name kept", "event: message\ndata: {}\n\n", {{"{}", "message"}}},
      {"leading space trimmed, trailing kept", "data: \u3000 x  \n\n", {{"x  ", std::nullopt}}},
      {"lone cr ends nothing", "data: a\rdata: b\n\n", {{"a\rdata: b", std::nullopt}}},
      {"id and retry ignored", "id: 1\nretry: 5\ndata: d\n\n", {{"d", std::nullopt}}},
  };
  for (const auto& c : cases) {
    // Each case needs its own buffer, since bytes left over from one case would run into the next.
    SseBuffer fresh;
    EXPECT_EQ(fresh.split_sse_events(c.stream).value(), c.events) << c.name;
  }

  SseBuffer bad;
  // One event with invalid bytes fails the whole call: the complete "ok" event before it is not
  // handed out either.
  auto failed = bad.split_sse_events("data: ok\n\ndata: \xff\xfe\n\n");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Chat streaming SSE UTF-8 parse failed: ")) << failed.error();
  // A character split across chunks waits in the buffer.
  SseBuffer split;
  // These are two of the three bytes of one character. The call succeeds with no events, so UTF-8
  // must be judged on a complete event and not on a chunk; otherwise a chunk border inside a
  // character would end the read.
  EXPECT_TRUE(split.split_sse_events("data: \xe4\xbd").value().empty());
  EXPECT_EQ(split.split_sse_events("\xa0\n\n").value(), (std::vector<SseEvent>{{"\xe4\xbd\xa0", std::nullopt}}));
}

// Recorded streams of the tests, each with the body its assembly gives.
struct Recorded {
  const char* name;
  // True for the chunks of Chat Completions, false for the typed events of Responses.
  bool chat_completions;
  const char* stream;
  // Parsed before it is compared, so the line breaks and indentation of the raw strings do not
  // matter. Where a stream leaves something out, the body holds the fallback: the id
  // "chatcmpl_stream", the call id "call_stream_fallback", the name "unknown_tool" (for a blank
  // name too) and a null usage.
  const char* body;
};

// Rules the rows pin: a later null usage does not erase an earlier one. An empty reasoning_content
// gives way to reasoning, but a filled one wins, so "think", "a", "b" and "c" make "thinkabc"
// without the "x". A tool call without an index takes place 0 and so precedes the one with index
// 1. A finished reasoning item stands in place of the streamed summary "plan", and a refusal is
// appended to the text. Function calls are not sorted by output_index: the one at 10 comes before
// the one at 2.
const Recorded kRecorded[] = {
    {"text and usage", true,
     "data: {\"id\":\"c1\",\"choices\":[{\"delta\":{\"content\":\"你\"}}]}\n\n"
     "data: {\"choices\":[{\"delta\":{\"content\":\"好\"},\"finish_reason\":\"stop\"}]}\n\n"
     "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":3,\"completion_tokens\":2}}\n\n"
     "data: {\"choices\":[],\"usage\":null}\n\n"
     "data:  [DONE] \n\n",
     R"({"id":"c1","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":"你好"},
        "finish_reason":"stop"}],"usage":{"prompt_tokens":3,"completion_tokens":2}})"},
    {"reasoning then text", true,
     "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"\",\"reasoning\":\"think\"}}]}\r\n\r\n"
     "data: {\"choices\":[{\"delta\":{\"reasoning_details\":[{\"text\":\"a\",\"summary\":\"b\"}]}}]}\r\n\r\n"
     "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"c\",\"reasoning\":\"x\",\"content\":\"ok\"},\"finish_reason\":\"stop\"}]}\r\n\r\n"
     "data: [DONE]\r\n\r\n",
     R"({"id":"chatcmpl_stream","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant",
        "content":"ok","reasoning_content":"thinkabc"},"finish_reason":"stop"}],"usage":null})"},
    {"two tool calls out of order", true,
     "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":1,\"id\":\"b\",\"function\":{\"name\":\"read_file\",\"arguments\":\"{\\\"pa\"}}]}}]}\n\n"
     "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"function\":{\"name\":\" \",\"arguments\":\"{}\"}}]}}]}\n\n"
     "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"index\":1,\"function\":{\"arguments\":\"th\\\":1}\"}}]}}]}\n\n"
     "data: {\"choices\":[{\"delta\":{},\"finish_reason\":null},{\"finish_reason\":\"tool_calls\"}]}\n\n",
     R"({"id":"chatcmpl_stream","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant",
        "content":null,"tool_calls":[{"id":"call_stream_fallback","type":"function","function":{"name":"unknown_tool","arguments":"{}"}},
        {"id":"b","type":"function","function":{"name":"read_file","arguments":"{\"path\":1}"}}]},"finish_reason":"tool_calls"}],"usage":null})"},
    {"responses reasoning item and refusal", false,
     "event: response.created\ndata: {\"type\":\"response.created\",\"response\":{\"id\":\"r1\"}}\n\n"
     "data: {\"type\":\"response.reasoning_summary_text.delta\",\"delta\":\"plan\"}\n\n"
     "data: {\"type\":\"response.output_item.done\",\"output_index\":0,\"item\":{\"type\":\"reasoning\",\"id\":\"rs_1\",\"encrypted_content\":\"e\",\"summary\":[]}}\n\n"
     "data: {\"type\":\"response.output_text.delta\",\"delta\":\"No\"}\n\n"
     "data: {\"type\":\"response.refusal.delta\",\"delta\":\", sorry\"}\n\n"
     "data: {\"type\":\"response.completed\",\"response\":{\"id\":\"r1\",\"usage\":{\"input_tokens\":9}}}\n\n",
     R"({"id":"r1","object":"response","status":"completed","output":[{"type":"reasoning","id":"rs_1","encrypted_content":"e","summary":[]},
        {"type":"message","role":"assistant","status":"completed","content":[{"type":"output_text","text":"No, sorry","annotations":[]}]}],
        "output_text":"No, sorry","usage":{"input_tokens":9}})"},
    {"responses arguments by item id and by output index", false,
     "data: {\"type\":\"response.output_item.added\",\"output_index\":10,\"item\":{\"type\":\"function_call\",\"id\":\"fc_a\",\"call_id\":\"call_a\",\"name\":\"shell\"}}\n\n"
     "data: {\"type\":\"response.function_call_arguments.delta\",\"item_id\":\"fc_a\",\"delta\":\"{\\\"command\\\":\"}\n\n"
     "data: {\"type\":\"response.function_call_arguments.delta\",\"item_id\":\"fc_a\",\"delta\":\"\\\"ls\\\"}\"}\n\n"
     "data: {\"type\":\"response.function_call_arguments.delta\",\"output_index\":2,\"delta\":\"{}\"}\n\n"
     "data: {\"type\":\"response.reasoning_text.delta\",\"delta\":\"r\"}\n\n"
     "data: {\"type\":\"response.completed\",\"response\":{\"id\":\"r2\"}}\n\n"
     "data: [DONE]\n\n",
     R"({"id":"r2","object":"response","status":"completed","output":[{"type":"reasoning","summary":[{"type":"summary_text","text":"r"}]},
        {"type":"function_call","id":"fc_a","call_id":"call_a","name":"shell","arguments":"{\"command\":\"ls\"}","status":"completed"},
        {"type":"function_call","id":"call_stream_fallback","call_id":"call_stream_fallback","name":"unknown_tool","arguments":"{}","status":"completed"}],
        "output_text":"","usage":null})"},
};

TEST(ChatStreamReading, EveryRecordedStreamSplitAtEveryByteReadsAsTheWholeStream) {
  for (const auto& recorded : kRecorded) {
    const ReadOutcome whole = read_stream(recorded.chat_completions, recorded.stream);
    // Must be an ASSERT, because the lines below dereference the answer.
    ASSERT_TRUE(whole.answer) << recorded.name << ": " << whole.answer.error();
    EXPECT_EQ(whole.answer->body, Value::parse(recorded.body)) << recorded.name << ": " << whole.answer->body.dump();
    // Without at least one snapshot the comparison of snapshots at each split would hold for
    // nothing.
    EXPECT_FALSE(whole.snapshots.empty()) << recorded.name;
    const std::string_view stream = recorded.stream;
    // Runs from 1 to size - 1, so both halves have bytes. The cuts fall inside JSON escapes,
    // between the bytes of a character and between the carriage return and line feed of a
    // separator.
    for (std::size_t at = 1; at < stream.size(); ++at) {
      const ReadOutcome split = read_chunks(recorded.chat_completions, {stream.substr(0, at), stream.substr(at)});
      ASSERT_TRUE(split.answer) << recorded.name << " split at " << at;
      ASSERT_EQ(split.answer->body, whole.answer->body) << recorded.name << " split at " << at;
      // The snapshots must match too, not just the body: next shows the changes one event at a
      // time, so where a chunk ends must not be visible to an observer.
      ASSERT_EQ(split.snapshots, whole.snapshots) << recorded.name << " split at " << at;
    }
  }
  // The snapshots of the first stream: the first half, then the whole word, then no more (usage changes nothing shown).
  EXPECT_EQ(read_stream(true, kRecorded[0].stream).snapshots,
            (std::vector<OwnedSnapshot>{{"你", "", false}, {"你好", "", false}}));
}

// A read showing only the newest change of the events framed together: the
// same answer, the last change always shown, and nothing shown that the
// event-by-event read did not show, in its order.
TEST(ChatStreamReading, EventsFramedTogetherShowTheirNewestChangeBeforeTheEnd) {
  const auto latest = &ChatStreamReader::next_latest;
  for (const auto& recorded : kRecorded) {
    // The event-by-event read is the reference for the order and the content of what may be shown.
    const ReadOutcome each = read_stream(recorded.chat_completions, recorded.stream);
    const ReadOutcome whole = read_chunks(recorded.chat_completions, {recorded.stream}, "", latest);
    ASSERT_TRUE(whole.answer) << recorded.name << ": " << error_of(whole);
    EXPECT_EQ(whole.answer->body, each.answer->body) << recorded.name;
    // With all events in one chunk there is exactly one snapshot, the last of the reference. For
    // the first recorded stream that is "你好", with "你" never shown.
    EXPECT_EQ(whole.snapshots, std::vector<OwnedSnapshot>{each.snapshots.back()}) << recorded.name;
    const std::string_view stream = recorded.stream;
    for (std::size_t at = 1; at < stream.size(); ++at) {
      // Two chunks are drained one after the other, so an earlier state may be shown at the end of
      // the first. That is why the checks below ask for the right last snapshot and the right
      // order, and not for a fixed number.
      const ReadOutcome split =
          read_chunks(recorded.chat_completions, {stream.substr(0, at), stream.substr(at)}, "", latest);
      ASSERT_TRUE(split.answer) << recorded.name << " split at " << at;
      ASSERT_FALSE(split.snapshots.empty()) << recorded.name << " split at " << at;
      ASSERT_EQ(split.snapshots.back(), each.snapshots.back()) << recorded.name << " split at " << at;
      auto from = each.snapshots.begin();
      for (const OwnedSnapshot& shown : split.snapshots) {
        // The search goes on from the previous match, so a snapshot that the reference has only
        // before that point is not found and the check fails. The iterator stays on the match
        // instead of moving past it, so the same snapshot shown twice is accepted.
        from = std::find(from, each.snapshots.end(), shown);
        ASSERT_NE(from, each.snapshots.end()) << recorded.name << " split at " << at;
      }
    }
  }
  // A failure framed with the text before it: the text is shown, then the read ends with the failure.
  const ReadOutcome failed =
      read_chunks(false,
                  {"data: {\"type\":\"response.output_text.delta\",\"delta\":\"a\"}\n\n"
                   "data: {\"type\":\"response.output_text.delta\",\"delta\":\"b\"}\n\n"
                   "data: {\"type\":\"response.failed\",\"response\":{\"error\":{\"code\":\"server_error\"}}}\n\n"},
                  "", latest);
  // Both deltas appear as the one snapshot "ab". The failure framed behind them must not swallow
  // it, or the observer would miss text that had arrived.
  EXPECT_EQ(failed.snapshots, (std::vector<OwnedSnapshot>{{"ab", "", false}}));
  EXPECT_EQ(error_of(failed), "llm_terminal_status: Responses event=response.failed detail=server_error");
}

TEST(ChatStreamReading, EndsAndFailuresOfAStream) {
  struct Case {
    const char* name;
    bool chat_completions;
    const char* stream;
    // Compared as a prefix, because the messages for JSON failures go on with details that are not
    // fixed here.
    const char* error;
  };
  // What decides the less plain rows: an error object is not an end, so the body ending after it
  // reads as an early end. A call without arguments fails even with a normal finish reason, since
  // empty text is not JSON. The finish reason is reported in the spelling received. For Responses,
  // [DONE] does not stand in for response.completed. With no error code or reason, the message
  // stops after the event name.
  const Case cases[] = {
      {"no finish reason", true, "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\n",
       "Chat streaming ended before a completion event"},
      {"error object then end", true, "data: {\"error\":{\"message\":\"x\"}}\n\n",
       "Chat streaming ended before a completion event"},
      {"empty arguments", true,
       "data: {\"choices\":[{\"delta\":{\"tool_calls\":[{\"id\":\"a\",\"function\":{\"name\":\"n\"}}]},\"finish_reason\":\"tool_calls\"}]}\n\n",
       "Chat streaming tool arguments JSON parse failed: "},
      {"length kept as written", true, "data: {\"choices\":[{\"delta\":{\"content\":\"a\"},\"finish_reason\":\"Length\"}]}\n\n",
       "llm_terminal_status: Chat Completions finish_reason=Length"},
      {"not json", true, "data: {oops\n\n", "Chat streaming JSON parse failed: "},
      {"done before completed", false, "data: {\"type\":\"response.output_text.delta\",\"delta\":\"a\"}\n\ndata: [DONE]\n\n",
       "llm_terminal_status: Responses stream ended with [DONE] before response.completed"},
      {"failed with a code", false,
       "data: {\"type\":\"response.failed\",\"response\":{\"error\":{\"code\":\"server_error\"}}}\n\n",
       "llm_terminal_status: Responses event=response.failed detail=server_error"},
      {"incomplete without detail", false, "data: {\"type\":\"response.incomplete\",\"response\":{}}\n\n",
       "llm_terminal_status: Responses event=response.incomplete"},
      {"bad function arguments", false,
       "data: {\"type\":\"response.function_call_arguments.delta\",\"item_id\":\"x\",\"delta\":\"{\"}\n\n"
       "data: {\"type\":\"response.completed\",\"response\":{}}\n\n",
       "Responses streaming function arguments JSON parse failed: "},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(read_stream(c.chat_completions, c.stream));
    EXPECT_TRUE(error.starts_with(c.error)) << c.name << ": " << error;
  }
  // An error object and then [DONE]: an empty answer that passes.
  auto empty = read_stream(true, "data: {\"error\":{\"message\":\"x\"}}\n\ndata: [DONE]\n\n");
  ASSERT_TRUE(empty.answer);
  // The same error object without [DONE] fails in the cases above, so here [DONE] alone completes
  // the answer. The content stays null and the finish reason is filled in as "stop", although the
  // stream named none.
  EXPECT_TRUE(empty.answer->body["choices"][0]["message"]["content"].is_null());
  EXPECT_EQ(empty.answer->body["choices"][0]["finish_reason"], "stop");
  // response.completed without [DONE], and a text replaced by its done event.
  auto replaced = read_stream(false,
                              "data: {\"type\":\"response.output_text.delta\",\"delta\":\"draft\"}\n\n"
                              "data: {\"type\":\"response.output_text.done\",\"text\":\"final\"}\n\n"
                              "data: {\"type\":\"response.completed\",\"response\":{\"id\":\"r\"}}\n\n");
  ASSERT_TRUE(replaced.answer) << replaced.answer.error();
  EXPECT_EQ(replaced.answer->body["output_text"], "final");
  // The done event replaces the collected text instead of adding to it, otherwise this would read
  // "draftfinal". The replacement is a change of its own and so gives a second snapshot.
  EXPECT_EQ(replaced.snapshots, (std::vector<OwnedSnapshot>{{"draft", "", false}, {"final", "", false}}));
}

// What the stream's wait counts as a piece of the answer: keep-alive
// comments make no event, an event that changes nothing (a router's empty
// chunk, a role alone, the same id again) is no piece, and every change of
// the answer is one, a long call's further arguments too, and so is the end.
TEST(ChatStreamReading, OnlyEventsThatCarryTheAnswerCountAsItsPieces) {
  ChatStreamReader reader(true, "deepseek");
  // Feeds one chunk, drains the reader and returns its counter. The counter runs over the whole
  // life of the reader, so the numbers expected below are totals and not the pieces of one chunk.
  auto pieces_after = [&reader](std::string_view chunk) {
    EXPECT_FALSE(reader.add_chunk(chunk));
    for (auto step = reader.next_latest(); step.snapshot || step.outcome; step = reader.next_latest()) {
      // An outcome ends the read, so the reader is not stepped again after it.
      if (step.outcome) break;
    }
    return reader.answer_events();
  };
  EXPECT_EQ(pieces_after(": ping\n\n"), 0u);
  EXPECT_EQ(pieces_after(":\n\n: OPENROUTER PROCESSING\n\n"), 0u);
  EXPECT_EQ(pieces_after("data: {\"choices\":[]}\n\n"), 0u);
  // A role with empty content leaves the answer as it was and does not count.
  EXPECT_EQ(pieces_after("data: {\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n"), 0u);
  EXPECT_EQ(pieces_after("data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{}}]}\n\n"), 1u);  // the answer's id
  EXPECT_EQ(pieces_after("data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{}}]}\n\n"), 1u);  // the same again
  // The call's id, its name and the start of its arguments arrive in one event and count as one
  // piece: the total goes from 1 to 2.
  EXPECT_EQ(pieces_after("data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"tool_calls\":[{\"index\":0,"
                         "\"id\":\"call_1\",\"function\":{\"name\":\"write_file\",\"arguments\":\"{\\\"a\"}}]}}]}\n\n"),
            2u);
  // Further arguments of the same call change no snapshot, and are pieces all the same.
  EXPECT_EQ(pieces_after("data: {\"choices\":[{\"index\":0,\"delta\":{\"tool_calls\":[{\"index\":0,"
                         "\"function\":{\"arguments\":\"\\\":1}\"}}]}}]}\n\n"),
            3u);
  EXPECT_EQ(pieces_after(": ping\n\n"), 3u);
  // A finish reason changes the answer even with an empty delta, so it counts, and the [DONE]
  // after it counts separately as the end.
  EXPECT_EQ(pieces_after("data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"tool_calls\"}]}\n\n"), 4u);
  EXPECT_EQ(pieces_after("data: [DONE]\n\n"), 5u);

  ChatStreamReader responses(false, "openai");
  EXPECT_FALSE(responses.add_chunk("data: {\"type\":\"response.in_progress\"}\n\n: keep-alive\n\n"));
  // This call also takes the reader past the buffered event, so the count of 0 below is read after
  // the event was handled.
  EXPECT_FALSE(responses.next_latest().snapshot);
  EXPECT_EQ(responses.answer_events(), 0u);
  EXPECT_FALSE(responses.add_chunk("data: {\"type\":\"response.reasoning_summary_text.delta\",\"delta\":\"思\"}\n\n"));
  // The body is empty on purpose: the loop drains the reader until a step has no snapshot, and the
  // count is read after that.
  while (responses.next_latest().snapshot) {
  }
  EXPECT_EQ(responses.answer_events(), 1u);
}

// Drives the accumulator directly, without framing or a reader. The order of the events matters,
// since what a delta without a key does depends on how many calls are known by then.
TEST(ChatStreamReading, ResponsesItemKeysAndTheOnlyKnownCall) {
  ChatStreamAccumulator accumulator;
  // The item has no id, so its call_id "c" becomes the key under which the call is kept.
  const Value added = Value::parse(R"({"type":"response.output_item.added","item":{"type":"function_call","call_id":"c"}})");
  parse_responses_stream_event(accumulator, added);
  // This delta names neither an item nor an index. With one call known it can belong to no other,
  // so it goes to "c".
  parse_responses_stream_event(accumulator, Value::parse(R"({"type":"response.function_call_arguments.delta","delta":"{}"})"));
  EXPECT_EQ(accumulator.function_calls.at("c").arguments, "{}");
  // With neither id nor call_id, the key is made from the output index: 3 gives "output_3".
  parse_responses_stream_event(accumulator, Value::parse(R"({"type":"response.output_item.added","output_index":3,"item":{"type":"function_call"}})"));
  // Two calls are known now, so a delta without a key is ambiguous. It is dropped instead of being
  // added to the newest call, where it would spoil the arguments.
  parse_responses_stream_event(accumulator, Value::parse(R"({"type":"response.function_call_arguments.delta","delta":"lost"})"));
  EXPECT_EQ(accumulator.function_calls.at("output_3").arguments, "");
  EXPECT_EQ(function_call_item_key(Value::parse(R"({"item_id":"i"})"), nullptr), "i");
  // A negative output index gives no key, so no item is filed under a name such as "output_-1".
  EXPECT_EQ(reasoning_item_key(Value::parse(R"({"output_index":-1})"), Value::object()), std::nullopt);
  parse_responses_stream_event(accumulator, Value::parse(R"({"type":"response.created","response":{"id":"r"}})"));
  // An id that is not a string clears the earlier "r" instead of leaving it in place.
  parse_responses_stream_event(accumulator, Value::parse(R"({"type":"response.created","response":{"id":5}})"));
  EXPECT_EQ(accumulator.response_id, std::nullopt);
}

TEST(TerminalStatus, NormalEndsByWireFormat) {
  struct Case {
    const char* provider;
    const char* body;
    // Empty for a normal end, otherwise the exact error text.
    std::optional<std::string> status;
  };
  // The provider decides which field is read: status for openai, the finish reason of the choice
  // for deepseek, while claude and gemini pass even with an empty body. Finish reasons are matched
  // without regard to case, so "STOP" is a normal end. An error code that is not a string, such as
  // 7, is left out of the message.
  const Case cases[] = {
      {"openai", R"({"status":"completed"})", std::nullopt},
      {"openai", R"({})", "llm_terminal_status: Responses response is missing status"},
      {"openai", R"({"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"}})",
       "llm_terminal_status: Responses status=incomplete reason=max_output_tokens"},
      {"openai", R"({"status":"failed","error":{"code":7}})", "llm_terminal_status: Responses status=failed"},
      {"claude", R"({})", std::nullopt},
      {"gemini", R"({})", std::nullopt},
      {"deepseek", R"({"choices":[{"finish_reason":"STOP"}]})", std::nullopt},
      {"deepseek", R"({"choices":[{"finish_reason":"function_call"}]})", std::nullopt},
      {"deepseek", R"({"choices":[{}]})", "llm_terminal_status: Chat Completions response is missing finish_reason"},
      {"deepseek", R"({"choices":[{"finish_reason":"content_filter"}]})",
       "llm_terminal_status: Chat Completions finish_reason=content_filter"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_status_from_response({c.provider, Value::parse(c.body)}), c.status) << c.provider << " " << c.body;
  }
}

TEST(TerminalStatus, ErrorDetailsLoseControlCharactersAndStopAt500Characters) {
  // The carriage return, \x01 and \x7f each become one space, while the line feed and the tab
  // stay. The literal is cut before "d" because a hex escape takes in all hex digits that follow,
  // and "d" is one.
  EXPECT_EQ(truncate_error_detail("a\r\nb\tc\x01\x7f" "d"), "a \nb\tc  d");
  EXPECT_EQ(truncate_error_detail(std::string(700, 'x')), std::string(500, 'x'));
  std::string chinese;
  for (int i = 0; i < 600; ++i) chinese += "错";
  // The limit counts characters, not bytes: each of the 600 characters takes three bytes, so the
  // 500 that are kept are 1500 bytes long. A cut at 500 bytes would leave 166 whole characters and
  // a broken one.
  EXPECT_EQ(core::count_chars(truncate_error_detail(chinese)), 500u);
}

}  // namespace
}  // namespace orvane::chat
