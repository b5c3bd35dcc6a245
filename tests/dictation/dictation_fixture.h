#pragma once
// A dictation on fakes: an owner-driven runtime on virtual time, the
// application state, a journal of events and clipboard writes in the order
// they happened, scripted recognisers and a history in a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "asr/asr_stream.h"
#include "core/config_dir.h"
#include "core/event_delivery.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "core/runtime/time.h"
#include "dictation/dictation_services.h"
#include "dictation/output/text_output.h"
#include "dictation/pipeline/recognizers.h"
#include "history/recovery_sidecar.h"
#include "history/store.h"
#include "input/fake/scripted_desktop.h"
#include "platform_fake/fake_clipboard.h"
#include "recording/recording_app.h"
#include "state/app_state.h"
#include "support/temp_dir.h"

namespace orvane::dictation::test {

// What happened, in order: "event <name> <payload>", "window <label> <event> <payload>",
// "clipboard <write>", "<window call>".
class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // Position of the first entry from `from` on that starts with `prefix`; -1 when none.
  int find(std::string_view prefix, int from = 0) const {
    std::lock_guard lock(mutex_);
    for (auto i = static_cast<std::size_t>(from); i < entries_.size(); ++i)
      if (entries_[i].starts_with(prefix)) return static_cast<int>(i);
    return -1;
  }
  bool has(std::string_view prefix) const { return find(prefix) >= 0; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class JournalDelivery final : public core::EventDelivery {
 public:
  explicit JournalDelivery(Journal& journal) : journal_(journal) {}
  Result<void> deliver(const std::optional<std::string>& window, std::string_view event,
                       std::string_view payload) override {
    journal_.add(window ? "window " + *window + " " + std::string(event) + " " + std::string(payload)
                        : "event " + std::string(event) + " " + std::string(payload));
    return {};
  }

 private:
  Journal& journal_;
};

// The shell's windows: all of them exist; what they are asked is journaled.
class FakeWindows final : public recording::RecordingUi {
 public:
  explicit FakeWindows(Journal& journal) : journal_(journal) {}
  Result<void> position_overlay_at_cursor_monitor() override {
    journal_.add("overlay at cursor");
    return {};
  }
  bool has_overlay() override { return true; }
  void move_overlay_offscreen() override { journal_.add("overlay off-screen"); }
  Result<void> set_overlay_mouse_passthrough(bool) override { return {}; }
  void raise_overlay_topmost() override {}
  Result<void> hide_notification() override { return {}; }
  boost::asio::awaitable<Result<void>> present_notification(std::string kind,
                                                            std::optional<std::string> message) override {
    journal_.add("notification " + kind + " " + message.value_or("-"));
    co_return Result<void>{};
  }
  bool has_main_window() override { return true; }
  Result<void> hide_agent_log() override { return {}; }

 private:
  Journal& journal_;
};

// A recogniser stream that answers after `delay` of virtual time.
struct StreamScript {
  std::function<asr::AsrOutcome(std::size_t samples)> answer = [](std::size_t) { return asr::AsrFinal{"text"}; };
  std::chrono::seconds delay{1};
};

class FakeRecognizers final : public SpeechRecognizers {
 public:
  StreamScript script;
  Result<CloudTranscript> cloud_answer = CloudTranscript{"cloud text", {}, {}, {}};
  std::atomic<int> opened{0}, open_now{0}, max_open{0}, cloud_calls{0};
  std::vector<std::size_t> chunk_sizes;  // samples per opened stream, in send order
  std::optional<std::string> open_failure;  // what opening a local stream fails with

  boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_local(asr::local::LocalAsrRequest) override;
  boost::asio::awaitable<Result<CloudTranscript>> transcribe_cloud(const config::AppConfig&, std::string,
                                                                   std::span<const std::int16_t>, std::uint32_t,
                                                                   std::vector<config::DictionaryEntry>,
                                                                   std::string_view) override {
    ++cloud_calls;
    co_return cloud_answer;
  }
  std::vector<std::string> diagnosed;  // "provider: failure"
  void diagnose_network(std::string_view provider_id, std::string_view failure) override {
    diagnosed.push_back(std::string(provider_id) + ": " + std::string(failure));
  }
};

class DictationTest : public ::testing::Test {
 protected:
  DictationTest();

  // Runs the task and everything it spawns to the end, moving virtual time as timers need.
  void run(boost::asio::awaitable<void> task);
  template <class T>
  T run_for(boost::asio::awaitable<T> task) {
    std::optional<T> value;
    run([](boost::asio::awaitable<T> inner, std::optional<T>& out) -> boost::asio::awaitable<void> {
      out.emplace(co_await std::move(inner));
    }(std::move(task), value));
    return std::move(*value);
  }

  void set_config(const std::function<void(config::AppConfig&)>& change);
  // A protected record as the stop writes it, pending in the state.
  std::string stage_protected_record();
  std::vector<history::TranscriptionRecord> records() const;

  orvane::test::TempDir dir;
  core::ScopedConfigBaseOverride config_base{dir.path()};
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  std::shared_ptr<recording::RecordingState> recording_state = std::make_shared<recording::RecordingState>();
  std::shared_ptr<DictationState> dictation_state = std::make_shared<DictationState>();
  std::shared_ptr<audio::AudioThreadSlot> audio_thread = std::make_shared<audio::AudioThreadSlot>();
  Journal journal;
  core::EventBus events{std::make_shared<JournalDelivery>(journal)};
  FakeWindows windows{journal};
  platform::fake::FakeClipboard clipboard;
  input::fake::ScriptedDesktop keys;
  platform::fake::FakeUnicodeKeyboard typing;
  TextOutput output{{clipboard, keys, typing, runtime.clock(), [](std::chrono::milliseconds) {}}};
  UnavailableCorrector corrector;
  FakeRecognizers recognizers;
  DictationServices services{state, recording_state, dictation_state, audio_thread, events, windows, output,
                             corrector, recognizers, runtime.clock(), {}, {}, {}, {}, {}};
};

}  // namespace orvane::dictation::test
