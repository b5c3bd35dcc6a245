// An assistant recording after recognition on fakes: the processing record,
// the "not configured" ending when no provider can answer, the default
// command for a key press without speech, and what a failed run tells the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dictation/assistant/run_failure.h"
#include "dictation/result/result_handler.h"
#include "dictation_fixture.h"

namespace orvane::dictation::test {
namespace {

class AssistantRoadTest : public DictationTest {
 protected:
  AssistantRoadTest() { state->is_processing->store(true); }

  void handle(std::string transcript, std::vector<std::int16_t> samples) {
    samples_ = std::move(samples);
    AsrResult result;
    result.outcome = asr::AsrFinal{std::move(transcript)};
    result.reference_instant = runtime.clock().now_monotonic();
    result.samples = samples_;
    result.trigger_source = "keyboard_presshold_assistant";
    run(handle_asr_result(services, std::move(result)));
  }

  static std::vector<std::int16_t> speech(double seconds) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 48000), 300);
  }

 private:
  std::vector<std::int16_t> samples_;
};

TEST_F(AssistantRoadTest, WithoutAProviderTheProcessingRecordEndsNotConfigured) {
  struct Case {
    const char* name;
    std::function<void(config::AppConfig&)> configure;
  };
  const Case cases[] = {
      {"no AI section", [](config::AppConfig&) {}},
      {"provider none", [](config::AppConfig& c) { c.ai.emplace().input_assistant.emplace().provider = "none"; }},
      {"blank provider", [](config::AppConfig& c) { c.ai.emplace().input_assistant.emplace().provider = "  "; }},
      {"provider without its key",
       [](config::AppConfig& c) { c.ai.emplace().input_assistant.emplace().provider = "deepseek"; }},
      {"member without a login",
       [](config::AppConfig& c) {
         c.ai.emplace().input_assistant.emplace().provider = "orvane_member";
         c.auth.emplace().user.emplace();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_config([&](config::AppConfig& config) {
      config = config::AppConfig{};
      c.configure(config);
    });
    state->is_processing->store(true);
    const int start = static_cast<int>(journal.entries().size());
    handle("把这段翻译成英文", speech(2));

    const auto entries = journal.entries();
    const std::vector<std::string> tail(entries.begin() + start, entries.end());
    auto at = [&](std::string_view prefix) {
      for (std::size_t i = 0; i < tail.size(); ++i)
        if (tail[i].starts_with(prefix)) return static_cast<int>(i);
      return -1;
    };
    const int added = at("event transcription-added {");
    const int updated = at("event transcription-updated {");
    const int idle = at("event recording-status-changed \"idle\"");
    const int notice = at("notification llm-not-configured -");
    ASSERT_GE(added, 0);
    EXPECT_NE(tail[added].find("\"status\":\"processing\""), std::string::npos);
    EXPECT_NE(tail[added].find("\"text\":\"正在zov...\""), std::string::npos);
    EXPECT_LT(added, updated);
    EXPECT_LT(updated, idle);
    EXPECT_LT(idle, notice);
    EXPECT_EQ(at("clipboard"), -1);
    EXPECT_FALSE(state->is_processing->load());
    EXPECT_FALSE(state->pending_assistant_record_id->get().has_value());

    const auto stored = records();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0].record_type, "voice_assistant");
    EXPECT_EQ(stored[0].status, "error");
    EXPECT_EQ(stored[0].text, "未配置可用的大模型");
    EXPECT_EQ(stored[0].error_message, "未配置可用的大模型");
    EXPECT_EQ(stored[0].voice_instruction, "把这段翻译成英文");
    EXPECT_EQ(stored[0].duration_ms, 2000u);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / core::kConfigDirName / stored[0].audio_file));
  }
}

TEST_F(AssistantRoadTest, AKeyPressWithoutSpeechBecomesTheDefaultCommand) {
  for (const char* transcript : {"   ", "嗯"}) {
    SCOPED_TRACE(transcript);
    handle(transcript, speech(0.4));
    const auto stored = records();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0].voice_instruction, "zov");
  }
}

TEST_F(AssistantRoadTest, ANewRecordingKeepsItsInterfaceButTheRecordIsStillFinalised) {
  state->is_recording->store(true);
  handle("帮我总结", speech(1.5));
  EXPECT_FALSE(journal.has("event recording-status-changed"));
  EXPECT_FALSE(journal.has("notification"));
  const auto stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "error");
}

TEST_F(AssistantRoadTest, ARecordTheStoreRefusesLeavesNoAudioBehind) {
  const auto config_dir = dir.path() / core::kConfigDirName;
  std::filesystem::create_directories(config_dir);
  { std::ofstream(config_dir / "transcriptions.json") << "not json"; }
  handle("帮我总结", speech(1));
  EXPECT_FALSE(journal.has("event transcription-added"));
  EXPECT_TRUE(journal.has("notification llm-not-configured"));
  const auto recordings = config_dir / "recordings";
  EXPECT_TRUE(!std::filesystem::exists(recordings) || std::filesystem::is_empty(recordings));
}

TEST(AssistantFailure, NoticesByStatusTimeoutAndTheShortenedFailure) {
  const std::string url_failure =
      "connection to https://api.example.com/v1/chat/completions failed while sending the body: broken pipe, gave up";
  struct Case {
    std::string provider;
    std::string failure;
    std::string message;
  };
  const Case cases[] = {
      {"openai", "HTTP 401 from the model", "API Key 无效或无权限访问"},
      {"openai", "Unauthorized", "API Key 无效或无权限访问"},
      {"openai", "status 403", "API Key 权限不足"},
      {"openai", "404 after a timeout", "API 端点不存在或模型 ID 错误"},
      {"openai", "request timeout", "请求超时，请检查网络连接"},
      {"openai", "Timeout", "AI 处理失败: Timeout"},
      {"openai", "status 400", "请求格式错误，请检查模型配置"},
      {"openai", url_failure, "AI 处理失败: connection to *** failed while sending the body: broken pipe..."},
      {"orvane_member", "{\"error\":\"RATE_LIMIT_EXCEEDED\"}", "请求过于频繁，请稍后再试"},
      {"orvane_member", "upstream 504", "模型响应超时，请稍后重试"},
      {"openai", "upstream 504", "AI 处理失败: upstream 504"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    const AssistantNotice notice = classify_assistant_failure(c.provider, c.failure);
    EXPECT_EQ(notice.kind, "llm-error");
    EXPECT_EQ(notice.message, c.message);
  }
}

}  // namespace
}  // namespace orvane::dictation::test
