// The readers of the cloud speech services' messages: a real-shaped message
// of each kind, what a missing or wrongly typed value gives, and the small
// rules the clients take from them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "asr/cloud/aliyun/fun_asr_messages.h"
#include "asr/cloud/aliyun/qwen_realtime_messages.h"
#include "asr/cloud/elevenlabs/elevenlabs_messages.h"
#include "asr/cloud/member/member_messages.h"
#include "asr/cloud/openai/openai_realtime_messages.h"
#include "asr/cloud/soniox/soniox_messages.h"
#include "asr/cloud/stepfun/stepfun_messages.h"
#include "asr/cloud/volcengine/volcengine_messages.h"

namespace orvane::asr::cloud {
namespace {

// A read that must fail, and its message.
template <class T>
std::string error_of(const Result<T>& read) {
  EXPECT_FALSE(read.has_value());
  return read ? std::string("<read>") : read.error();
}

struct FailureCase {
  std::string json;
  std::string error;
};

template <class Read>
void expect_failures(Read read, std::initializer_list<FailureCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(error_of(read(c.json)), c.error) << c.json;
}

TEST(VolcengineMessages, ResponsesReadLenientlyAndStrictlyWhereTheTypeIsWrong) {
  auto full = read_volcengine_response(R"({
    "reqid": "r1", "code": 20000000, "message": "Success", "sequence": -3,
    "header": {"x": 1},
    "result": {"text": "你好", "extra": [1], "utterances": [
      {"text": "你好", "start_time": 0, "end_time": 980, "definite": true, "words": []},
      {"text": "世界"}]},
    "addition": {"duration": "3696"}})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->reqid, "r1");
  EXPECT_EQ(full->code, 20000000);
  EXPECT_EQ(full->sequence, -3);
  ASSERT_TRUE(full->result && full->result->utterances);
  ASSERT_EQ(full->result->utterances->size(), 2u);
  EXPECT_EQ((*full->result->utterances)[0].end_time, 980);
  EXPECT_TRUE((*full->result->utterances)[0].definite);
  EXPECT_FALSE((*full->result->utterances)[1].definite);
  EXPECT_EQ((*full->result->utterances)[1].end_time, 0);
  EXPECT_EQ(full->addition->duration, "3696");

  auto empty = read_volcengine_response("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->code, 0);
  EXPECT_EQ(empty->reqid, "");
  EXPECT_FALSE(empty->result || empty->addition);

  auto nulls = read_volcengine_response(R"({"result": {"utterances": null}, "addition": null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->result->utterances || nulls->addition);

  auto array = read_volcengine_response(R"(["r1", 1000, "ok"])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->reqid, "r1");
  EXPECT_EQ(array->code, 1000);
  EXPECT_EQ(array->message, "ok");
  EXPECT_FALSE(array->result);

  expect_failures(read_volcengine_response, {
      {R"({"sequence": 2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 23"},
      {R"({"code": 1.0})", "invalid type: floating point `1.0`, expected i32 at line 1 column 12"},
      {R"({"message": null})", "invalid type: null, expected a string at line 1 column 16"},
      {R"({"code": 1, "code": 2})", "duplicate field `code` at line 1 column 18"},
      {R"({"addition": {"duration": 3696}})", "invalid type: integer `3696`, expected a string at line 1 column 30"},
      {R"("text")", "invalid type: string \"text\", expected struct ServerResponse at line 1 column 6"},
      {R"(["r", 0, "", 0, null, null, 7])", "trailing characters at line 1 column 29"},
      {R"({} x)", "trailing characters at line 1 column 4"},
  });
}

TEST(SonioxMessages, TokensFlagsAndALenientErrorCode) {
  auto message = read_soniox_response(R"({"tokens": [{"text": "你", "is_final": true, "confidence": 0.9},
      {"text": "<fin>", "is_final": true}, {"is_final": false}], "finished": true,
      "final_audio_proc_ms": 1200, "total_audio_proc_ms": 1500, "extra": {"a": [1]}})");
  ASSERT_TRUE(message) << message.error();
  ASSERT_EQ(message->tokens.size(), 3u);
  EXPECT_EQ(message->tokens[1].text, "<fin>");
  EXPECT_EQ(message->tokens[2].text, "");
  EXPECT_TRUE(message->finished);
  EXPECT_EQ(message->total_audio_proc_ms, 1500u);
  EXPECT_FALSE(message->error_code.text);

  const std::pair<std::string, std::optional<std::string>> codes[] = {
      {"503", "503"},        {"1.5", "1.5"},   {R"("  ")", std::nullopt}, {R"(" E42 ")", "E42"},
      {R"({"b":1,"a":[2]})", R"({"a":[2],"b":1})"}, {"true", "true"}, {"null", std::nullopt},
  };
  for (const auto& [json, text] : codes) {
    auto read = read_soniox_response(R"({"error_code": )" + json + "}");
    ASSERT_TRUE(read) << json;
    EXPECT_EQ(read->error_code.text, text) << json;
  }
  auto error_message = read_soniox_response(R"({"error_message": null})");
  ASSERT_TRUE(error_message);
  EXPECT_FALSE(error_message->error_message);

  expect_failures(read_soniox_response, {
      {R"({"tokens": null})", "invalid type: null, expected a sequence at line 1 column 15"},
      {R"({"finished": null})", "invalid type: null, expected a boolean at line 1 column 17"},
      {R"({"total_audio_proc_ms": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 26"},
      {R"({"final_audio_proc_ms": 1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 27"},
      {R"({"tokens": [{"text": "a", "text": "b"}]})", "duplicate field `text` at line 1 column 32"},
      {R"({"tokens": [7]})", "invalid type: integer `7`, expected struct SonioxToken at line 1 column 13"},
  });
}

TEST(StepFunMessages, PayloadsOfEachKind) {
  auto delta = read_stepfun_payload(R"({"type": "transcript.text.delta", "delta": "你好", "logprobs": []})");
  ASSERT_TRUE(delta);
  EXPECT_EQ(delta->delta, "你好");
  auto done = read_stepfun_payload(R"({"type": "transcript.text.done"})");
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->text);
  auto untyped = read_stepfun_payload("{}");
  ASSERT_TRUE(untyped);
  EXPECT_EQ(untyped->type, "");
  expect_failures(read_stepfun_payload, {
      {R"({"type": null})", "invalid type: null, expected a string at line 1 column 13"},
      {R"({"message": 5})", "invalid type: integer `5`, expected a string at line 1 column 13"},
      {"[1]", "invalid type: integer `1`, expected a string at line 1 column 2"},
  });
}

TEST(FunAsrMessages, EventsVocabularyRepliesAndTaskFailures) {
  auto result = read_fun_asr_message(R"({"header": {"event": "result-generated", "task_id": "t"},
      "payload": {"output": {"sentence": {"text": "你好", "sentence_end": true, "words": []}}, "usage": null}})");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->header.event, "result-generated");
  EXPECT_EQ(fun_asr_sentence_text(*result), "你好");
  EXPECT_EQ(result->payload->output->sentence->sentence_end, true);

  for (const char* partial : {R"({"header": {}})", R"({"header": {}, "payload": null})",
                              R"({"header": {}, "payload": {"output": {}}})", R"({"header": {}, "payload": {"output": {"sentence": {"sentence_end": null}}}})"}) {
    auto read = read_fun_asr_message(partial);
    ASSERT_TRUE(read) << partial;
    EXPECT_EQ(read->header.event, "");
    EXPECT_EQ(fun_asr_sentence_text(*read), "") << partial;
  }
  expect_failures(read_fun_asr_message, {
      {R"({"payload": {}})", "missing field `header` at line 1 column 15"},
      {R"({"header": {}, "payload": {"output": {"sentence": {"sentence_end": "yes"}}}})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 72"},
      {R"({"header": {"event": 1}})", "invalid type: integer `1`, expected a string at line 1 column 22"},
  });

  EXPECT_EQ(read_vocabulary_id(R"({"output": {"vocabulary_id": "vocab-1"}, "request_id": "r"})"), "vocab-1");
  EXPECT_EQ(error_of(read_vocabulary_id(R"({"output": {}})")), "Vocabulary response missing vocabulary_id");
  EXPECT_EQ(error_of(read_vocabulary_id("{}")), "Vocabulary response missing vocabulary_id");
  EXPECT_EQ(error_of(read_vocabulary_id(R"({"output": {"vocabulary_id": "  "}})")),
            "Vocabulary response missing vocabulary_id");
  EXPECT_EQ(error_of(read_vocabulary_id(R"({"output": 1})")),
            "Failed to parse vocabulary response: invalid type: integer `1`, expected struct VocabularyOutput at line 1 "
            "column 12");

  EXPECT_EQ(fun_asr_task_failed_message({"task-failed", std::nullopt, std::nullopt}),
            "阿里云 Fun-ASR 错误: unknown - Unknown error");
  EXPECT_EQ(fun_asr_task_failed_message({"task-failed", "Throttling", "Input traffic exceeds the limit"}),
            "Throttling: Input traffic exceeds the limit");
}

TEST(RealtimeMessages, QwenEventsAndTheirLenientSecondReading) {
  auto completed = read_qwen_event(R"({"type": "conversation.item.input_audio_transcription.completed",
      "event_id": "e1", "item_id": "i", "item": [1, 2], "transcript": "你好"})");
  ASSERT_TRUE(completed) << completed.error();
  EXPECT_EQ(completed->transcript, "你好");
  EXPECT_EQ(completed->item, json::Value::parse("[1,2]"));
  auto error = read_qwen_event(R"({"type": "error", "error": {"code": "InvalidKey", "message": "bad key"}})");
  ASSERT_TRUE(error && error->error);
  EXPECT_EQ(qwen_error_text(*error->error), "InvalidKey: bad key");
  EXPECT_EQ(qwen_error_text({}), "unknown: Unknown error");

  EXPECT_EQ(error_of(read_qwen_event_strict(R"({"type": "x", "event_id": 5})")),
            "invalid type: integer `5`, expected a string at line 1 column 27");
  auto lenient = read_qwen_event(R"({"type": "x", "event_id": 5, "transcript": "t", "error": 3})");
  ASSERT_TRUE(lenient) << lenient.error();
  EXPECT_FALSE(lenient->event_id);
  EXPECT_EQ(lenient->transcript, "t");
  EXPECT_FALSE(lenient->error);
  EXPECT_EQ(error_of(read_qwen_event(R"({"event_id": "e"})")),
            "Failed to parse server event: missing field `type` at line 1 column 17");
  auto unreadable_error = read_qwen_event(R"({"type": "error", "error": {"code": 400}})");
  ASSERT_TRUE(unreadable_error);
  EXPECT_FALSE(unreadable_error->error) << "the lenient reading never keeps `error`";
}

TEST(RealtimeMessages, OpenAiEventsAndTheirErrorText) {
  auto delta = read_openai_realtime_event(
      R"({"type": "conversation.item.input_audio_transcription.delta", "item_id": "i", "delta": "你"})");
  ASSERT_TRUE(delta);
  EXPECT_EQ(delta->delta, "你");
  auto error = read_openai_realtime_event(
      R"({"type": "error", "error": {"type": "invalid_request_error", "code": "bad", "message": " ", "param": "audio"}})");
  ASSERT_TRUE(error);
  EXPECT_EQ(openai_realtime_error_text(error->error), "bad: invalid_request_error: param=audio");
  auto null_error = read_openai_realtime_event(R"({"type": "error", "error": null})");
  ASSERT_TRUE(null_error);
  EXPECT_EQ(openai_realtime_error_text(null_error->error), "unknown error");
  expect_failures(read_openai_realtime_event, {
      {R"({"delta": "x"})", "missing field `type` at line 1 column 14"},
      {R"({"type": "error", "error": {"param": 1}})", "invalid type: integer `1`, expected a string at line 1 column 38"},
  });
}

TEST(RealtimeMessages, ElevenLabsMessagesAndTheirErrorText) {
  auto partial = read_elevenlabs_event(R"({"message_type": "partial_transcript", "text": "你好", "words": []})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->text, "你好");
  auto untyped = read_elevenlabs_event("{}");
  ASSERT_TRUE(untyped);
  EXPECT_EQ(untyped->message_type, "");
  EXPECT_FALSE(is_elevenlabs_error_kind(""));

  auto auth = read_elevenlabs_event(R"({"message_type": "auth_error"})");
  ASSERT_TRUE(auth);
  EXPECT_TRUE(is_elevenlabs_error_kind(auth->message_type));
  EXPECT_EQ(elevenlabs_error_text(*auth), "auth_error");
  auto detailed = read_elevenlabs_event(R"({"message_type": "quota_exceeded", "error_type": "q", "detail": "d"})");
  ASSERT_TRUE(detailed);
  EXPECT_EQ(elevenlabs_error_text(*detailed), "quota_exceeded: q: d");
  expect_failures(read_elevenlabs_event, {
      {R"({"message_type": null})", "invalid type: null, expected a string at line 1 column 21"},
  });
}

TEST(MemberMessages, TokenRepliesSocketMessagesAndTheSocketAddress) {
  auto token = read_member_token_response(R"({"token": "tk", "traceId": "tr", "expiresIn": 60})");
  ASSERT_TRUE(token);
  EXPECT_EQ(member_ws_address("https://api.example", *token), "wss://api.example/v1/speech/ws?token=tk&traceId=tr");
  auto bare = read_member_token_response(R"({"token": "a b&c=d"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(member_ws_address("https://api.example", *bare), "wss://api.example/v1/speech/ws?token=a%20b%26c%3Dd")
      << "the token cannot add query parameters";
  EXPECT_EQ(member_ws_address("http://127.0.0.1:9", *bare), "wss://127.0.0.1:9/v1/speech/ws?token=a%20b%26c%3Dd")
      << "a plain base still reaches the service over TLS";
  auto given = read_member_token_response(R"({"token": "t", "wsUrl": "ws://asr.example/ws"})");
  ASSERT_TRUE(given);
  EXPECT_EQ(member_ws_address("https://api.example", *given), "wss://asr.example/ws");

  auto final_result = read_member_ws_message(R"({"type": "result", "isFinal": true, "text": "整理后",
      "originalText": "原文", "correctedText": "整理后", "sessionId": "s", "timings": {"modelMs": 120, "x": 1}})");
  ASSERT_TRUE(final_result) << final_result.error();
  EXPECT_EQ(final_result->is_final, true);
  EXPECT_EQ(final_result->timings->model_ms, 120u);
  auto no_timing = read_member_ws_message(R"({"type": "final", "timings": null})");
  ASSERT_TRUE(no_timing);
  EXPECT_FALSE(no_timing->timings || no_timing->is_final);

  expect_failures(read_member_token_response, {
      {R"({"traceId": "t"})", "missing field `token` at line 1 column 16"},
      {R"({"token": null})", "invalid type: null, expected a string at line 1 column 14"},
  });
  expect_failures(read_member_ws_message, {
      {R"({"text": "x"})", "missing field `type` at line 1 column 13"},
      {R"({"type": "error", "code": 401})", "invalid type: integer `401`, expected a string at line 1 column 29"},
      {R"({"type": "result", "timings": {"modelMs": -5}})",
       "invalid value: integer `-5`, expected u64 at line 1 column 44"},
      {R"({"type": "a", "type": "b"})", "duplicate field `type` at line 1 column 20"},
  });
}

}  // namespace
}  // namespace orvane::asr::cloud
