// Reading and writing a 10,000-record history file through the record
// framework, for comparison across changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"

namespace orvane::bench::json_history {

// The three counts are plain integers and only credits may be absent. make_store fills this by
// position, so the order of the members matters there, and it keeps total_tokens equal to the sum
// of the other two: 120 + 40 = 160.
struct Usage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::optional<double> credits;
};

// Filled by position in make_store, where two neighbouring strings swapped here would still
// compile and land in the wrong member.
struct Focus {
  std::string app_name;
  std::optional<std::string> app_executable;
  std::optional<std::uint32_t> app_pid;
  std::optional<std::string> window_title;
};

// Unlike the other records, make_store assigns this one member by member, so reordering its
// members leaves the sample data alone. A new member also needs its line in the RecordTraits table
// below.
struct Entry {
  std::string id;
  std::string text;
  std::optional<std::string> original_text;
  std::optional<std::string> normalized_text;
  std::optional<std::string> ai_corrected_text;
  std::optional<Usage> ai_token_usage;
  std::optional<std::uint64_t> ai_duration_ms;
  std::optional<std::string> ai_model;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::optional<std::uint64_t> asr_duration_ms;
  std::int64_t timestamp = 0;
  std::string audio_file;
  std::uint32_t duration_ms = 0;
  std::string status;
  std::optional<std::string> error_message;
  std::optional<Focus> focus_info;
  std::string record_type;
  std::vector<std::string> screenshot_paths;
};

struct Store {
  std::string version;
  std::vector<Entry> records;
};

}  // namespace orvane::bench::json_history

namespace orvane::json {
// A specialisation has to stand in the template's own namespace and be declared before anything
// instantiates it, hence the step out of the bench namespace and back. Store holds Entry, which
// holds Usage and Focus, so all four come before the first read or write.
template <>
struct RecordTraits<bench::json_history::Usage> {
  using Usage = bench::json_history::Usage;
  static constexpr std::string_view name = "Usage";
  static constexpr auto fields = std::tuple{
      field("prompt_tokens", &Usage::prompt_tokens), field("completion_tokens", &Usage::completion_tokens),
      field("total_tokens", &Usage::total_tokens), field("credits", &Usage::credits, defaulted, omit_when_absent)};
};
template <>
struct RecordTraits<bench::json_history::Focus> {
  using Focus = bench::json_history::Focus;
  static constexpr std::string_view name = "Focus";
  static constexpr auto fields =
      std::tuple{field("app_name", &Focus::app_name), field("app_executable", &Focus::app_executable, omit_when_absent),
                 field("app_pid", &Focus::app_pid, omit_when_absent),
                 field("window_title", &Focus::window_title, omit_when_absent)};
};
template <>
struct RecordTraits<bench::json_history::Entry> {
  using Entry = bench::json_history::Entry;
  static constexpr std::string_view name = "Entry";
  // The JSON names are literals, independent of the member names: renaming a member leaves the
  // text alone, while changing a literal breaks the byte comparison in BM_WriteHistoryPretty until
  // its reference file changes too.
  static constexpr auto fields =
      std::tuple{field("id", &Entry::id),
                 field("text", &Entry::text),
                 field("original_text", &Entry::original_text, omit_when_absent),
                 field("normalized_text", &Entry::normalized_text, omit_when_absent),
                 field("ai_corrected_text", &Entry::ai_corrected_text, omit_when_absent),
                 field("ai_token_usage", &Entry::ai_token_usage, omit_when_absent),
                 field("ai_duration_ms", &Entry::ai_duration_ms, omit_when_absent),
                 field("ai_model", &Entry::ai_model, omit_when_absent),
                 field("asr_provider", &Entry::asr_provider, omit_when_absent),
                 field("asr_model", &Entry::asr_model, omit_when_absent),
                 field("asr_duration_ms", &Entry::asr_duration_ms, omit_when_absent),
                 field("timestamp", &Entry::timestamp),
                 field("audio_file", &Entry::audio_file),
                 field("duration_ms", &Entry::duration_ms),
                 field("status", &Entry::status, defaulted("success")),
                 field("error_message", &Entry::error_message, omit_when_absent),
                 field("focus_info", &Entry::focus_info, omit_when_absent),
                 field("record_type", &Entry::record_type, defaulted("voice_input")),
                 field("screenshot_paths", &Entry::screenshot_paths, defaulted, omit_when_empty)};
};
template <>
struct RecordTraits<bench::json_history::Store> {
  using Store = bench::json_history::Store;
  static constexpr std::string_view name = "Store";
  static constexpr auto fields = std::tuple{field("version", &Store::version), field("records", &Store::records)};
};
}  // namespace orvane::json

namespace orvane::bench::json_history {

Store make_store(int count) {
  Store store{"1.0", {}};
  for (int i = 0; i < count; ++i) {
    Entry e;
    // The constant is too large for a 32-bit int, so the sum is made in 64 bits, and it has twelve
    // digits for any i: 42 gives 100000000042. Ids are therefore distinct and equally long.
    e.id = "3f1c2a9e-7b4d-4e8a-9c1f-" + std::to_string(100000000000 + i);
    // Mostly multi-byte UTF-8 with some ASCII, so string handling is measured on both. The index
    // makes each text different, with one to four digits over 10,000 records.
    e.text = "今天下午三点开会，讨论第" + std::to_string(i) + "季度的预算和 roadmap。";
    // The same sentence without its punctuation and spaces. normalized_text, error_message and
    // screenshot_paths stay unset in every entry, so the absent and empty cases are measured as
    // well.
    e.original_text = "今天下午三点开会讨论第" + std::to_string(i) + "季度的预算和roadmap";
    e.ai_corrected_text = e.text;
    e.ai_token_usage = Usage{120, 40, 160, 0.0125};
    e.ai_duration_ms = 830;
    e.ai_model = "gpt-4o-mini";
    e.asr_provider = "aliyun";
    e.asr_model = "paraformer-realtime-v2";
    e.asr_duration_ms = 1210;
    // The sum is made in int before it widens to 64 bits. With 10,000 records it ends at
    // 1765909999, below the 32-bit limit of 2147483647.
    e.timestamp = 1765900000 + i;
    e.audio_file = "recordings/recording_" + std::to_string(i) + ".wav";
    e.duration_ms = 4210;
    e.status = "success";
    // Each doubled backslash is one character in memory, which JSON has to escape again, so every
    // record also exercises escaping.
    e.focus_info = Focus{"Code", "C:\\Program Files\\Code\\Code.exe", 4242, "main.cpp - orvane"};
    e.record_type = "voice_input";
    store.records.push_back(std::move(e));
  }
  return store;
}

// Built at the first call and kept until the program ends, so the benchmarks share one store and
// the returned reference stays valid. It is const because a change made by one benchmark would
// alter what the next one measures.
const Store& history() {
  static const Store store = make_store(10000);
  return store;
}

// The text is written once before the loop, so only reading is timed, along with freeing each
// iteration's store at the end of the loop body.
void BM_ReadHistoryText(benchmark::State& state) {
  const std::string text = orvane::json::write_pretty(history());
  for (auto _ : state) {
    auto store = orvane::json::read_text<Store>(text);
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadHistoryText)->Unit(benchmark::kMillisecond);

void BM_WriteHistoryPretty(benchmark::State& state) {
  for (auto _ : state) {
    auto text = orvane::json::write_pretty(history());
    benchmark::DoNotOptimize(text);
  }
  // bench/json_vs_serde names serde_json's pretty text of the same history:
  // the comparison holds only while both write the same bytes.
  if (const char* reference = std::getenv("ORVANE_JSON_REFERENCE_TEXT")) {
    // Runs after the timed loop, so the check adds nothing to the figure. Binary mode keeps the
    // bytes as they are. A path that cannot be opened gives an empty string, which differs from
    // the written text and is reported as an error rather than passed over.
    std::ifstream in(reference, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (orvane::json::write_pretty(history()) != expected) state.SkipWithError("the text differs from serde_json's");
  }
}
BENCHMARK(BM_WriteHistoryPretty)->Unit(benchmark::kMillisecond);

void BM_WriteHistoryCompact(benchmark::State& state) {
  for (auto _ : state) {
    auto text = orvane::json::write_compact(history());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteHistoryCompact)->Unit(benchmark::kMillisecond);

// Starts from a Value built once before the loop, so parsing text is left out; compare with
// BM_ReadHistoryText. The Value is const and serves every iteration again.
void BM_ReadHistoryFromValue(benchmark::State& state) {
  const orvane::json::Value value = orvane::json::write_value(history());
  for (auto _ : state) {
    auto store = orvane::json::read_value<Store>(value);
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_ReadHistoryFromValue)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::json_history
