// A long chat answer as a user gets it: the real executable under Xvfb, its
// web views drawn as a user's desktop starts them (WebKit's compositing on),
// its chat pointed at a model server on this machine (the test kit's), which
// streams the answer in chunks of 20 characters: once as fast as it can, once
// paced at 20 characters per 10 ms. Two answers, four turns in one
// conversation: a plain one of 112,888 characters (about 150 KB of
// paragraphs, about 5,650 server-sent events) and a rich one of 150,000
// characters (a 1,500-line code block, a block of 800 functions, a 300-row
// table and 40 images among paragraphs). A probe in the main page
// (tests/e2e/chat_app_desktop.h) measures each turn from the send to the
// answer shown whole: the frames, the longest, those over 33 and 50 ms, the
// time from the stream's first chunk to the first streamed text shown and
// from its end to the final answer shown. The resident memory of the whole
// process tree (the app and its web processes) is read before, at the peak
// and 30 s after each turn, the app's own beside it.
// Goals: every frame under 50 ms and at most 1 % over 33 ms, streamed text
// within 200 ms, the final answer within 1 s, and the tree back within 300 MB
// of its start 30 s after the four turns.
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/chat_app_desktop.h"
#include "run_figures.h"
#include "support/http_test_server.h"

namespace orvane::bench::chat_long_answer_webkit {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t kPlainCharacters = 112'888;
constexpr std::size_t kRichCharacters = 150'000;
constexpr std::size_t kChunkCharacters = 20;
constexpr auto kPacedChunkGap = 10ms;
constexpr auto kSettle = 30s;

enum class Answer { kPlain, kRich };
struct Turn {
  Answer answer;
  bool paced;
};
constexpr Turn kTurns[] = {{Answer::kPlain, false}, {Answer::kPlain, true}, {Answer::kRich, false}, {Answer::kRich, true}};
// A brief run: the plain answer fast, the rich one paced.
constexpr Turn kBriefTurns[] = {{Answer::kPlain, false}, {Answer::kRich, true}};

std::string paragraph(int number) {
  return fmt::format("Paragraph {} of the long answer has **bold words**, `code`, 以及一些中文文字。\n\n", number);
}

// The rich answer's blocks, then paragraphs to fill it.
std::string rich_markdown() {
  std::string text = paragraph(1) + "```python\n";
  for (int line = 1; line <= 1500; ++line) text += fmt::format("value_{} = compute({}, scale=0.5)  # step {}\n", line, line, line);
  text += "```\n\n" + paragraph(2) + "```javascript\n";
  for (int function = 1; function <= 800; ++function) {
    text += fmt::format("function handler{}(event) {{ return event.value * {} + offset; }}\n", function, function);
  }
  text += "```\n\n" + paragraph(3) + "| Row | Name | Value | Share |\n|---:|---|---:|---:|\n";
  for (int row = 1; row <= 300; ++row) text += fmt::format("| {} | item {} | {} | {:.1f} % |\n", row, row, row * 37, row / 3.0);
  text += "\n";
  for (int image = 1; image <= 40; ++image) text += paragraph(3 + image) + fmt::format("![Figure {}](/logo.png)\n\n", image);
  for (int number = 44; text.size() < kRichCharacters; ++number) text += paragraph(number);
  return text;
}

// The answer of turn `number`, ending "End of answer N.", as its characters,
// cut to exactly its length.
std::vector<std::string> answer_characters(Answer answer, int number) {
  const std::string ending = fmt::format("\n\nEnd of answer {}.", number);
  std::string text = answer == Answer::kRich ? rich_markdown() : "";
  for (int next = 1; text.size() < kPlainCharacters * 2; ++next) text += paragraph(next);
  const std::size_t length = answer == Answer::kRich ? kRichCharacters : kPlainCharacters;
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size() && characters.size() < length - ending.size();) {
    const unsigned char lead = text[at];
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    characters.push_back(text.substr(at, bytes));
    at += bytes;
  }
  for (char c : ending) characters.emplace_back(1, c);
  return characters;
}

// The answer as a Chat Completions stream: one event per 20 characters, then the finish and [DONE].
orvane::test::HttpReply answer_stream(Answer answer, int number, std::chrono::milliseconds gap) {
  const auto characters = answer_characters(answer, number);
  std::vector<orvane::test::SseEvent> events;
  for (std::size_t at = 0; at < characters.size(); at += kChunkCharacters) {
    std::string piece;
    for (std::size_t i = at; i < std::min(characters.size(), at + kChunkCharacters); ++i) piece += characters[i];
    events.push_back({json{{"id", "c"}, {"object", "chat.completion.chunk"}, {"model", "gpt-test"},
                           {"choices", {{{"index", 0}, {"delta", {{"content", piece}}}, {"finish_reason", nullptr}}}}}
                          .dump()});
  }
  events.push_back({json{{"id", "c"}, {"object", "chat.completion.chunk"}, {"model", "gpt-test"},
                         {"choices", {{{"index", 0}, {"delta", json::object()}, {"finish_reason", "stop"}}}},
                         {"usage", {{"prompt_tokens", 10}, {"completion_tokens", 30000}}}}
                        .dump()});
  events.push_back({"[DONE]"});
  return orvane::test::HttpReply::sse(events, gap);
}

// Resident memory in MB of `pid`, or of its descendants (the web processes) with `children`.
double resident_mb(pid_t pid, bool children) {
  const auto rss_of = [](pid_t one) {
    std::ifstream status("/proc/" + std::to_string(one) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
  };
  if (!children) return rss_of(pid);
  double total = 0;
  std::vector<pid_t> pending{pid};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child; list >> child;) {
      total += rss_of(child);
      pending.push_back(child);
    }
  }
  return total;
}

// The app's process tree: the app and its web processes.
double tree_mb(pid_t pid) { return resident_mb(pid, false) + resident_mb(pid, true); }

// The highest resident memory of the app's process tree while it lives.
class PeakSampler {
 public:
  explicit PeakSampler(pid_t pid) : thread_([this, pid] {
      while (!stop_) {
        const double now = tree_mb(pid);
        if (now > peak_) peak_ = now;
        std::this_thread::sleep_for(50ms);
      }
    }) {}
  ~PeakSampler() {
    stop_ = true;
    thread_.join();
  }
  double peak() const { return peak_; }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<double> peak_ = 0;
  std::thread thread_;
};

double epoch_ms(std::chrono::system_clock::time_point at) {
  return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

void BM_LongAnswerInTheAppsWindow(benchmark::State& state) {
  orvane::test::HttpTestServer model;
  orvane::test::ChatAppDesktop desktop("Paragraph 1 of the long answer", orvane::test::WebDrawing::kAsUsersRunIt);
  desktop.write_config(model.url("/v1"));
  std::string why;
  if (!desktop.start(why)) {
    const std::string& out = desktop.app ? desktop.app->output() : why;
    state.SkipWithError((why + "\n" + out.substr(out.size() > 4000 ? out.size() - 4000 : 0)).c_str());
    return;
  }
  const pid_t pid = desktop.app->pid();
  std::this_thread::sleep_for(5s);  // the other pages load after the first
  const double start_mb = tree_mb(pid);
  state.counters["load_average"] = orvane::bench::load_average();
  state.counters["tree_rss_start_mb"] = start_mb;
  state.counters["rss_start_mb"] = resident_mb(pid, false);
  double peak_all = start_mb;
  for (auto _ : state) {
    // A brief run takes one fast and one paced turn, the second a later turn
    // of the conversation, and reads the memory after each at once.
    const std::span<const Turn> turns = orvane::bench::brief_run() ? std::span<const Turn>(kBriefTurns) : kTurns;
    const auto settle = orvane::bench::brief_run() ? 1s : kSettle;
    for (int turn = 1; turn <= static_cast<int>(turns.size()); ++turn) {
      const auto [answer, paced] = turns[turn - 1];
      const std::string name = fmt::format("t{}_{}_{}_", turn, answer == Answer::kRich ? "rich" : "plain", paced ? "paced" : "fast");
      model.clear_routes();
      model.on("POST", "/v1/chat/completions", answer_stream(answer, turn, paced ? kPacedChunkGap : 0ms));
      const auto replies = model.replies_written().size();
      std::optional<json> report;
      const double before = tree_mb(pid);
      double peak = 0;
      {
        PeakSampler sampler(pid);
        if (!desktop.ask(fmt::format("write long answer {}", turn))) {
          state.SkipWithError("the question could not be typed");
          return;
        }
        report = desktop.turn_report(turn, 300s);
        peak = sampler.peak();
      }
      const auto written = model.replies_written();
      if (!report || !report->is_object() || written.size() <= replies) {
        state.SkipWithError(fmt::format("turn {} did not show its answer", turn).c_str());
        return;
      }
      const auto& stream = written.back();
      const json& r = *report;
      const double frames = r["frames"].get<double>();
      state.counters[name + "longest_frame_ms"] = r["longest_frame_ms"].get<double>();
      state.counters[name + "frames"] = frames;
      state.counters[name + "probe_ms_max"] = r["probe_ms_max"].get<double>();
      state.counters[name + "probe_ms_per_frame"] = frames > 0 ? r["probe_ms_total"].get<double>() / frames : 0;
      state.counters[name + "frames_over_50ms"] = r["over_50"].get<double>();
      state.counters[name + "pct_frames_over_33ms"] = frames > 0 ? 100.0 * r["over_33"].get<double>() / frames : 0;
      state.counters[name + "first_text_after_first_chunk_ms"] =
          r["first_text_at"].is_number() ? r["first_text_at"].get<double>() - epoch_ms(stream.first_chunk) : -1;
      state.counters[name + "final_after_stream_end_ms"] = r["final_at"].get<double>() - epoch_ms(stream.end);
      if (r["streaming_gone_at"].is_number()) {
        state.counters[name + "streamed_gone_after_stream_end_ms"] = r["streaming_gone_at"].get<double>() - epoch_ms(stream.end);
      }
      // The frames over 33 ms, as [ms after the send, ms long, ms the frame before took to draw],
      // and when the stream ran.
      std::fprintf(stderr, "%sslow frames %s; stream from %.0f to %.0f ms after the send\n", name.c_str(), r["slow"].dump().c_str(),
                   epoch_ms(stream.first_chunk) - r["sent_at"].get<double>(), epoch_ms(stream.end) - r["sent_at"].get<double>());
      state.counters[name + "stream_s"] =
          std::chrono::duration<double>(stream.end - stream.first_chunk).count();
      state.counters[name + "tree_rss_before_mb"] = before;
      state.counters[name + "tree_rss_peak_mb"] = peak;
      peak_all = std::max(peak_all, peak);
      std::this_thread::sleep_for(settle);
      state.counters[name + "tree_rss_30s_after_mb"] = tree_mb(pid);
      state.counters[name + "rss_30s_after_mb"] = resident_mb(pid, false);
    }
  }
  state.counters["tree_rss_peak_all_turns_mb"] = peak_all;
}
BENCHMARK(BM_LongAnswerInTheAppsWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::chat_long_answer_webkit
