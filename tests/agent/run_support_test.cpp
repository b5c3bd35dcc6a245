// The texts around a voice-assistant run: the failure notice, the account
// service's error classes, and where a reply bundle may still be pasted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/delivery.h"
#include "agent/run_support.h"
#include "input/fake/scripted_desktop.h"
#include "input/keys.h"
#include "log/log.h"

namespace orvane::agent {
namespace {

using input::FocusInfo;

TEST(AgentRunSupport, FailureNotices) {
  struct Case {
    const char* code;
    std::optional<std::string> detail;
    const char* notice;
  };
  const Case cases[] = {
      {"llm-error", R"({"message":"模型不可用","code":7})", "模型不可用"},
      {"llm-error", R"({"message":3})", R"({"message":3})"},
      {"llm-error", "plain words", "plain words"},
      {"llm-error", R"(["message"])", R"(["message"])"},
      {"llm-error", "42", "42"},
      {"llm-not-configured", std::nullopt, "未配置可用的大模型"},
      {"llm-error", std::nullopt, "zov处理失败，请重试"},
  };
  for (const Case& c : cases) EXPECT_EQ(agent_failure_notice(c.code, c.detail), c.notice) << c.code << " " << c.detail.value_or("-");
}

TEST(AgentRunSupport, AccountServiceBodies) {
  const AccountServiceFailure rate{"llm-error", "请求过于频繁，请稍后再试"};
  const AccountServiceFailure timeout{"llm-error", "模型响应超时，请稍后重试"};
  const AccountServiceFailure unavailable{"llm-error", "模型服务暂时不可用，请稍后重试"};
  struct Case {
    const char* body;
    std::optional<AccountServiceError> classified;
    std::optional<std::string> chat;
  };
  const Case cases[] = {
      {R"({"error":"NO_SESSION"})", AccountLoginExpired{}, "登录已过期，请重新登录后继续使用助理。"},
      {R"({"type":"authentication_error"})", AccountLoginExpired{}, "登录已过期，请重新登录后继续使用助理。"},
      {R"({"error":"Rate_Limit_Exceeded"})", rate, rate.message},
      {"rate_limit_exceeded after 504", rate, rate.message},
      {"upstream_timeout", timeout, timeout.message},
      {"request 15049 failed", timeout, timeout.message},
      {"502 and 504", timeout, timeout.message},
      {"Upstream_Error", unavailable, unavailable.message},
      {"bad gateway 502", unavailable, unavailable.message},
      {"something else", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(classify_account_service_error(c.body), c.classified);
    EXPECT_EQ(account_chat_error_message(c.body), c.chat);
  }
}

TEST(AgentRunSupport, NonBlankAnswers) {
  EXPECT_FALSE(is_non_blank(std::nullopt, true));
  EXPECT_FALSE(is_non_blank(std::string(" \n"), false));
  EXPECT_TRUE(is_non_blank(std::string(" \n"), true));
  EXPECT_TRUE(is_non_blank(std::string("ok"), false));
}

FocusInfo window(std::optional<std::uint32_t> id, std::optional<std::string> title = "Inbox") {
  return {"thunderbird", std::nullopt, "/usr/lib/thunderbird/thunderbird", 4242, id, "Mail", std::move(title)};
}

TEST(AgentRunSupport, PromptSummaryCountsThePartsAndNeverWritesTheFullPrompt) {
  using skills::SkillEntry;
  using skills::SkillScope;
  const auto skill = [](std::string name, std::string content, bool enabled,
                        SkillScope scope = SkillScope::voice_input) {
    SkillEntry entry;
    entry.name = std::move(name);
    entry.content = std::move(content);
    entry.scope = scope;
    entry.enabled = enabled;
    return entry;
  };
  const std::vector<SkillEntry> listed = {
      skill("译文", "翻译", true),          skill("Beta", "  b  ", true),
      skill("Alpha", "a", true),            skill("off", "x", false),
      skill("blank", " \n\t", true),       skill("assistant", "x", true, SkillScope::voice_assistant),
  };
  struct Case {
    std::optional<std::string_view> preference;
    std::vector<SkillEntry> skills;
    config::VoiceInputOrganizeLevel level;
    std::string_view counts_and_skills;
  };
  const Case cases[] = {
      {"  少用感叹号\n", listed, config::VoiceInputOrganizeLevel::strong,
       "organize_level=strong, dictionary_chars=6, preference_chars=5, memory_chars=2, skill_count=3, "
       "skill_names=Alpha, Beta, 译文"},
      {std::nullopt, {listed[3], listed[4], listed[5]}, config::VoiceInputOrganizeLevel::raw,
       "organize_level=raw, dictionary_chars=6, preference_chars=0, memory_chars=2, skill_count=0, skill_names=none"},
      {"", {}, config::VoiceInputOrganizeLevel::light,
       "organize_level=light, dictionary_chars=6, preference_chars=0, memory_chars=2, skill_count=0, skill_names=none"},
  };
  for (const Case& c : cases) {
    log::Capture capture;
    log_voice_input_prompt_summary("RetryTranscription",
                                   {.provider = "deepseek", .organize_level = c.level, .base_prompt = "纠正文本。",
                                    .full_prompt = "纠正文本。\n词典：张三 k8s SECRET-DICT", .dictionary = " 张三 k8s\n",
                                    .preference = c.preference, .memory = "\t记忆 ", .skills = c.skills});
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::debug);
    EXPECT_EQ(lines[0].message,
              fmt::format("[RetryTranscription] VoiceInput system prompt sent to provider=deepseek (debug, sanitized): "
                          "full_prompt_chars=27, base_prompt_chars=5, {}\n# base system prompt\n纠正文本。",
                          c.counts_and_skills));
  }
}

TEST(ReplyBundleFocus, TheSavedWindowMustStillBeInFront) {
  const std::string changed(kTargetWindowChanged);
  const std::string unverifiable(kFocusNotVerifiable);
  FocusInfo other_app = window(0x2a00003);
  other_app.app_name = "firefox";
  FocusInfo other_executable = window(0x2a00003);
  other_executable.app_executable = "/opt/thunderbird/thunderbird";
  FocusInfo no_executable = window(0x2a00003);
  no_executable.app_executable.reset();
  FocusInfo other_pid = window(std::nullopt);
  other_pid.app_pid = 4243;
  FocusInfo untitled = window(std::nullopt, std::nullopt);
  FocusInfo untitled_other_class = untitled;
  untitled_other_class.window_class = "Compose";
  struct Case {
    const char* name;
    std::optional<FocusInfo> saved, current;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"same window, new title", window(0x2a00003), window(0x2a00003, "Re: lunch"), std::nullopt},
      {"another window of the application", window(0x2a00003), window(0x2a00009), changed},
      {"another application", window(0x2a00003), other_app, changed},
      {"another executable", window(0x2a00003), other_executable, changed},
      {"executable unknown on one side", window(0x2a00003), no_executable, std::nullopt},
      {"saved with an id, current without", window(0x2a00003), window(std::nullopt), changed},
      {"no ids, same process and title", window(std::nullopt), window(std::nullopt), std::nullopt},
      {"no ids, another title", window(std::nullopt), window(std::nullopt, "Drafts"), changed},
      {"no ids, another process", window(std::nullopt), other_pid, changed},
      {"no titles, same class", untitled, untitled, std::nullopt},
      {"no titles, another class", untitled, untitled_other_class, changed},
      {"no foreground window", window(0x2a00003), std::nullopt, unverifiable},
      {"no saved target", std::nullopt, window(0x2a00003), unverifiable},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_bundle_focus_mismatch_message(c.saved, c.current), c.message) << c.name;
}

TEST(ReplyBundleFocus, TheFilesArePastedWithCtrlVOnlyIntoTheSavedWindow) {
  input::fake::ScriptedDesktop desktop;
  EXPECT_EQ(paste_attachment_via_shortcut(window(7), window(8), desktop), std::string(kTargetWindowChanged));
  EXPECT_TRUE(desktop.sent().empty());
  EXPECT_EQ(paste_attachment_via_shortcut(window(7), window(7), desktop), std::nullopt);
  const auto sent = desktop.sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].vk, input::kVkControl);
  EXPECT_TRUE(sent[0].down);
  EXPECT_EQ(sent[1].vk, std::uint32_t('V'));
  desktop.set_accept_limit(0);
  EXPECT_THAT(paste_attachment_via_shortcut(window(7), window(7), desktop).value_or(""),
              ::testing::StartsWith("Attachment paste shortcut failed: "));
}

TEST(ReplyBundleFocus, SettleDelaysByTrigger) {
  EXPECT_EQ(paste_settle_delay_ms("mouse_toggle"), 0);
  EXPECT_EQ(paste_settle_delay_ms("mouse_presshold_assistant"), 0);
  EXPECT_EQ(paste_settle_delay_ms("keyboard_presshold"), 0);
  EXPECT_EQ(paste_settle_delay_ms("keyboard_presshold_assistant"), 150);
  EXPECT_EQ(paste_settle_delay_ms("keyboard_toggle"), 150);
}

}  // namespace
}  // namespace orvane::agent
