// The chat page's long answer in the real WebKitGTK main window: an answer of
// 3,000 paragraphs (about 170 KB) streamed in 300 "chat-event" deltas, as the
// browser benchmark web/bench/long-answer.bench.ts streams it into Chromium.
// Reported: the longest frame while it streams and overall, the frames over
// 50 ms, and the time from the run's end to the final answer drawn from the
// stored conversation; and before, as after a restart, the times from opening
// the chat page on a conversation that ends in such an answer to its end
// shown formatted and to all of it formatted. Goal: every frame under 50 ms, the final render under 1 s.
// Run inside dbus-run-session, as a desktop session would provide a bus.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "chat/session_store.h"
#include "e2e/webkit_desktop.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kParagraphs = 3000;
constexpr int kSteps = 300;

// `kind` tells the stored answer from the streamed one, so that neither is drawn from the other's parse.
std::string opening(const std::string& kind, int index) { return fmt::format("{} paragraph {} of the long answer,", kind, index); }

std::string long_answer(const std::string& kind) {
  std::string answer;
  for (int index = 1; index <= kParagraphs; ++index) {
    if (index > 1) answer += "\n\n";
    answer += opening(kind, index) + " with **bold** words.";
  }
  return answer;
}

json text_content(const std::string& text) { return json::array({{{"type", "text"}, {"text", text}}}); }

// A question and its long answer, as the stored conversation keeps them.
json turn(int number, const std::string& answer) {
  return json::array({
      {{"id", fmt::format("u{}", number)}, {"role", "user"}, {"content", text_content("write a long answer")},
       {"timestamp", 1'700'000'000'000 + number * 2000}},
      {{"id", fmt::format("a{}", number)}, {"role", "assistant"}, {"content", text_content(answer)},
       {"timestamp", 1'700'000'001'000 + number * 2000}, {"usage", {{"input", 1}, {"output", 1}}}},
  });
}

json session(const json& messages) {
  return {{"session_id", "s1"}, {"created_at", 1}, {"updated_at", 2 + messages.size()}, {"messages", messages}};
}

// Whether the answer under `scope` is parsed whole (no piece shows its source
// any more) and its last paragraph, inside the last piece, starts with `text`.
std::string shows(const std::string& scope, const std::string& text) {
  return fmt::format(
      "(() => {{ const answer = document.querySelector({}); let last = answer?.lastElementChild;"
      " while (last?.classList.contains('chat-markdown-piece')) last = last.lastElementChild;"
      " return Boolean(last?.textContent.startsWith({}) && !answer.querySelector('.chat-markdown-source')); }})()",
      json(scope + " .chat-markdown").dump(), json(text).dump());
}

// Frame gaps in the page, kept while it draws.
constexpr const char* kFrameProbe =
    "(() => { window.longestFrame = 0; window.slowFrames = 0; let last = performance.now();"
    " const frame = (now) => { window.longestFrame = Math.max(window.longestFrame, now - last);"
    " if (now - last > 50) window.slowFrames += 1; last = now; requestAnimationFrame(frame); };"
    " requestAnimationFrame(frame); return true; })()";

void BM_LongAnswerInWebKitGtk(benchmark::State& state) {
  orvane::test::WebKitDesktop desktop;
  desktop.write_config(R"({"config_version": 3})");
  const auto session_file = orvane::chat::chat_session_file(desktop.config_dir());
  std::filesystem::create_directories(session_file.parent_path());
  // As after a restart: the conversation so far ends in a long answer.
  const std::string stored_answer = long_answer("Stored");
  std::ofstream(session_file) << session(turn(0, stored_answer)).dump();
  const auto ready = [&]() -> ::testing::AssertionResult {
    if (auto started = desktop.start(); !started) return started;
    if (auto walked = desktop.walk_onboarding_to_model_step(); !walked) return walked;
    if (auto pressed = desktop.press(orvane::test::kOwnModelServicesKeys); !pressed) return pressed;
    if (auto shown = desktop.wait_for("document.querySelector('.app-frame .page[data-page=\"model\"]:not([hidden])')"); !shown)
      return shown;
    return ::testing::AssertionSuccess();
  }();
  if (!ready) {
    state.SkipWithError(ready.message());
    return;
  }
  const std::string answer = long_answer("Streamed");
  for (auto _ : state) {
    const auto opened = Clock::now();
    if (!desktop.click(orvane::test::WebKitDesktop::button(".sidebar-nav", "助理")) ||
        !desktop.wait_for("!document.querySelector('.chat-loading-cover') && [...document.querySelectorAll("
                          "'[data-message-id=\"a0\"] strong')].some((bold) => bold.parentElement.textContent.startsWith(" +
                              json(opening("Stored", kParagraphs)).dump() + "))",
                          300s)) {
      state.SkipWithError("the stored conversation did not show the end of its answer");
      return;
    }
    const double end_shown_ms = std::chrono::duration<double, std::milli>(Clock::now() - opened).count();
    if (!desktop.wait_for(shows("[data-message-id=\"a0\"]", opening("Stored", kParagraphs)), 300s)) {
      state.SkipWithError("the stored conversation did not show its answer whole");
      return;
    }
    const double opened_ms = std::chrono::duration<double, std::milli>(Clock::now() - opened).count();
    (void)desktop.screenshot("webkit-chat-long-conversation-opened");

    desktop.read(kFrameProbe);
    const auto started = Clock::now();
    for (int step = 1; step <= kSteps; ++step) {
      const std::string text = answer.substr(0, answer.size() * step / kSteps);
      (void)desktop.windows->deliver("main", "chat-event", json{{"type", "assistant_delta"}, {"text", text}}.dump());
      desktop.windows->run_until([] { return false; }, 5ms);
    }
    if (!desktop.wait_for(shows(".chat-message.streaming", opening("Streamed", kParagraphs)), 300s)) {
      state.SkipWithError("the streamed answer did not show whole");
      return;
    }
    const double streamed_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    const json streaming = desktop.read("[window.longestFrame, window.slowFrames]");

    json messages = turn(0, stored_answer);
    for (const json& message : turn(1, answer)) messages.push_back(message);
    std::ofstream(session_file, std::ios::trunc) << session(messages).dump();
    const auto ended = Clock::now();
    (void)desktop.windows->deliver("main", "chat-event", json{{"type", "done"}}.dump());
    if (!desktop.wait_for(shows("[data-message-id=\"a1\"]", opening("Streamed", kParagraphs)), 300s)) {
      state.SkipWithError("the stored answer did not show whole");
      return;
    }
    const double final_render_ms = std::chrono::duration<double, std::milli>(Clock::now() - ended).count();
    const json overall = desktop.read("[window.longestFrame, window.slowFrames]");
    (void)desktop.screenshot("webkit-chat-long-answer");

    state.counters["streamed_ms"] = streamed_ms;
    state.counters["longest_frame_streaming_ms"] = streaming[0].get<double>();
    state.counters["slow_frames_streaming"] = streaming[1].get<double>();
    state.counters["final_render_ms"] = final_render_ms;
    state.counters["longest_frame_overall_ms"] = overall[0].get<double>();
    state.counters["slow_frames_overall"] = overall[1].get<double>();
    state.counters["opened_to_end_shown_ms"] = end_shown_ms;
    state.counters["opened_to_stored_answer_ms"] = opened_ms;
  }
}
BENCHMARK(BM_LongAnswerInWebKitGtk)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
