#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "history/records.h"
#include "support/files.h"

namespace orvane::history {
namespace {

using ::testing::HasSubstr;

constexpr std::string_view kMinimalRecord =
    R"({"id":"a","text":"t","timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5})";

std::string store_with(std::string_view record) {
  return R"({"version":"1.0","records":[)" + std::string(record) + "]}";
}

TEST(HistoryRecords, GoldenFileRoundTripsByteForByte) {
  const std::string golden = test::read_fixture("history/transcriptions.json");
  auto store = read_store(golden);
  ASSERT_TRUE(store) << store.error();
  ASSERT_EQ(store->records.size(), 2u);
  EXPECT_EQ(store->records[0].text, "打开\"设置\"\n第二行\t\x01");
  EXPECT_EQ(store->records[0].focus_info->app_pid, 4242u);
  EXPECT_EQ(store->records[1].timestamp, -5);
  EXPECT_EQ(write_store_pretty(*store), golden);
}

TEST(HistoryRecords, EmptyStoreIsWrittenAsFourLines) {
  auto store = read_store(R"({"records":[],"version":"1.0"})");
  ASSERT_TRUE(store);
  EXPECT_EQ(write_store_pretty(*store), "{\n  \"version\": \"1.0\",\n  \"records\": []\n}");
  EXPECT_EQ(write_store_pretty(TranscriptionStore{}), write_store_pretty(*store));
}

TEST(HistoryRecords, MinimalRecordGainsOnlyStatusAndRecordType) {
  auto record = read_record(kMinimalRecord);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->status, "success");
  EXPECT_EQ(record->record_type, "voice_input");
  EXPECT_TRUE(record->screenshot_paths.empty());
  EXPECT_EQ(write_record_compact(*record),
            R"({"id":"a","text":"t","timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5,)"
            R"("status":"success","record_type":"voice_input"})");
}

TEST(HistoryRecords, LenientReadsKeepValuesAsGiven) {
  struct Case {
    const char* name;
    std::string text;
    std::string written_back;  // compact form of the one record
  };
  const std::string tail = R"(,"status":"success","record_type":"voice_input"})";
  const std::string head = R"({"id":"a","text":"t","timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5)";
  const Case cases[] = {
      {"null optional is dropped", R"({"id":"a","text":"t","original_text":null,"timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5})",
       head + tail},
      {"unknown key skipped", R"({"id":"a","zzz":{"deep":[1,2,{"x":null}]},"zzz":1,"text":"t","timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5})",
       head + tail},
      {"timestamp in ms kept", R"({"id":"a","text":"t","timestamp":1765950000123,"audio_file":"recordings/a.wav","duration_ms":5})",
       R"({"id":"a","text":"t","timestamp":1765950000123,"audio_file":"recordings/a.wav","duration_ms":5)" + tail},
      {"empty summary gets all keys", R"({"id":"a","text":"t","timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5,"output_summary":{}})",
       head + tail.substr(0, tail.size() - 1) +
           R"(,"output_summary":{"schema_version":0,"attachment_count":0,"text_delivery":"","attachment_delivery":"","send_verification":"","detail_state":""}})"},
      {"focus with app name only", R"({"id":"a","text":"t","timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5,"focus_info":{"app_name":"x","window_id":null}})",
       head + R"(,"status":"success","focus_info":{"app_name":"x"},"record_type":"voice_input"})"},
      {"positional form, trailing defaults left off",
       R"(["a","t",null,null,null,null,null,null,null,null,null,1,"recordings/a.wav",5,"success",null,null,"voice_input",null,null])",
       head + tail},
      {"non-finite-free credits", R"({"id":"a","text":"t","timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5,"ai_token_usage":[1,2,3]})",
       R"({"id":"a","text":"t","ai_token_usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3},"timestamp":1,"audio_file":"recordings/a.wav","duration_ms":5)" + tail},
  };
  for (const auto& c : cases) {
    auto record = read_record(c.text);
    ASSERT_TRUE(record) << c.name << ": " << record.error();
    EXPECT_EQ(write_record_compact(*record), c.written_back) << c.name;
  }
}

TEST(HistoryRecords, StrictReadsFailTheWholeStore) {
  struct Case {
    const char* name;
    std::string text;
    const char* message_part;
  };
  const Case cases[] = {
      {"null screenshot_paths", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":5,"screenshot_paths":null})"),
       "invalid type: null"},
      {"null status", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":5,"status":null})"),
       "invalid type: null"},
      {"null record_type", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":5,"record_type":null})"),
       "invalid type: null"},
      {"repeated id", store_with(R"({"id":"a","id":"b","text":"t","timestamp":1,"audio_file":"f","duration_ms":5})"),
       "duplicate field `id`"},
      {"missing timestamp", store_with(R"({"id":"a","text":"t","audio_file":"f","duration_ms":5})"),
       "missing field `timestamp`"},
      {"duration above u32", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":4294967296})"),
       "expected u32"},
      {"negative duration", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":-1})"),
       "expected u32"},
      {"fractional duration", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":1.0})"),
       "floating point"},
      {"timestamp above i64", store_with(R"({"id":"a","text":"t","timestamp":9223372036854775808,"audio_file":"f","duration_ms":1})"),
       "expected i64"},
      {"pid above u32", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":1,"focus_info":{"app_name":"x","app_pid":4294967296}})"),
       "expected u32"},
      {"focus without app name", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":1,"focus_info":{}})"),
       "missing field `app_name`"},
      {"numeric version", R"({"version":1,"records":[]})", "expected a string"},
      {"missing records", R"({"version":"1.0"})", "missing field `records`"},
      {"trailing garbage", R"({"version":"1.0","records":[]} x)", "trailing characters"},
      {"short positional record", store_with(R"(["a","t",null,null,null,null,null,null,null,null,null,1,"f",5])"),
       "struct TranscriptionRecord with 23 elements"},
      {"positional record too long", store_with(R"(["a","t",null,null,null,null,null,null,null,null,null,1,"f",5,"success",null,null,"voice_input",null,null,[],null,null,1])"),
       "trailing characters"},
      {"short positional store", R"(["1.0"])", "struct TranscriptionStore with 2 elements"},
      {"short positional usage", store_with(R"({"id":"a","text":"t","timestamp":1,"audio_file":"f","duration_ms":1,"ai_token_usage":[1,2]})"),
       "struct TokenUsage with 4 elements"},
      {"record of wrong type", R"({"version":"1.0","records":[7]})", "struct TranscriptionRecord"},
  };
  for (const auto& c : cases) {
    auto store = read_store(c.text);
    ASSERT_FALSE(store) << c.name;
    EXPECT_THAT(store.error(), HasSubstr(c.message_part)) << c.name;
    EXPECT_THAT(store.error(), HasSubstr("line")) << c.name;
  }
}

TEST(HistoryRecords, PositionalStoreAndFutureVersionRead) {
  auto store = read_store(R"(["2.0",[]])");
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ(write_store_compact(*store), R"({"version":"2.0","records":[]})");
}

TEST(HistoryRecords, NonFiniteCreditsWriteNullAndReadBackAsNothing) {
  TranscriptionRecord record;
  record.id = "a";
  record.ai_token_usage = TokenUsage{1, 2, 3, std::numeric_limits<double>::infinity()};
  const std::string text = write_record_compact(record);
  EXPECT_THAT(text, HasSubstr(R"("credits":null)"));
  auto back = read_record(text);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->ai_token_usage->credits.has_value());
  record.ai_token_usage->credits = 3.0;
  EXPECT_THAT(write_record_compact(record), HasSubstr(R"("credits":3.0)"));
}

TEST(HistoryRecords, SummaryBuilders) {
  struct Case {
    const char* text;
    const char* status;
    const char* text_delivery;
  };
  const Case cases[] = {{"done", "success", "not_attempted"},
                        {" \u3000\n", "success", "not_applicable"},
                        {"oops", "error", "failed"},
                        {"x", "Success", "failed"}};
  for (const auto& c : cases) {
    const auto summary = summary_only_output_summary(c.text, c.status);
    EXPECT_EQ(summary.text_delivery, c.text_delivery) << c.text << "/" << c.status;
    EXPECT_EQ(summary.detail_state, "summary_only");
    EXPECT_EQ(summary.attachment_delivery, "not_applicable");
    EXPECT_EQ(summary.send_verification, "unknown");
    EXPECT_EQ(summary.schema_version, 1);
  }
  const auto pending = new_pending_output_summary();
  EXPECT_EQ(pending.text_delivery, "pending");
  EXPECT_EQ(pending.detail_state, "pending");
}

TEST(HistoryRecords, RecordKeyRecognition) {
  EXPECT_EQ(transcription_record_field_from_name("id"), 0u);
  EXPECT_EQ(transcription_record_field_from_name("screenshot_path"), 19u);
  EXPECT_EQ(transcription_record_field_from_name("screenshot_paths"), 20u);
  EXPECT_EQ(transcription_record_field_from_name("output_summary"), 22u);
  EXPECT_FALSE(transcription_record_field_from_name("Id"));
  EXPECT_FALSE(transcription_record_field_from_name("screenshotPath"));
}

}  // namespace
}  // namespace orvane::history
