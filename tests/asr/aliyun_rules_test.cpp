// The Aliyun speech rules that need no service: addresses and models,
// segments and pacing, the near-silence filter, the outgoing events, the
// hotword entries, and the Fun-ASR Flash request, time limit and answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "asr/cloud/aliyun/aliyun_endpoints.h"
#include "asr/cloud/aliyun/aliyun_segments.h"
#include "asr/cloud/aliyun/fun_asr_client.h"
#include "asr/cloud/aliyun/fun_asr_flash.h"
#include "asr/cloud/aliyun/fun_asr_vocabulary.h"
#include "asr/cloud/aliyun/qwen_realtime_client.h"
#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "audio/pcm/wav.h"
#include "core/base64.h"

namespace orvane::asr::cloud {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Each endpoint is resolved together with the model, since the model picks the service. An unset
// or blank setting gives that service's default. The fifth row holds the Qwen default with extra
// slashes but a Fun-ASR model, and it still yields the inference address, so a leftover default
// can't send a task to the wrong service. Any other address is only trimmed of spaces: its
// trailing slashes stay, and even "///" comes back whole.
TEST(AliyunEndpoints, AddressesAndModels) {
  const std::string realtime(kQwenRealtimeDefaultUrl), inference(kFunAsrDefaultUrl);
  const struct {
    std::optional<std::string> endpoint;
    std::string model;
    std::string url;
  } cases[] = {
      {std::nullopt, "qwen3-asr-flash", realtime},
      {"  ", "", realtime},
      {" wss://proxy.example/rt/ ", "qwen3-asr-flash", "wss://proxy.example/rt/"},
      {std::nullopt, "fun-asr-realtime-2025-09-15", inference},
      {realtime + "//", "fun-asr-realtime-2025-09-15", inference},
      {"wss://proxy.example/inference//", "fun-asr-realtime", "wss://proxy.example/inference//"},
      {"///", "fun-asr-realtime", "///"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(aliyun_ws_endpoint(c.endpoint, c.model), c.url) << c.endpoint.value_or("none") << " " << c.model;
  }
  EXPECT_EQ(fun_asr_ws_endpoint(""), inference);
  // One trailing slash must not hide that this is the Qwen default, so it is swapped here as well.
  EXPECT_EQ(fun_asr_ws_endpoint(realtime + "/"), inference);

  // The plain flash name is turned into its realtime form after trimming. The comparison minds
  // case, so the upper-case spelling passes through unchanged instead of being mapped.
  EXPECT_EQ(qwen_realtime_model(""), "qwen3-asr-flash-realtime");
  EXPECT_EQ(qwen_realtime_model(" qwen3-asr-flash "), "qwen3-asr-flash-realtime");
  EXPECT_EQ(qwen_realtime_model("QWEN3-ASR-FLASH"), "QWEN3-ASR-FLASH");
  EXPECT_EQ(fun_asr_model_or_default("  "), "fun-asr-realtime");
  // Host and port remain; the scheme, path and query go.
  EXPECT_EQ(url_authority("ws://127.0.0.1:9000/api-ws/v1/realtime?model=x"), "127.0.0.1:9000");

  // What rules streaming out is the start "fun-asr-flash-" with its last dash, after trimming.
  // "fun-asr-flash" lacks the dash and the upper-case name doesn't match, so both still count as
  // streaming models.
  EXPECT_FALSE(aliyun_model_supports_streaming(" fun-asr-flash-2026-06-15 "));
  EXPECT_FALSE(aliyun_model_supports_streaming("fun-asr-flash-x"));
  EXPECT_TRUE(aliyun_model_supports_streaming("fun-asr-flash"));
  EXPECT_TRUE(aliyun_model_supports_streaming("FUN-ASR-FLASH-2026-06-15"));
  EXPECT_TRUE(aliyun_model_supports_streaming("qwen3-asr-flash-realtime"));
  EXPECT_TRUE(aliyun_model_supports_streaming("fun-asr-realtime"));
}

TEST(AliyunSegments, PlanPaceAndNearSilence) {
  using Plan = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // Empty audio still plans one segment, (0, 0), so a caller gets at least one entry.
  EXPECT_EQ(plan_aliyun_realtime_segments(0, false), (Plan{{0, 0}}));
  EXPECT_EQ(plan_aliyun_realtime_segments(880'000, false), (Plan{{0, 880'000}}));
  // Ranges are half open and a segment holds at most 880,000 samples, 55 seconds at 16 kHz. One
  // sample more opens a second segment that starts where the first ended, with no gap or overlap.
  EXPECT_EQ(plan_aliyun_realtime_segments(880'001, false), (Plan{{0, 880'000}, {880'000, 880'001}}));
  EXPECT_EQ(plan_aliyun_realtime_segments(2'000'000, false),
            (Plan{{0, 880'000}, {880'000, 1'760'000}, {1'760'000, 2'000'000}}));
  // With the second argument set, the length limit doesn't apply and the audio stays in one piece.
  EXPECT_EQ(plan_aliyun_realtime_segments(2'000'000, true), (Plan{{0, 2'000'000}}));

  // Bytes per second allowed on the wire. The pace is the longer of two times: the audio's length
  // divided by the speed, and the encoded message's size divided by this budget.
  const double budget = 1'310'720;
  EXPECT_EQ(aliyun_segment_send_pace(0, 1, budget), 0ns);
  EXPECT_EQ(aliyun_segment_send_pace(16'000, 1, budget), 1s);
  const double wire_seconds = std::chrono::duration<double>(aliyun_segment_send_pace(880'000, 100, budget)).count();
  // 880,000 samples are 1,760,000 bytes, which base64 turns into 2,346,668; 192 more for the
  // message around them give 2,346,860. At speed 100 the audio needs only 0.55 s, so the wire time
  // of about 1.79 s wins.
  EXPECT_NEAR(wire_seconds, 2'346'860.0 / budget, 1e-9);
  // A speed that is zero, negative or not a number counts as real time, so 16,000 samples take one
  // second.
  for (double speed : {0.0, -2.0, std::nan("")}) EXPECT_EQ(aliyun_segment_send_pace(16'000, speed, budget), 1s);
  // One sample lasts 62.5 microseconds and a zero budget can't serve as a divisor, yet the wait
  // comes out as 1 ms, neither zero nor endless.
  EXPECT_EQ(aliyun_segment_send_pace(1, 1, 0), 1ms);
  using Milliseconds = std::chrono::duration<double, std::milli>;
  // 6,400 samples become 17,068 base64 characters plus 192, so 17,260 bytes take 13.168 ms. The
  // audio at speed 35 would take 11.43 ms, which is shorter and loses. At speed 25 it takes 16 ms
  // and wins in the next check.
  EXPECT_NEAR(Milliseconds(aliyun_segment_send_pace(6'400, 35, budget)).count(), 13.168, 0.001);
  EXPECT_EQ(aliyun_segment_send_pace(6'400, 25, budget), 16ms);

  // The filler is dropped only when the provider is Aliyun's and the recording was near silent.
  // Changing either one keeps the text, and a blank text is handed back as it came, not emptied.
  EXPECT_EQ(drop_near_silent_aliyun_result("aliyun_qwen", "嗯嗯", true), "");
  EXPECT_EQ(drop_near_silent_aliyun_result("aliyun_qwen", "   ", true), "   ");
  EXPECT_EQ(drop_near_silent_aliyun_result("soniox", "嗯嗯", true), "嗯嗯");
  EXPECT_EQ(drop_near_silent_aliyun_result("aliyun_qwen", "嗯嗯", false), "嗯嗯");
}

TEST(AliyunMessages, AudioAsBase64AndTheQwenEvents) {
  const std::int16_t samples[] = {1, -1, 256};
  // The explicit length is needed because the literal holds zero bytes, at which a plain C string
  // would end. Low byte first, 256 becomes 00 01.
  EXPECT_EQ(pcm_le_bytes(samples), std::string("\x01\x00\xff\xff\x00\x01", 6));
  EXPECT_EQ(core::base64_encode(pcm_le_bytes(samples)), "AQD//wAB");

  const Json append = Json::parse(serialize_client_event({.type = "input_audio_buffer.append", .audio = "AQD//wAB"}));
  const std::string text = append.dump();
  EXPECT_EQ(append["audio"], "AQD//wAB");
  const std::string id = append["event_id"];
  // Four characters of prefix and 36 more, the length of a UUID written with dashes.
  EXPECT_EQ(id.size(), 40u);
  EXPECT_TRUE(id.starts_with("evt_"));
  const std::string finish = serialize_client_event({.type = "session.finish"});
  // The id differs from event to event, so only the text on both sides of it can be compared. The
  // raw string is checked because parsing it would lose the key order. With no audio given, no
  // audio key follows the type.
  EXPECT_TRUE(finish.starts_with(R"({"event_id":"evt_)")) << "declared order, compact";
  EXPECT_TRUE(finish.ends_with(R"(","type":"session.finish"})")) << finish;

  // Comparing the dumped text also pins the key order, which isn't alphabetical at the top level.
  // The last argument turns on both the server's voice detection and the heartbeat.
  EXPECT_EQ(qwen_session_config("zh", std::nullopt, true).dump(),
            R"({"modalities":["text"],"input_audio_format":"pcm","sample_rate":16000,)"
            R"("input_audio_transcription":{"language":"zh"},)"
            R"("turn_detection":{"silence_duration_ms":800,"threshold":0.2,"type":"server_vad"},"heartbeat":true})");
  const auto manual = qwen_session_config(std::nullopt, "", false);
  // No language and an empty context must leave an empty object, not keys with empty values.
  EXPECT_EQ(manual["input_audio_transcription"], Json::object());
  // Without server detection the key is written as null.
  EXPECT_TRUE(manual["turn_detection"].is_null());
  EXPECT_EQ(qwen_session_config(std::nullopt, "Orvane", false)["input_audio_transcription"].dump(),
            R"({"corpus":{"text":"Orvane"}})");

  // Only the type and the byte count are given, so a value such as the secret never reaches the
  // description. A type that isn't a string reads as unknown, while text that isn't JSON reads as
  // unparseable.
  EXPECT_EQ(describe_server_event(R"({"type":"session.created","secret":"x"})"), "type=session.created bytes=39");
  EXPECT_EQ(describe_server_event(R"({"type":1})"), "type=unknown bytes=10");
  EXPECT_EQ(describe_server_event("nope"), "type=unparseable bytes=4");
  // Fun-ASR keeps the event name inside the header object, not at the top level.
  EXPECT_EQ(fun_asr_event_summary(R"({"header":{"event":"task-started"}})"), "event=task-started bytes=35");
  EXPECT_EQ(fun_asr_event_summary("nope!"), "event=unparseable bytes=5");
  EXPECT_EQ(fun_asr_event_summary(R"({"header":{}})"), "event=unknown bytes=13");
}

TEST(AliyunMessages, ConnectFailureAndCloseCodeTexts) {
  // The message is chosen by words found in the error text. The last row matches none of the
  // special cases and gets the general connection failure.
  const std::pair<std::string_view, std::string_view> messages[] = {
      {"HTTP error: 401 Unauthorized", "阿里云语音识别鉴权失败，请检查 API Key 是否正确"},
      {"HTTP error: 403 Forbidden", "阿里云语音识别拒绝访问，请检查 API Key、模型权限或服务开通状态"},
      {"HTTP error: 429 Too Many Requests", "阿里云语音识别请求过于频繁或额度受限，请稍后重试"},
      {"operation Timeout", "阿里云语音识别连接超时，请检查网络"},
      {"failed to resolve host", "阿里云语音识别域名解析失败，请检查网络"},
      {"Server error: x", "阿里云语音识别服务返回错误，请检查模型权限或稍后重试"},
      {"Connection refused", "阿里云语音识别连接失败，请检查网络后重试"},
  };
  for (const auto& [error, message] : messages) EXPECT_EQ(aliyun_http_status_message(error), message) << error;

  // A code with its own name is shown without its number. The others show their group and the
  // number, since the group alone wouldn't tell 1004 from 1014.
  const std::pair<std::uint16_t, std::string_view> codes[] = {
      {1000, "Normal"},   {1001, "Away"},       {1002, "Protocol"},  {1003, "Unsupported"},  {1005, "Status"},
      {1006, "Abnormal"}, {1007, "Invalid"},    {1008, "Policy"},    {1009, "Size"},         {1010, "Extension"},
      {1011, "Error"},    {1012, "Restart"},    {1013, "Again"},     {1015, "Tls"},          {1004, "Bad(1004)"},
      {1014, "Bad(1014)"}, {2000, "Reserved(2000)"}, {3001, "Iana(3001)"}, {4001, "Library(4001)"}, {999, "Bad(999)"},
  };
  for (const auto& [code, name] : codes) EXPECT_EQ(ws_close_code_name(code), name) << code;
}

TEST(FunAsrVocabularyEntries, LimitsRepeatsAndTheCut) {
  // Checks the weight of each entry on the way, so the cases below need to compare texts only.
  auto texts = [](const std::vector<std::string>& hotwords) {
    std::vector<std::string> out;
    for (const auto& entry : fun_asr_hotword_entries(hotwords)) {
      EXPECT_EQ(entry.weight, 4);
      out.push_back(entry.text);
    }
    return out;
  };
  EXPECT_TRUE(texts({}).empty());
  EXPECT_TRUE(texts({" ", "\t"}).empty());
  // Seven words are the limit for plain ASCII terms. A longer term is left out whole, not
  // shortened.
  EXPECT_EQ(texts({"one two three four five six seven", "one two three four five six seven eight"}),
            (std::vector<std::string>{"one two three four five six seven"}));
  // With non-ASCII characters the limit is 15 characters; the second term has 16.
  EXPECT_EQ(texts({"一二三四五六七八九十一二三四五", "一二三四五六七八九十一二三四五六"}),
            (std::vector<std::string>{"一二三四五六七八九十一二三四五"}));
  // Eight letters and seven spaces make 15 characters but 16 bytes in UTF-8, so counting bytes
  // would drop the term. It also has eight words, which shows that the word limit doesn't apply
  // here.
  EXPECT_EQ(texts({"a b c d e f g é"}), (std::vector<std::string>{"a b c d e f g é"})) << "counted in characters";
  // Trimming comes before the search for repeats, which minds case.
  EXPECT_EQ(texts({" Orvane ", "Orvane", "orvane"}), (std::vector<std::string>{"Orvane", "orvane"}));
  std::vector<std::string> many;
  for (int i = 0; i < 501; ++i) many.push_back("term" + std::to_string(i));
  const auto kept = texts(many);
  // Stops the test before back() could be called on an empty list.
  ASSERT_EQ(kept.size(), 500u);
  EXPECT_EQ(kept.back(), "term499");
}

TEST(FunAsrTask, RunTaskAndFinishTaskMessages) {
  const Json plain = build_fun_asr_run_task("task_1", "fun-asr-realtime", std::nullopt);
  EXPECT_EQ(plain["header"], (Json{{"action", "run-task"}, {"task_id", "task_1"}, {"streaming", "duplex"}}));
  // Comparing the whole object also proves that no vocabulary_id is present when none is given; a
  // blank one is left out too.
  EXPECT_EQ(plain["payload"]["parameters"], (Json{{"sample_rate", 16000}, {"format", "pcm"}}));
  EXPECT_EQ(plain["payload"]["input"], Json::object());
  EXPECT_EQ(plain["payload"]["model"], "fun-asr-realtime");
  EXPECT_FALSE(build_fun_asr_run_task("t", "m", " ")["payload"]["parameters"].contains("vocabulary_id"));
  EXPECT_EQ(build_fun_asr_run_task("t", "m", "vocab-1")["payload"]["parameters"]["vocabulary_id"], "vocab-1");
  // The finish message repeats the task id of the run message and still carries an empty input
  // object.
  EXPECT_EQ(build_fun_asr_finish_task("task_1").dump(),
            R"({"header":{"action":"finish-task","streaming":"duplex","task_id":"task_1"},"payload":{"input":{}}})");
}

TEST(FunAsrFlash, RequestBodyAndContextTerms) {
  const Json body = build_fun_asr_flash_request("RIFF", "  ", {});
  EXPECT_EQ(body["model"], "fun-asr-flash-2026-06-15");
  // The sample rate is a string in this request, whereas the realtime task sends a number.
  EXPECT_EQ(body["parameters"], (Json{{"format", "wav"}, {"sample_rate", "16000"}}));
  ASSERT_EQ(body["input"]["messages"].size(), 1u);
  EXPECT_EQ(body["input"]["messages"][0]["content"][0]["input_audio"]["data"], "data:audio/wav;base64,UklGRg==");
  // Terms that are blank after trimming add no context messages, so only the audio message
  // remains.
  EXPECT_EQ(build_fun_asr_flash_request("x", "m", {" ", ""})["input"]["messages"].size(), 1u);

  const Json with_terms = build_fun_asr_flash_request("x", "m", {" A ", "B", "A", "B"});
  // Usable terms put two text messages, the assistant's line and the word list, ahead of the
  // audio.
  ASSERT_EQ(with_terms["input"]["messages"].size(), 3u);
  EXPECT_EQ(with_terms["input"]["messages"][0]["role"], "assistant");
  EXPECT_EQ(with_terms["input"]["messages"][0]["content"][0]["text"],
            "我会参考用户词典上下文进行语音识别，只输出当前音频的转写文本。");
  // Terms are trimmed, repeats go, and the order of first appearance stays: " A ", B, A, B gives
  // A、B.
  EXPECT_EQ(with_terms["input"]["messages"][1]["content"][0]["text"],
            "用户词典上下文，用于提高专有名词、产品名、人名、地名和术语的识别准确率：A、B");

  const std::string huge(9000, 'x');
  const std::string context = build_fun_asr_flash_request("x", "m", {huge, "B"})["input"]["messages"][1]["content"][0]["text"];
  EXPECT_TRUE(context.ends_with(huge)) << "a first term over the budget is kept alone";
  std::vector<std::string> many;
  for (int i = 0; i < 600; ++i) many.push_back("t" + std::to_string(i));
  const std::string capped = build_fun_asr_flash_request("x", "m", many)["input"]["messages"][1]["content"][0]["text"];
  // 600 terms go in and the list ends at t499, so it is cut after 500.
  EXPECT_TRUE(capped.ends_with("、t499"));
}

TEST(FunAsrFlash, TimeLimitFromTheWavHeader) {
  // The limits fit 20 seconds plus the audio's length, rounded up: 160,000 samples are 10 s and
  // give 30, while 168,000 are 10.5 s and give 31.
  EXPECT_EQ(fun_asr_flash_timeout_secs(audio::write_wav_i16(std::vector<std::int16_t>(160'000), 16000)), 30u);
  EXPECT_EQ(fun_asr_flash_timeout_secs(audio::write_wav_i16(std::vector<std::int16_t>(960'000), 16000)), 80u);
  EXPECT_EQ(fun_asr_flash_timeout_secs(audio::write_wav_i16(std::vector<std::int16_t>(168'000), 16000)), 31u);
  // 32,000 bytes are one second of 16-bit mono at 16 kHz, so this is taken as 25 s and gives 45.
  EXPECT_EQ(fun_asr_flash_timeout_secs(std::string(32000 * 25, 'x')), 45u) << "not a WAV: length / 32000";
}

TEST(FunAsrFlash, TextFromTheFirstPointerThatHoldsOne) {
  // Places are tried in order and a blank text moves on to the next. Parts of a content array are
  // joined, but only objects with a text count, not bare strings. Where the place holds an object,
  // its own text comes before its content: a blank text there hides the content, yet content alone
  // is accepted. An answer that isn't an object gives the error instead of throwing.
  const struct {
    const char* answer;
    std::optional<std::string> text;
  } cases[] = {
      {R"({"output":{"text":"  你好  "}})", "你好"},
      {R"({"output":{"sentence":{"text":"句子"}}})", "句子"},
      {R"({"output":{"result":{"text":"结果"}}})", "结果"},
      {R"({"output":{"transcripts":[{"text":"转写"}]}})", "转写"},
      {R"({"output":{"text":" ","choices":[{"message":{"content":[{"text":"你"},{"text":"好"}]}}]}})", "你好"},
      {R"({"choices":[{"message":{"content":"顶层"}}]})", "顶层"},
      {R"({"output":{"choices":[{"message":{"content":["plain","strings"]}}]}})", std::nullopt},
      {R"({"output":{"text":{"text":" ","content":"ignored"},"result":{"text":{"output_text":"第三"}}}})", "第三"},
      {R"({"output":{"sentence":{"content":"内容"}}})", std::nullopt},
      {R"({"output":{"text":{"content":"内容"}}})", "内容"},
      {R"({"output":{}})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto text = extract_fun_asr_flash_text(Json::parse(c.answer));
    if (c.text) {
      EXPECT_EQ(text.value_or("<error>"), *c.text) << c.answer;
    } else {
      ASSERT_FALSE(text) << c.answer;
      EXPECT_EQ(text.error(), "阿里云 Fun-ASR Flash 未返回有效文本");
    }
  }
  EXPECT_EQ(fun_asr_flash_model_label("fun-asr-flash-2026-06-15"), "阿里云语音识别模型 fun-asr-flash-2026-06-15");
  EXPECT_EQ(fun_asr_flash_failure_message("m", 401), "阿里云语音识别模型 m 请求失败: HTTP 401");
}

}  // namespace
}  // namespace orvane::asr::cloud
