// Chat answers as a user gets them: the real executable under Xvfb, its web
// views drawn as a user's desktop starts them (WebKit's compositing on), its
// chat pointed at a model server on this machine (the test kit's) that
// streams each answer in chunks of 20 characters, as fast as it can, briskly
// (a chunk every 10 ms) or at a real model's pace (a chunk every 66 ms, about
// 75 tokens a second); questions typed with real keys. Beside it, on the same
// display and in the same run, a bare WebKitGTK view (bare_text_view) appends
// the same text at the same pace: the machine is shared, so the goals are
// ratios against that floor, with the load average beside them.
//
// Each runs on a display with a compositing manager (xcompmgr, WebKit then
// draws accelerated) and without one (WebKit draws plain); a brief run only
// without.
//
// BM_LongAnswerInTheAppsWindow: four turns of two long answers, a plain one of
// 112,888 characters (about 150 KB of paragraphs) and a rich one of 150,000
// (a 1,500-line code block, a block of 800 functions, a 300-row table and 40
// images among paragraphs), fast and brisk. BM_OrdinaryTurnsInTheAppsWindow:
// 100 turns of 1 and 5 KB at a real pace and 20 KB brisk, plain and with
// Markdown (a 60-line code block, a 10-row table, a list); the tree's memory
// after 10, 50 and 100 turns, a minute after the last and a minute after the
// window was closed to the tray.
// A probe in the main page (tests/e2e/chat_app_desktop.h) measures each turn
// from the send to the answer shown whole: the frames (median, longest, over
// 33 and 50 ms), the time from the stream's first chunk to the first streamed
// text shown and from its end to the final answer shown. The resident memory
// of the whole process tree (the app and its web processes) is read at the
// start, at the peak, and a minute after the last turn; then the app starts
// again on the same home and opens the stored conversation (the frames from
// the click, the tree's memory a minute after: what the conversation costs).
// Goals: the tree back within 300 MB of its start a minute after either
// session; the rich brisk turn's median and longest frame within 1.3 times the
// plain brisk turn's; the first turn after the start no frame longer than the
// bare view's longest; ordinary turns at the bare view's median frame.
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/chat_answer_texts.h"
#include "e2e/chat_app_desktop.h"
#include "run_figures.h"
#include "support/app_environment.h"
#include "support/desktop/compositing_manager.h"
#include "support/http_test_server.h"
#include "support/process_state.h"
#include "support/running_child.h"

namespace orvane::bench::chat_long_answer_webkit {

using orvane::test::ordinary_markdown;
using orvane::test::paragraph;
using orvane::test::rich_markdown;

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::size_t kPlainCharacters = 112'888;
constexpr std::size_t kRichCharacters = 150'000;
constexpr std::size_t kChunkCharacters = 20;
constexpr auto kBrisk = 10ms;
// 20 characters, about 5 tokens, at about 75 tokens a second.
constexpr auto kRealPace = 66ms;
constexpr auto kBetweenTurns = 5s;
constexpr auto kSettle = 60s;

// An answer to stream: its opening (the rest is paragraphs), its length in characters and its pace.
struct AnswerKind {
  std::string name;
  std::string opening;
  std::size_t characters;
  std::chrono::milliseconds gap;
};

// The answer of turn `number`, ending "End of answer N.", as its characters,
// cut to exactly its length.
std::vector<std::string> answer_characters(const AnswerKind& kind, int number) {
  const std::string ending = fmt::format("\n\nEnd of answer {}.", number);
  std::string text = kind.opening.empty() ? paragraph(1) : kind.opening;
  for (int next = 2; text.size() < kind.characters * 2; ++next) text += paragraph(next);
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size() && characters.size() < kind.characters - ending.size();) {
    const unsigned char lead = text[at];
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    characters.push_back(text.substr(at, bytes));
    at += bytes;
  }
  for (char c : ending) characters.emplace_back(1, c);
  return characters;
}

// The answer as a Chat Completions stream: one event per 20 characters, then the finish and [DONE].
orvane::test::HttpReply answer_stream(const std::vector<std::string>& characters, std::chrono::milliseconds gap) {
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

// A request that asks for no stream (the summary that keeps a long
// conversation inside the model's window) gets a short completion, as a
// model would write it: given the answer's stream at its pace, it ran into
// the app's minute for a model call before every turn after the third.
std::optional<orvane::test::HttpReply> summary_for_unstreamed_requests(const orvane::test::RecordedRequest& request) {
  const json body = json::parse(request.body, nullptr, false);
  if (!body.is_object() || body.value("stream", false)) return std::nullopt;
  return orvane::test::HttpReply::json(json{{"id", "s"}, {"object", "chat.completion"}, {"model", "gpt-test"},
                                            {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", "- User asked for long answers."}}},
                                                          {"finish_reason", "stop"}}}}}
                                           .dump());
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
  for (const auto& [child, name] : orvane::test::descendants(pid)) total += rss_of(child);
  return total;
}

// The processor time, in ms, that the web processes below `pid` have used so far.
double web_processes_cpu_ms(pid_t pid) {
  double total = 0;
  for (const pid_t one : orvane::test::descendants_named(pid, "WebKitWebProces")) total += orvane::test::cpu_ms(one);
  return total;
}

// The app's process tree: the app and its web processes.
double tree_mb(pid_t pid) { return resident_mb(pid, false) + resident_mb(pid, true); }

// Each process of the tree with its memory by kind (/proc/<pid>/smaps_rollup,
// in MB), printed under `when`: what grew, in which process.
void print_tree_memory(pid_t pid, const std::string& when) {
  std::string line = when + ":";
  auto tree = orvane::test::descendants(pid);
  tree.insert(tree.begin(), {pid, "orvane"});
  for (const auto& [one, name] : tree) {
    std::ifstream rollup("/proc/" + std::to_string(one) + "/smaps_rollup");
    std::map<std::string, double> kb;
    for (std::string key; rollup >> key;) {
      if (key.ends_with(":")) rollup >> kb[key.substr(0, key.size() - 1)];
      else rollup.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    if (kb["Rss"] > 10 * 1024) {
      line += fmt::format(" {}[{}] rss {:.0f} anon {:.0f} file {:.0f} shmem {:.0f};", name, one, kb["Rss"] / 1024, kb["Pss_Anon"] / 1024,
                          kb["Pss_File"] / 1024, kb["Pss_Shmem"] / 1024);
    }
  }
  std::fprintf(stderr, "tree memory %s\n", line.c_str());
}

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

// The app started and at its chat page, with the model server it talks to;
// with `composited`, on a display that a compositing manager composes.
struct Session {
  // On a display with a compositing manager (started before the app).
  bool composited = false;
  orvane::test::HttpTestServer model;
  orvane::test::ChatAppDesktop desktop{"Paragraph 1 of the long answer", orvane::test::WebDrawing::kAsUsersRunIt};
  std::optional<orvane::test::CompositingManager> compositor;
  pid_t pid = -1;
  double start_mb = 0;
  double peak_mb = 0;

  bool start(benchmark::State& state) {
    composited = state.range(0) == 1;
    if (composited) compositor.emplace(desktop.display_name());
    if (compositor && !compositor->start()) {
      state.SkipWithError("xcompmgr took no hold of the screen");
      return false;
    }
    model.set_gate(summary_for_unstreamed_requests);
    desktop.write_config(model.url("/v1"));
    std::string why;
    if (!desktop.start(why)) {
      const std::string& out = desktop.app ? desktop.app->output() : why;
      state.SkipWithError((why + "\n" + out.substr(out.size() > 4000 ? out.size() - 4000 : 0)).c_str());
      return false;
    }
    pid = desktop.app->pid();
    std::this_thread::sleep_for(5s);  // the other pages load after the first
    start_mb = peak_mb = tree_mb(pid);
    print_tree_memory(pid, "at the start");
    state.counters["load_average"] = orvane::bench::load_average();
    state.counters["tree_rss_start_mb"] = start_mb;
    return true;
  }

  // Turn `number`: the question typed and sent, the answer streamed; the
  // probe's report with the stream's times, or null when it never showed.
  std::optional<json> turn(benchmark::State& state, int number, const std::vector<std::string>& characters, std::chrono::milliseconds gap) {
    model.clear_routes();
    model.on("POST", "/v1/chat/completions", answer_stream(characters, gap));
    const auto replies = model.replies_written().size();
    std::optional<json> report;
    const double cpu_before = web_processes_cpu_ms(pid);
    const double app_cpu_before = orvane::test::cpu_ms(pid);
    {
      PeakSampler sampler(pid);
      if (!desktop.ask(fmt::format("write answer {}", number))) {
        state.SkipWithError("the question could not be typed");
        return std::nullopt;
      }
      report = desktop.turn_report(number, 300s);
      peak_mb = std::max(peak_mb, sampler.peak());
    }
    const auto written = model.replies_written();
    if (!report || !report->is_object() || written.size() <= replies) {
      const std::string& out = desktop.app->output();
      std::fprintf(stderr, "%s\n", out.substr(out.size() > 6000 ? out.size() - 6000 : 0).c_str());
      state.SkipWithError(fmt::format("turn {} did not show its answer", number).c_str());
      return std::nullopt;
    }
    json& r = *report;
    r["web_process_cpu_ms"] = web_processes_cpu_ms(pid) - cpu_before;
    r["app_process_cpu_ms"] = orvane::test::cpu_ms(pid) - app_cpu_before;
    const auto& stream = written.back();
    r["first_text_after_first_chunk_ms"] = r["first_text_at"].is_number() ? r["first_text_at"].get<double>() - epoch_ms(stream.first_chunk) : -1;
    r["final_after_stream_end_ms"] = r["final_at"].get<double>() - epoch_ms(stream.end);
    r["stream_s"] = std::chrono::duration<double>(stream.end - stream.first_chunk).count();
    r["stream_from_send_ms"] = epoch_ms(stream.first_chunk) - r["sent_at"].get<double>();
    return report;
  }

  // The bare view appending `characters` at `gap` on the same display: its frames.
  std::optional<json> bare_view(const std::vector<std::string>& characters, std::chrono::milliseconds gap) {
    const auto file = desktop.home() / "bare-text.txt";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& character : characters) out << character;
    out.close();
    orvane::test::RunningChild bare({ORVANE_BARE_TEXT_VIEW, file.string(), std::to_string(kChunkCharacters), std::to_string(gap.count())},
                                    orvane::test::app_environment(desktop.display_name(), desktop.home(), orvane::test::WebDrawing::kAsUsersRunIt));
    if (!bare.wait_for_output("[Bare] ", 300s) || !bare.wait_for_output("}\n", 10s)) return std::nullopt;
    const std::string& output = bare.output();
    const auto at = output.find("[Bare] ") + 7;
    return json::parse(output.substr(at, output.find('\n', at) - at), nullptr, false);
  }

  // The tree's memory now, as counter `name`.
  void count_memory(benchmark::State& state, const std::string& name) {
    state.counters[name] = tree_mb(pid);
    print_tree_memory(pid, name);
  }

  // Memory a minute after the last turn, and a minute after the window was
  // closed to the tray (brief: a second).
  bool settle(benchmark::State& state) {
    const auto rest = orvane::bench::brief_run() ? 1s : kSettle;
    std::this_thread::sleep_for(rest);
    const double after = tree_mb(pid);
    print_tree_memory(pid, "a minute after the last turn");
    state.counters["tree_rss_peak_mb"] = peak_mb;
    state.counters["tree_rss_60s_after_mb"] = after;
    state.counters["tree_rss_60s_after_over_start_mb"] = after - start_mb;
    state.counters["rss_app_60s_after_mb"] = resident_mb(pid, false);
    if (!orvane::test::ChatAppDesktop::close_to_tray()) {
      state.SkipWithError("the main window did not close to the tray");
      return false;
    }
    std::this_thread::sleep_for(rest);
    count_memory(state, "tree_rss_closed_to_tray_60s_mb");
    state.counters["load_average_end"] = orvane::bench::load_average();
    return true;
  }

  // The app started again on the same home and the stored conversation opened:
  // how it opened, and the tree's memory a minute after, against this session's.
  bool reopen(benchmark::State& state, double bare_longest) {
    const auto opening = desktop.restart();
    if (!opening || !opening->is_object()) {
      state.SkipWithError("the stored conversation did not open after a restart");
      return false;
    }
    const json& r = *opening;
    state.counters["reopen_shown_after_click_ms"] = r["shown_after_click_ms"].is_number() ? r["shown_after_click_ms"].get<double>() : -1;
    state.counters["reopen_longest_frame_ms"] = r["longest_frame_ms"].get<double>();
    state.counters["reopen_longest_vs_bare_longest"] = r["longest_frame_ms"].get<double>() / bare_longest;
    state.counters["reopen_frames_over_33ms"] = r["over_33"].get<double>();
    state.counters["reopen_frames_over_50ms_after_1500ms"] = r["over_50_after_settled"].get<double>();
    // As [ms after the click, ms long, ms the frame before took to draw].
    std::fprintf(stderr, "reopen slow frames %s\n", r["slow"].dump().c_str());
    pid = desktop.app->pid();
    std::this_thread::sleep_for(orvane::bench::brief_run() ? 1s : kSettle);
    count_memory(state, "tree_rss_reopened_60s_after_mb");
    return true;
  }
};

void count_turn(benchmark::State& state, const std::string& name, const json& r) {
  for (const char* figure : {"median_frame_ms", "longest_frame_ms", "first_text_after_first_chunk_ms", "final_after_stream_end_ms", "stream_s",
                             "web_process_cpu_ms", "app_process_cpu_ms", "crossed_events", "crossed_bytes"}) {
    state.counters[name + figure] = r[figure].get<double>();
  }
  const double frames = r["frames"].get<double>();
  state.counters[name + "pct_frames_over_33ms"] = frames > 0 ? 100.0 * r["over_33"].get<double>() / frames : 0;
  // The 20 longest frames over 33 ms, as [ms after the send, ms long, ms the frame before took to draw].
  std::fprintf(stderr, "%sslow frames %s; stream from %.0f ms after the send for %.1f s\n", name.c_str(), r["slow"].dump().c_str(),
               r["stream_from_send_ms"].get<double>(), r["stream_s"].get<double>());
}

double count_lines(const std::string& output, const std::string& text) {
  double found = 0;
  for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++found;
  return found;
}

void count_bare(benchmark::State& state, const std::string& name, const json& r) {
  state.counters[name + "median_frame_ms"] = r["median_frame_ms"].get<double>();
  state.counters[name + "longest_frame_ms"] = r["longest_frame_ms"].get<double>();
  state.counters[name + "web_process_cpu_ms"] = r["web_process_cpu_ms"].get<double>();
  state.counters[name + "own_process_cpu_ms"] = r["own_process_cpu_ms"].get<double>();
  state.counters[name + "draws_accelerated"] = r["drawing"] == "accelerated" ? 1 : 0;
  const double frames = r["frames"].get<double>();
  state.counters[name + "pct_frames_over_33ms"] = frames > 0 ? 100.0 * r["over_33"].get<double>() / frames : 0;
}

// Without a compositing manager (0) and with one (1); a brief run only without.
void drawings(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("compositing_manager")->Arg(0);
  if (!orvane::bench::brief_run()) benchmark->Arg(1);
}

const AnswerKind kPlainLong{"plain", "", kPlainCharacters, 0ms};
const AnswerKind kRichLong{"rich", rich_markdown(), kRichCharacters, 0ms};

void BM_LongAnswerInTheAppsWindow(benchmark::State& state) {
  Session session;
  if (!session.start(state)) return;
  struct Turn {
    const AnswerKind& kind;
    bool paced;
  };
  const Turn turns[] = {{kPlainLong, false}, {kPlainLong, true}, {kRichLong, false}, {kRichLong, true}};
  // A brief run: the plain answer fast, the rich one brisk.
  const Turn brief[] = {{kPlainLong, false}, {kRichLong, true}};
  for (auto _ : state) {
    const std::span<const Turn> run = orvane::bench::brief_run() ? std::span<const Turn>(brief) : turns;
    std::optional<json> first, plain_paced, rich_paced;
    for (int number = 1; number <= static_cast<int>(run.size()); ++number) {
      const auto& [kind, paced] = run[number - 1];
      const auto report = session.turn(state, number, answer_characters(kind, number), paced ? kBrisk : 0ms);
      if (!report) return;
      count_turn(state, fmt::format("t{}_{}_{}_", number, kind.name, paced ? "paced" : "fast"), *report);
      if (number == 1) first = report;
      if (paced) (&kind == &kPlainLong ? plain_paced : rich_paced) = report;
      std::this_thread::sleep_for(orvane::bench::brief_run() ? 1s : kBetweenTurns);
    }
    if (!session.settle(state)) return;
    if (plain_paced && rich_paced) {
      state.counters["rich_vs_plain_paced_median"] = (*rich_paced)["median_frame_ms"].get<double>() / (*plain_paced)["median_frame_ms"].get<double>();
      state.counters["rich_vs_plain_paced_longest"] = (*rich_paced)["longest_frame_ms"].get<double>() / (*plain_paced)["longest_frame_ms"].get<double>();
    }
    // The floor: the paced texts appended by the bare view (a brief run: their first 5,000 characters).
    double bare_longest = 0;
    for (const AnswerKind* kind : {&kPlainLong, &kRichLong}) {
      auto characters = answer_characters(*kind, 0);
      if (orvane::bench::brief_run()) characters.resize(5000);
      const auto bare = session.bare_view(characters, kBrisk);
      if (!bare || !bare->is_object()) {
        state.SkipWithError("the bare view did not report");
        return;
      }
      count_bare(state, fmt::format("bare_{}_paced_", kind->name), *bare);
      const auto& paced = kind == &kPlainLong ? plain_paced : rich_paced;
      if (paced && !orvane::bench::brief_run()) {
        state.counters[fmt::format("web_process_cpu_vs_bare_{}_paced", kind->name)] =
            (*paced)["web_process_cpu_ms"].get<double>() / std::max(1.0, (*bare)["web_process_cpu_ms"].get<double>());
        state.counters[fmt::format("app_process_cpu_vs_bare_{}_paced", kind->name)] =
            (*paced)["app_process_cpu_ms"].get<double>() / std::max(1.0, (*bare)["own_process_cpu_ms"].get<double>());
        state.counters[fmt::format("longest_frame_vs_bare_{}_paced", kind->name)] =
            (*paced)["longest_frame_ms"].get<double>() / std::max(1.0, (*bare)["longest_frame_ms"].get<double>());
      }
      bare_longest = std::max(bare_longest, (*bare)["longest_frame_ms"].get<double>());
    }
    state.counters["first_turn_longest_vs_bare_longest"] = (*first)["longest_frame_ms"].get<double>() / bare_longest;
    if (!session.reopen(state, bare_longest)) return;
  }
}
BENCHMARK(BM_LongAnswerInTheAppsWindow)->Apply(drawings)->Iterations(1)->Unit(benchmark::kMillisecond);

// With a compositing manager (range 1), as on most desktops: on this
// machine's software GL the app's pages then draw plain, the bare view as
// WebKit chooses. Its web processes must last every turn.
void BM_OrdinaryTurnsInTheAppsWindow(benchmark::State& state) {
  Session session;
  if (!session.start(state)) return;
  const std::string markdown = ordinary_markdown();
  const AnswerKind kinds[] = {{"1kb_plain", "", 1'000, kRealPace},   {"5kb_markdown", markdown, 5'000, kRealPace},
                              {"20kb_plain", "", 20'000, kBrisk},    {"1kb_markdown", markdown, 1'000, kRealPace},
                              {"5kb_plain", "", 5'000, kRealPace},   {"20kb_markdown", markdown, 20'000, kBrisk}};
  // ORVANE_BENCH_ORDINARY_TURNS: fewer turns for a developer's look at the figures.
  const char* wanted_turns = std::getenv("ORVANE_BENCH_ORDINARY_TURNS");
  const int turns = orvane::bench::brief_run() ? 3 : wanted_turns ? std::max(6, std::atoi(wanted_turns)) : 100;
  for (auto _ : state) {
    std::map<std::string, std::vector<double>> medians, longest, cpu;
    for (int number = 1; number <= turns; ++number) {
      const AnswerKind& kind = kinds[(number - 1) % std::size(kinds)];
      const auto report = session.turn(state, number, answer_characters(kind, number), kind.gap);
      if (!report) return;
      if (number == 1) count_turn(state, "first_turn_", *report);
      medians[kind.name].push_back((*report)["median_frame_ms"].get<double>());
      longest[kind.name].push_back((*report)["longest_frame_ms"].get<double>());
      cpu[kind.name].push_back((*report)["web_process_cpu_ms"].get<double>());
      if (number == 10 || number == 50 || number == 100) session.count_memory(state, fmt::format("tree_rss_after_turn_{}_mb", number));
      else if (number % 10 == 0) print_tree_memory(session.pid, fmt::format("after turn {}", number));
    }
    if (!session.settle(state)) return;
    state.counters["web_process_ends"] = count_lines(session.desktop.app->output(), "[Window] The web process of the main page");
    state.counters["pages_draw_plain_on_software_gl"] = count_lines(session.desktop.app->output(), "the pages draw plain");
    for (const auto& [name, values] : medians) {
      state.counters[name + "_median_frame_ms"] = orvane::bench::median(values);
      state.counters[name + "_longest_frame_ms"] = *std::max_element(longest[name].begin(), longest[name].end());
      state.counters[name + "_web_process_cpu_ms"] = orvane::bench::median(cpu[name]);
    }
    // The floor: the 5 KB and 20 KB Markdown answers appended by the bare view at their pace.
    double bare_longest = 0;
    for (const AnswerKind& kind : {kinds[1], kinds[5]}) {
      const auto bare = session.bare_view(answer_characters(kind, 0), kind.gap);
      if (!bare || !bare->is_object()) {
        state.SkipWithError("the bare view did not report");
        return;
      }
      count_bare(state, "bare_" + kind.name + "_", *bare);
      // The web processes' processor time for the same answer at the same pace (the bare view's from its first append on).
      state.counters["web_process_cpu_vs_bare_" + kind.name] =
          orvane::bench::median(cpu[kind.name]) / std::max(1.0, (*bare)["web_process_cpu_ms"].get<double>());
      bare_longest = std::max(bare_longest, (*bare)["longest_frame_ms"].get<double>());
    }
    state.counters["first_turn_longest_vs_bare_longest"] = state.counters["first_turn_longest_frame_ms"] / bare_longest;
    if (!session.reopen(state, bare_longest)) return;
  }
}
BENCHMARK(BM_OrdinaryTurnsInTheAppsWindow)->Apply(drawings)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::chat_long_answer_webkit
