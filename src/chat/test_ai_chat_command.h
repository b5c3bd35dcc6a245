#pragma once
// The settings page's check of the voice assistant's language model: one
// single-turn request with the configuration being edited (never the stored
// one), answered with a report of the provider, model, question, answer,
// time taken and token counts, or the message the user sees.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "chat/wire/answer_readers.h"
#include "config/app_config.h"
#include "config/dictionary/prompt_sections.h"
#include "core/result.h"

namespace orvane::chat {

// What the voice-assistant prompt adds from the user's own files.
struct AssistantPromptInputs {
  std::string dictionary_text;  // "dictionary.md" as written; empty when unreadable
  std::string style_text;       // "style.md"; empty when unreadable
  config::SkillsSection skills;  // over a copy of the cached skills; unset: none
};

// What the test takes from outside the chat module.
struct AiChatTestSources {
  std::optional<std::string> login_token;  // the account provider's credential
  // Reads files: run on the blocking pool, and only once the test is sure
  // to send (reading a missing core memory file creates it).
  std::function<AssistantPromptInputs()> prompt_inputs;
};

// The voice-assistant prompt, then the dictionary, memory and skills sections.
std::string voice_assistant_system_prompt(const AssistantPromptInputs& inputs);

// "✅ 测试成功！..." with "(无)" for an empty context, the elapsed time and,
// when all three counts came, the token usage.
std::string ai_chat_test_report(std::string_view provider, std::string_view model, std::string_view context,
                                std::string_view question, std::string_view answer, std::chrono::milliseconds elapsed,
                                const AiChatUsage& usage);

// The report, or the failure message (the command's error text).
boost::asio::awaitable<Result<std::string>> test_ai_chat_command(config::AppConfig config, std::string context,
                                                                 std::string question, AiChatTestSources sources);

}  // namespace orvane::chat
