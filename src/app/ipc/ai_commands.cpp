/*
 * Tries out the correction and the assistant with the configuration sent in the command, and lists
 * a model's OpenRouter endpoints with a copy of the running one. Both tests need the app state and
 * the skills cache, and add the user's dictionary, style, skills and login token to what they hand
 * on. The correction test reads the memory texts before it starts, while the assistant test passes
 * a function that reads them when called. The shape at the end describes the endpoint list to the
 * page.
 */
#include "app/ipc/ai_commands.h"

#include "agent/run_support.h"
#include "ai/correction_test.h"
#include "ai/openrouter_endpoints.h"
#include "total_recall/learning/outgoing_text.h"
#include "chat/test_ai_chat_command.h"
#include "config/name_tables.h"
#include "core/runtime/blocking.h"
#include "memory/dictation_memory.h"
#include "skills/prompt/voice_input_skills.h"
#include "skills/skills_cache.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

// g++ 12 reports a mismatched delete inside Asio's coroutine frame allocator
// for these coroutines; the frame is allocated and freed by the same class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

Task<std::string> test_ai_correction(CommandCall call, CorrectionTestArgs args) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto cache = call.managed(&ManagedStates::skills, "state");
  if (!cache) co_return fail(cache.error());
  // Points into `args`, which lives in the coroutine's frame, so it holds across the waits; the
  // configuration is moved out only in the last statement.
  config::AppConfig* config = &args.config.config;

  // The prompt carries the same dictionary, style and skills as a dictation's.
  auto read_memory = [] {
    return std::pair{total_recall::learning::outgoing_dictionary_prompt_lines(), memory::style_text()};
  };
  // Both texts are read in one blocking task, which keeps the file work off the coroutine's
  // thread.
  auto [dictionary, style] = co_await core::runtime::spawn_blocking(std::move(read_memory));
  const auto level = config::parse_organize_level(config->voice_input_organize_level);
  std::vector<skills::SkillEntry> cached = (*cache)->get();
  // Copies the dictionary and the style because both are moved into the context below. The skills
  // are selected here too, while `cached` is still whole. The function travels with the context,
  // so it must own what it logs.
  auto log_summary = [dictionary, style, level, prompt_skills = skills::select_voice_input_skills(cached, level, false)](
                         std::string_view provider, std::string_view base_prompt, std::string_view full_prompt) {
    // An empty style is logged as no preference. The view points at the captured copy and is good
    // for the length of the call.
    std::optional<std::string_view> preference;
    if (!style.empty()) preference = style;
    agent::log_voice_input_prompt_summary(
        "TestAICorrection", {.provider = provider, .organize_level = level, .base_prompt = base_prompt,
                             .full_prompt = full_prompt, .dictionary = dictionary, .preference = preference,
                             .memory = {}, .skills = prompt_skills});
  };
  // A missing token does not end the test; the empty optional is handed on.
  std::optional<std::string> login_token = co_await (*state)->auth_token->get_restored();
  // Building the skills section uses up `cached`, so anything else that needs the list has to take
  // it before this point.
  ai::CorrectionTestContext context{std::move(login_token), std::move(dictionary), std::move(style),
                                    skills::voice_skills_section(std::move(cached), level), std::move(log_summary)};
  co_return co_await ai::test_ai_correction(std::move(*config), std::move(args.test_text), std::move(context));
}

Task<std::string> test_ai_chat(CommandCall call, ChatTestArgs args) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  auto cache = call.managed(&ManagedStates::skills, "state");
  if (!cache) co_return fail(cache.error());
  config::AppConfig* config = &args.config.config;

  // The assistant's prompt carries the user's dictionary, memory and skills
  // (all of them, whatever the dictation's organise level).
  std::shared_ptr<state::AppState> app_state = *state;
  // Taken before the configuration is moved away at the end, and captured by value for the same
  // reason.
  const auto level = config::parse_organize_level(config->voice_input_organize_level);
  // Holds the cache and not its contents, so the skills, like the dictionary and style, are those
  // current when the function is called. No memory is read at this point.
  auto prompt_inputs = [skills = *cache, level] {
    return chat::AssistantPromptInputs{total_recall::learning::outgoing_dictionary_text(), memory::style_text(),
                                       skills::voice_skills_section(skills->get(), level)};
  };
  std::optional<std::string> login_token = co_await app_state->auth_token->get_restored();
  chat::AiChatTestSources sources{std::move(login_token), std::move(prompt_inputs)};
  co_return co_await chat::test_ai_chat_command(std::move(*config), std::move(args.context), std::move(args.question),
                                                std::move(sources));
}

Task<Answer<OpenRouterEndpoints>> list_openrouter_model_endpoints(CommandCall call, ModelArgs args) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  // Clones the configuration inside with(), so the request works on a snapshot: settings changed
  // while it waits do not affect it, and no reference to the live configuration is kept.
  config::AppConfig config = (*state)->config->with([](const config::AppConfig& live) { return config::clone_app_config(live); });
  auto listed = co_await ai::list_openrouter_model_endpoints(std::move(config), std::move(args.model));
  if (!listed) co_return fail(listed.error());
  co_return platform::CommandOutput::json_text(listed->dump());
}

#pragma GCC diagnostic pop

// The command above does not build its text from this shape, so a key renamed in the endpoint
// records has to be renamed here by hand.
boundary::Shape openrouter_endpoints_shape() {
  using boundary::object;
  using boundary::or_null;
  using boundary::shape;
  auto number = [] { return or_null(shape<double>()); };
  // Null can stand at two levels, for the whole group or for one figure in it: a reader must
  // accept null as well as p50 = 120 with p99 = null.
  auto percentiles = [&number] {
    return or_null(object({{"p50", number()}, {"p75", number()}, {"p90", number()}, {"p99", number()}}));
  };
  // One upstream provider of the model; null for what it did not report.
  return boundary::list_of(object({{"name", shape<std::string>()},
                                   {"provider_name", shape<std::string>()},
                                   {"tag", shape<std::string>()},
                                   {"status", or_null(shape<std::int64_t>())},
                                   {"supported_parameters", boundary::list_of(shape<std::string>())},
                                   {"uptime_last_30m", number()},
                                   {"uptime_last_5m", number()},
                                   {"uptime_last_1d", number()},
                                   {"latency_last_30m", percentiles()},
                                   {"throughput_last_30m", percentiles()}}));
}

}  // namespace orvane::app::ipc
