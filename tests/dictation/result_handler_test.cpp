// The result handler on fakes: what is pasted, in which order the interface
// goes idle, the paste happens and the history hears of it, and how results
// without usable speech or with failures end.
#include <gtest/gtest.h>

#include "captured_log.h"
#include "dictation/result/result_handler.h"
#include "dictation/result/session_state.h"
#include "dictation/shaping/traditional_chinese.h"
#include "dictation_fixture.h"
#include "history/voice_input_commit.h"
#include "support/speech_section.h"

namespace orvane::dictation::test {
namespace {

using orvane::test::CapturedLog;

// Runs handle_asr_result to its end on the fixture's fakes. Clipboard writes go into the same
// journal as events, window messages and notifications, so comparing two positions in it proves an
// order between a paste and anything else that was announced.
class ResultHandlerTest : public DictationTest {
 protected:
  ResultHandlerTest() {
    // This is what the user had before the dictation; the paste has to put it back once the
    // dictated text has been delivered.
    clipboard.hold_text("user clipboard");
    clipboard.on_write([this] { journal.add("clipboard " + clipboard.writes().back()); });
    // The handler takes over while a dictation counts as processing, so each test can see whether
    // its road clears that flag or leaves it set.
    recording_state->mark_processing();
  }

  // `with`: other services than the fixture's (another corrector).
  void handle(asr::AsrOutcome outcome, std::vector<std::int16_t> samples, std::string trigger = "keyboard_presshold",
              DictationServices* with = nullptr) {
    // The samples go into a member because the result refers to them without owning them; the
    // buffer has to outlive the coroutine that is run below.
    samples_ = std::move(samples);
    AsrResult result;
    result.outcome = std::move(outcome);
    result.reference_instant = runtime.clock().now_monotonic();
    result.samples = samples_;
    result.trigger_source = std::move(trigger);
    result.latency = std::make_shared<recording::VoiceInputLatency>("session-1", runtime.clock().now_monotonic(),
                                                                    runtime.clock());
    run(handle_asr_result(with ? *with : services, std::move(result)));
  }

  // A constant level of 300 counts as sound, not as a silent microphone. The length is taken at 48
  // kHz, so 2 seconds give 96,000 samples.
  static std::vector<std::int16_t> speech(double seconds) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 48000), 300);
  }

 private:
  std::vector<std::int16_t> samples_;
};

TEST_F(ResultHandlerTest, DictationIsShapedPastedAfterIdleAndCommitted) {
  set_config([](config::AppConfig& c) {
    c.text_normalization_enabled = true;
    c.text_normalization_rules = "开会 => 开个会";
  });
  // With a record staged, the commit has to fill in that record instead of adding one, which is
  // why the checks below look for transcription-updated and for the staged id.
  const std::string id = stage_protected_record();
  recording_state->set_processing_trigger_source("keyboard_presshold");
  const std::size_t log_start = CapturedLog::instance().mark();
  // Without a correction pass too, the paste's keys are marked as the app's own.
  std::vector<bool> injecting_at_writes;
  // The journal line is written here as well because the order checks below search for the
  // clipboard entry. Reading the flag inside the hook samples it at the moment of the write; after
  // the run it is already cleared.
  clipboard.on_write([&] {
    journal.add("clipboard " + clipboard.writes().back());
    injecting_at_writes.push_back(dictation_state->injecting_text->load());
  });

  handle(asr::AsrFinal{"嗯我们开会"}, speech(2));

  // One entry is the dictated text and the other the restore of the user's clipboard, so the flag
  // has to span both writes and not just the key presses.
  EXPECT_EQ(injecting_at_writes, (std::vector<bool>{true, true}));
  EXPECT_FALSE(dictation_state->injecting_text->load());
  EXPECT_EQ(clipboard.writes(), (std::vector<std::string>{"text 嗯我们开个会", "snapshot 1"}));
  EXPECT_EQ(clipboard.text(), "user clipboard");
  // The size is asserted, not just expected, because the next line indexes into the list.
  ASSERT_EQ(keys.sent().size(), 4u);
  EXPECT_EQ(keys.sent()[1].vk, 0x56u);
  const int idle = journal.find("event recording-status-changed \"idle\"");
  const int paste = journal.find("clipboard text 嗯我们开个会");
  const int updated = journal.find("event transcription-updated");
  // A missing idle entry would give a negative position and still pass the comparison with the
  // paste. Once idle is known to be present, the two comparisons that follow also prove that the
  // paste and the update were found.
  ASSERT_GE(idle, 0);
  EXPECT_LT(idle, paste);
  EXPECT_LT(paste, updated);
  // The main window is told the text as recognised, while the clipboard and the record's text
  // carry the form after the rules.
  EXPECT_TRUE(journal.has("window main transcription-saved \"嗯我们开会\""));
  EXPECT_FALSE(recording_state->processing());
  EXPECT_FALSE(recording_state->has_processing_trigger_source()) << "the capture buffers are reset with their trigger";
  EXPECT_FALSE(recording_state->has_pending_voice_input_record());

  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  // The same id and a single record show that the staged entry was completed in place.
  EXPECT_EQ(stored[0].id, id);
  EXPECT_EQ(stored[0].status, "success");
  // The final text and the normalized text agree here because no correction changed the text after
  // the rules; the original keeps what the recogniser said.
  EXPECT_EQ(stored[0].text, "嗯我们开个会");
  EXPECT_EQ(stored[0].normalized_text, "嗯我们开个会");
  EXPECT_EQ(stored[0].original_text, "嗯我们开会");

  const std::string log = CapturedLog::instance().since(log_start);
  // Lengths are counted in characters, not bytes: 嗯我们开会 is 5 and 嗯我们开个会 is 6, although each
  // character takes three bytes in UTF-8.
  EXPECT_NE(log.find("[Text Normalization] Applied 1 rules: 5 chars -> 6 chars"), std::string::npos);
  EXPECT_NE(log.find("[Inject] Success: *** (6 chars)"), std::string::npos);
  // This prefix is shared by the recognised and the shaped text, so one search rules out both.
  EXPECT_EQ(log.find("嗯我们"), std::string::npos) << "dictated text never reaches the log";
  std::size_t at = 0;
  for (const char* stage : {"asr_result_handler_started", "alt_key_release_delay_completed", "processing_ui_finished",
                            "injection_started", "clipboard_backup_completed", "clipboard_write_completed",
                            "paste_shortcut_posted", "clipboard_restore_completed",
                            "history_wav_encode_skipped_protected", "history_commit_scheduled",
                            "voice_input_foreground_finished", "history_commit_completed",
                            "voice_input_pipeline_finished"}) {
    // Each search starts where the previous stage was found, so the list is checked for order as
    // well as presence. After one missing stage the position is npos and the remaining stages fail
    // too; the first failure is the one to read.
    at = log.find(stage, at);
    EXPECT_NE(at, std::string::npos) << stage;
  }
}

// The provider and model stored with a dictation are the live configuration's,
// named as the recording names them.
TEST_F(ResultHandlerTest, RecordsNameTheLiveSpeechModel) {
  struct Case {
    const char* name;
    nlohmann::json speech;  // the speech section's keys
    // Empty when no model can be named for the selected provider.
    std::optional<std::string> model;
  };
  // Blank models are treated differently by kind of service: soniox keeps its \" \" as stored,
  // while a custom service skips its blank model and the blank list entry, then trims \" x \" to
  // \"x\". A custom entry whose id lacks the expected prefix gives no model even though it has one
  // set.
  const Case cases[] = {
      {"local model", {{"provider", "local"}}, "sensevoice"},
      {"blank service model kept as stored", {{"provider", "soniox"}, {"soniox", {{"model", " "}}}}, " "},
      {"account service without a model", {{"provider", "orvane_member"}, {"orvane_member", {{"model", nullptr}}}},
       "orvane-asr"},
      {"custom service falls back to its first listed model",
       nlohmann::json::parse(R"({"provider": "custom_asr_provider_1", "custom_providers": [
         {"id": "custom_asr_provider_1", "name": "", "model": " ", "models": ["", " x "]}]})"),
       "x"},
      {"custom id without the custom prefix",
       nlohmann::json::parse(R"({"provider": "mine", "custom_providers": [{"id": "mine", "name": "", "model": "m"}]})"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    set_config([&](config::AppConfig& config) { orvane::test::patch_speech_section(config, c.speech); });
    auto [provider, model] = current_asr_selection(state.get());
    // The expected provider is read back from the live configuration, so the table only has to
    // spell out the model.
    EXPECT_EQ(provider,
              state->config->with([](const config::AppConfig& config) { return config::asr_provider_id(config); }))
        << c.name;
    EXPECT_EQ(model, c.model) << c.name;
  }
}

TEST_F(ResultHandlerTest, TraditionalChineseLocaleConvertsThePastedText) {
  set_config([](config::AppConfig& c) { c.language = "zh_TW"; });
  handle(asr::AsrFinal{"这是简体中文"}, speech(2));
  // The first write is the dictated text; the restore of the user's clipboard comes after it.
  EXPECT_EQ(clipboard.writes().front(), "text 這是簡體中文");
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  // Nothing was staged in this test, so the commit adds a record and announces it as added, not
  // updated.
  EXPECT_TRUE(journal.has("event transcription-added"));
  EXPECT_EQ(stored[0].original_text, "这是简体中文") << "the final text differs from the original";
}

// The locale is matched without regard to case, surrounding blanks or the choice of underscore or
// hyphen. A bare \"zh\", \"system\" and a missing locale do not convert, and then the text comes
// back unchanged.
TEST(TraditionalChineseLocale, OnlyTraditionalLocalesConvert) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"zh_TW", true}, {" ZH-Hant ", true}, {"zh-hk", true}, {"zh-MO", true},
      {"zh-CN", false}, {"zh", false},      {"system", false}, {std::nullopt, false}};
  for (const auto& [locale, traditional] : cases) {
    EXPECT_EQ(is_traditional_chinese_locale(locale), traditional) << locale.value_or("none");
    EXPECT_EQ(to_traditional_chinese_if_locale("简体", locale), traditional ? "簡體" : "简体");
  }
}

// Two dictations in a row with the same settings: the first is not altered by shaping and the
// second is, which decides whether an original is stored.
TEST_F(ResultHandlerTest, PlainDictationKeepsNoOriginalAndTypesWithDirectInput) {
  set_config([](config::AppConfig& c) {
    c.use_direct_input = true;
    c.remove_trailing_period = true;
  });
  handle(asr::AsrFinal{"hello"}, speech(2));
  EXPECT_EQ(typing.typed(), u"hello");
  // Direct input must leave the user's clipboard alone, so there is neither a text write nor a
  // restore.
  EXPECT_TRUE(clipboard.writes().empty());
  auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  // An original is stored only when it differs from the final text; \"hello\" has no trailing
  // period to remove.
  EXPECT_EQ(stored[0].original_text, std::nullopt);
  EXPECT_FALSE(stored[0].audio_file.empty());

  handle(asr::AsrFinal{"好的。"}, speech(2));
  // The typing fake accumulates, so the second dictation is seen appended to the first, without
  // its period.
  EXPECT_EQ(typing.typed(), u"hello好的");
  stored = records();
  // The newest record is first in the list: index 0 is now the second dictation, which has an
  // original because its period was removed.
  EXPECT_EQ(stored[0].original_text, "好的。");
}

TEST_F(ResultHandlerTest, ResultsWithoutSpeechPasteNothing) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> samples;
    std::string transcript;
    const char* notification;  // nullptr: none
    const char* stored_status;  // nullptr: no record
  };
  // Silence outranks the transcript: three seconds of zeros that yielded 嗯嗯 are reported as a
  // microphone error and the text is dropped. With audible audio and no text, length decides: 7
  // seconds leave an \"empty\" record, 4.9 seconds leave nothing.
  const Case cases[] = {
      {"no audio", {}, "text", nullptr, nullptr},
      {"all zeros, empty", std::vector<std::int16_t>(38400, 0), "", "notification microphone-error system", nullptr},
      {"all zeros with text", std::vector<std::int16_t>(3 * 48000, 0), "嗯嗯", "notification microphone-error system",
       nullptr},
      {"7 s of speech, empty", speech(7), "", nullptr, "empty"},
      {"4.9 s of speech, empty", speech(4.9), "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = records().size();
    // The journal and the history grow across the cases, so each case looks only at the entries
    // added after this point and at the change in the record count.
    const int journal_start = static_cast<int>(journal.entries().size());
    handle(asr::AsrFinal{c.transcript}, c.samples);
    EXPECT_TRUE(clipboard.writes().empty());
    const auto entries = journal.entries();
    const std::vector<std::string> tail(entries.begin() + journal_start, entries.end());
    // Whatever the reason for pasting nothing, the interface has to leave its processing state,
    // even when there was no audio at all.
    EXPECT_NE(std::find(tail.begin(), tail.end(), "event recording-status-changed \"idle\""), tail.end());
    const bool notified = c.notification && std::find(tail.begin(), tail.end(), c.notification) != tail.end();
    EXPECT_EQ(notified, c.notification != nullptr);
    const auto after = records();
    EXPECT_EQ(after.size(), before + (c.stored_status ? 1 : 0));
    if (c.stored_status) {
      EXPECT_EQ(after[0].status, c.stored_status);
      EXPECT_EQ(after[0].text, history::kNoTextNotice);
    }
  }
}

TEST_F(ResultHandlerTest, TextEmptiedByRulesFinalisesThePendingRecordAsEmpty) {
  set_config([](config::AppConfig& c) {
    c.text_normalization_enabled = true;
    // The rule matches the whole text and leaves nothing that could be pasted, so the dictation
    // becomes empty only after recognition has succeeded.
    c.text_normalization_rules = "^.*$ => \\s";
  });
  // The staged record is already in the history; this road has to close it as \"empty\" so that it
  // does not stay pending.
  stage_protected_record();
  handle(asr::AsrFinal{"嗯"}, speech(2));
  EXPECT_TRUE(clipboard.writes().empty());
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "empty");
  EXPECT_TRUE(journal.has("event recording-status-changed \"idle\""));
}

TEST_F(ResultHandlerTest, FailureKeepsTheAudioInAnErrorRecord) {
  handle(asr::AsrServiceFailure{"转写失败: 模型出错"}, speech(2));
  EXPECT_FALSE(recording_state->processing());
  EXPECT_TRUE(journal.has("event recording-status-changed \"idle\""));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "error");
  // The shown text loses the leading 转写失败 label, while the error message keeps the full wording.
  EXPECT_EQ(stored[0].text, "模型出错");
  EXPECT_EQ(stored[0].error_message, "转写失败: 模型出错");
  // The count of running history jobs has to return to zero on the failure road as well.
  EXPECT_EQ(recording_state->history_jobs_in_flight(), 0u);
}

TEST_F(ResultHandlerTest, OnlyADeliveredPasteTellsTotalRecallWithTheRecordingsFocus) {
  input::FocusInfo chat;
  chat.app_name = "WeChat";
  chat.window_title = "Alice";
  recording_state->set_recording_focus(std::make_shared<const input::FocusInfo>(chat));
  std::vector<std::pair<std::optional<input::FocusInfo>, std::string>> noted;
  services.note_capture_trigger = [&](std::optional<input::FocusInfo> target, std::string_view source) {
    noted.emplace_back(std::move(target), source);
  };
  // Only the next text write fails, so the first dictation is not delivered and the second one is.
  clipboard.fail_next_text_write("clipboard locked");
  handle(asr::AsrFinal{"没贴上"}, speech(2));
  EXPECT_TRUE(noted.empty()) << "a failed paste raises no trigger";

  // The first dictation ended the processing state, so it is set again before another result is
  // handled.
  recording_state->mark_processing();
  handle(asr::AsrFinal{"你好"}, speech(2));
  ASSERT_EQ(noted.size(), 1u);
  // The target is the focus noted for the recording at the top of the test, not one looked up when
  // the paste happens.
  EXPECT_EQ(noted[0].first, chat);
  EXPECT_EQ(noted[0].second, "voice_input_paste");
}

TEST_F(ResultHandlerTest, ANewerRecordingKeepsItsInterfaceButTheTextIsStillPasted) {
  // An empty optional means the recording was admitted. From here on the interface belongs to it,
  // and the older result may paste and store its text but may not announce idle or clear the
  // processing flag.
  EXPECT_EQ(recording_state->try_begin_recording(), std::nullopt);
  handle(asr::AsrFinal{"late text"}, speech(2));
  EXPECT_EQ(clipboard.writes().front(), "text late text");
  EXPECT_FALSE(journal.has("event recording-status-changed"));
  EXPECT_TRUE(recording_state->processing());
  EXPECT_EQ(records().size(), 1u);
}

// A press during the paste's clipboard-restore wait starts a recording,
// which aborts the dictation task it finds: the pasted text keeps its record.
TEST_F(ResultHandlerTest, ARecordingStartedDuringTheRestoreWaitLeavesTheRecord) {
  bool aborted_a_task = false;
  clipboard.on_write([&] {
    // Only the write of the dictated text plays the key press; the later restore also passes
    // through this hook and must not trigger it.
    if (!clipboard.writes().back().starts_with("text ")) return;
    if (auto task = recording_state->take_asr_task()) {  // what the next recording's start does
      task->abort();
      aborted_a_task = true;
    }
  });
  const std::vector<std::int16_t> samples = speech(3);  // the result only borrows them
  AsrResult result;
  result.outcome = asr::AsrFinal{"first dictation"};
  result.reference_instant = runtime.clock().now_monotonic();
  result.samples = samples;
  result.trigger_source = "keyboard_toggle";
  // The task is stored in the recording state and not run through handle(), so that the hook could
  // find and abort it if the handler had not let go of it before pasting.
  recording_state->put_asr_task(runtime.spawn(handle_asr_result(services, std::move(result))));
  // Time is advanced in 50 ms steps so that the waits inside the paste can elapse. The limit of
  // 200 steps, 10 seconds of fake time, ends the loop if no record ever appears.
  for (int step = 0; step < 200 && records().empty(); ++step) {
    runtime.run_until_idle();
    runtime.advance(std::chrono::milliseconds(50));
  }
  runtime.run_until_idle();
  // At the moment of the write the state must no longer hold the task. If it did, the abort would
  // cut the handler off before the history commit.
  EXPECT_FALSE(aborted_a_task);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].text, "first dictation");
}

TEST_F(ResultHandlerTest, UnavailableCorrectionPastesTheShapedWorkingText) {
  set_config([](config::AppConfig& c) {
    c.remove_trailing_period = true;
    config::AiConfig ai;
    ai.correction = config::AiCorrectionSettings{};
    ai.correction->enabled = true;
    ai.correction->provider = "openai";
    c.ai = ai;
  });
  const std::size_t log_start = CapturedLog::instance().mark();
  handle(asr::AsrFinal{"纠正我。"}, speech(2), "keyboard_toggle");
  // The fallback is the text after shaping, not the raw transcript: the trailing period is gone
  // although no correction took place.
  EXPECT_EQ(clipboard.writes().front(), "text 纠正我");
  EXPECT_FALSE(dictation_state->injecting_text->load());
  const std::string log = CapturedLog::instance().since(log_start);
  EXPECT_NE(log.find("[AI Correction] AI call failed, pasting original text"), std::string::npos);
  EXPECT_NE(log.find("[AI Correction] Pasting final text: *** (3 chars)"), std::string::npos);
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  // A failed correction leaves no corrected text in the record, while the original is still kept
  // because shaping changed the text.
  EXPECT_EQ(stored[0].ai_corrected_text, std::nullopt);
  EXPECT_EQ(stored[0].original_text, "纠正我。");
}

// A corrector whose every call succeeds with the same answer.
class CorrectsEverything final : public DictationCorrector {
 public:
  // Answers yes for whatever settings and trigger it is given, so the correction road is taken
  // regardless of how the real choice is made.
  bool runs_for(const config::AppConfig&, std::string_view) override { return true; }
  boost::asio::awaitable<CorrectionAnswer> correct(std::string, config::AppConfig, std::optional<std::string>,
                                                   std::string_view) override {
    CorrectionAnswer answer;
    answer.succeeded = true;
    answer.text = "纠正好了";
    answer.model = "model-x";
    co_return answer;
  }
};

TEST_F(ResultHandlerTest, ASuccessfulCorrectionIsReportedWithItsModelAndDuration) {
  set_config([](config::AppConfig& c) {
    config::AiConfig ai;
    ai.correction = config::AiCorrectionSettings{};
    ai.correction->enabled = true;
    ai.correction->provider = "openai";
    c.ai = ai;
  });
  CorrectsEverything corrects;
  std::vector<std::pair<std::string, std::uint64_t>> reported;
  // The arguments are positional and must follow the order of the members in DictationServices.
  // Apart from the corrector and the callback that collects reports, these are the fixture's own
  // objects, so its clipboard and journal still observe the run.
  DictationServices correcting{state, recording_state, dictation_state, audio_thread, events, windows, output, corrects, recognizers, runtime.clock(), {},
                                [&reported](const std::string& model, std::uint64_t latency_ms) {
                                  reported.emplace_back(model, latency_ms);
                                },
                                {},
                                {},
                                {}};
  handle(asr::AsrFinal{"纠正我"}, speech(2), "keyboard_toggle", &correcting);
  EXPECT_EQ(clipboard.writes().front(), "text 纠正好了");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, "model-x");
}

TEST_F(ResultHandlerTest, InterimTextOnlyReachesTheOverlay) {
  handle(asr::AsrInterim{"部分"}, speech(1));
  // The whole journal is compared, which also rules out a paste, an idle event and any history
  // event for an interim result.
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"window overlay status-change \"processing\"",
                                                         "window overlay partial-text \"部分\""}));
  // The final result is still to come, so the dictation has to go on counting as processing.
  EXPECT_TRUE(recording_state->processing());
}

}  // namespace
}  // namespace orvane::dictation::test
