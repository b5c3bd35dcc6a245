#include "app/ipc/ai_commands.h"

#include "ai/correction_test.h"
#include "ai/openrouter_endpoints.h"
#include "app/ipc/config_argument.h"
#include "chat/test_ai_chat_command.h"
#include "config/name_tables.h"
#include "core/runtime/blocking.h"
#include "memory/dictation_memory.h"
#include "skills/prompt/voice_input_skills.h"
#include "skills/skills_cache.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

namespace {

using json = nlohmann::json;

}  // namespace

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

platform::CommandTask test_ai_correction(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto config = app_config_arg(call, "config");
  if (!config) co_return fail(config.error());
  auto test_text = call.optional_arg<std::string>("testText");
  if (!test_text) co_return fail(test_text.error());

  // The prompt carries the same dictionary, style and skills as a dictation's.
  auto read_memory = [] { return std::pair{memory::dictionary_prompt_lines(), memory::style_text()}; };
  auto [dictionary, style] = co_await core::runtime::spawn_blocking(std::move(read_memory));
  config::SkillsSection skills = skills::voice_skills_section(
      skills::cached_skills(**state), config::parse_organize_level(config->voice_input_organize_level));
  ai::CorrectionTestContext context{(*state)->auth_token->get(), std::move(dictionary), std::move(style),
                                    std::move(skills)};
  auto report = co_await ai::test_ai_correction(std::move(*config), std::move(*test_text), std::move(context));
  if (!report) co_return fail(report.error());
  co_return json(std::move(*report));
}

platform::CommandTask test_ai_chat(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto config = app_config_arg(call, "config");
  if (!config) co_return fail(config.error());
  auto context = call.arg<std::string>("context");
  if (!context) co_return fail(context.error());
  auto question = call.arg<std::string>("question");
  if (!question) co_return fail(question.error());

  // The assistant's prompt carries the user's dictionary, memory and skills
  // (all of them, whatever the dictation's organise level).
  std::shared_ptr<state::AppState> app_state = *state;
  const auto level = config::parse_organize_level(config->voice_input_organize_level);
  auto prompt_inputs = [app_state, level] {
    return chat::AssistantPromptInputs{memory::dictionary_text(), memory::style_text(),
                                       skills::voice_skills_section(skills::cached_skills(*app_state), level)};
  };
  chat::AiChatTestSources sources{app_state->auth_token->get(), std::move(prompt_inputs)};
  auto report = co_await chat::test_ai_chat_command(std::move(*config), std::move(*context), std::move(*question),
                                                    std::move(sources));
  if (!report) co_return fail(report.error());
  co_return json(std::move(*report));
}

platform::CommandTask list_openrouter_model_endpoints(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto model = call.arg<std::string>("model");
  if (!model) co_return fail(model.error());
  config::AppConfig config = (*state)->config->with([](const config::AppConfig& live) { return config::clone_app_config(live); });
  auto listed = co_await ai::list_openrouter_model_endpoints(std::move(config), std::move(*model));
  if (!listed) co_return fail(listed.error());
  co_return platform::CommandOutput::json_text(listed->dump());
}

#pragma GCC diagnostic pop

}  // namespace orvane::app::ipc
