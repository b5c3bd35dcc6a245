/*
 * Runs the startup repairs and the startup model snapshot on values built in memory: a fake
 * autostart entry or an AppConfig filled in by the test. A repair answers whether it changed
 * something, so the tests check that answer together with the value left behind. A second run, or
 * input that is already in order, has to answer false. The autostart repair also touches a service
 * that can fail, so its answer can be an error instead.
 */
#include <gtest/gtest.h>

#include "result_text.h"

#include "app/startup/startup_repairs.h"
#include "log/log.h"
#include "platform_fake/fake_desktop_services.h"

namespace orvane::app::startup {
namespace {

using config::AppConfig;

// The steps share one fake entry and build on each other: no entry, an entry without the marker,
// the same entry after its repair, a marker among other arguments, then failing reads.
TEST(StartupRepairs, AutostartEntryGetsTheMarkerOnce) {
  platform::fake::FakeAutostart autostart;
  EXPECT_EQ(fix_autostart_registry(autostart), false);  // no entry: autostart is off

  // The outer spaces matter: the repaired command is trimmed before the marker is appended, while
  // the log message quotes the old value with its spaces.
  ASSERT_TRUE(autostart.write_command_line("  \"/opt/Orvane/orvane\" "));
  log::Capture capture;
  EXPECT_EQ(fix_autostart_registry(autostart), true);
  EXPECT_EQ(autostart.read_command_line().value(), "\"/opt/Orvane/orvane\" --autostart");
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{
                                    "[AutostartFix] Fixing registry: '  \"/opt/Orvane/orvane\" ' -> "
                                    "'\"/opt/Orvane/orvane\" --autostart'"}));
  EXPECT_EQ(fix_autostart_registry(autostart), false);

  // The marker counts wherever it stands among the arguments, so nothing is appended here.
  ASSERT_TRUE(autostart.write_command_line("orvane --autostart --other"));
  EXPECT_EQ(fix_autostart_registry(autostart), false);

  autostart.fail_reads("denied");
  EXPECT_EQ(test::error_of(fix_autostart_registry(autostart)), "Failed to read registry value: denied");
}

TEST(StartupRepairs, OrphanedFunctionCallFlag) {
  struct Case {
    const char* name;
    std::optional<bool> custom_prompt, function_call, legacy;
    bool has_correction;
    bool changed;
  };
  // The function call flag may stay on only with the custom prompt on. An unset custom prompt
  // counts as off, and a true in either the current or the legacy flag is enough to cause a reset.
  const Case cases[] = {
      {"custom prompt on keeps it", true, true, true, true, false},
      {"custom prompt off resets", false, true, std::nullopt, true, true},
      {"legacy alone true resets", false, false, true, true, true},
      {"both false", false, false, false, true, false},
      {"function call unset, legacy true", std::nullopt, std::nullopt, true, true, true},
      {"no correction, legacy true", std::nullopt, std::nullopt, true, false, true},
      {"no correction, legacy unset", std::nullopt, std::nullopt, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    AppConfig config;
    config.ai.emplace();
    if (c.has_correction) {
      config.ai->correction.emplace();
      config.ai->correction->use_custom_prompt = c.custom_prompt;
      config.ai->correction->use_function_call = c.function_call;
    }
    config.legacy_ai_correction.corrector_use_function_call = c.legacy;
    EXPECT_EQ(fix_orphaned_function_call_flag(config), c.changed) << c.name;
    if (c.changed) {
      // A repair writes false even where a flag was unset: in "custom prompt off resets" the
      // legacy flag goes from nullopt to false.
      EXPECT_EQ(config.legacy_ai_correction.corrector_use_function_call, false) << c.name;
      if (c.has_correction) {
        EXPECT_EQ(config.ai->correction->use_function_call, false) << c.name;
      }
      EXPECT_FALSE(fix_orphaned_function_call_flag(config)) << c.name;  // idempotent
    }
  }
}

TEST(StartupRepairs, UnusedPresetModelsAreClearedOnlyWhenUntouched) {
  auto with_openrouter = [](std::optional<bool> enabled, std::string correction_provider) {
    AppConfig config;
    config.ai.emplace();
    config.ai->providers.emplace();
    config.ai->providers->openrouter.emplace();
    config.ai->providers->openrouter->model = "openai/gpt-4o-mini";
    config.ai->providers->openrouter->enabled = enabled;
    config.ai->correction.emplace();
    config.ai->correction->provider = correction_provider;
    return config;
  };
  AppConfig unused = with_openrouter(std::nullopt, "deepseek");
  EXPECT_TRUE(clear_unused_preset_models(unused));
  EXPECT_EQ(unused.ai->providers->openrouter->model, std::nullopt);

  // This case and the next each change one argument of the cleared case, so each shows one reason
  // that alone keeps the model.
  AppConfig enabled = with_openrouter(true, "deepseek");
  EXPECT_FALSE(clear_unused_preset_models(enabled));
  AppConfig in_use = with_openrouter(std::nullopt, "openrouter");
  EXPECT_FALSE(clear_unused_preset_models(in_use));

  AppConfig ollama;
  ollama.ai.emplace();
  ollama.ai->providers.emplace();
  ollama.ai->providers->ollama.emplace();
  ollama.ai->providers->ollama->model = "llama3.2";
  ollama.ai->input_assistant.emplace();
  ollama.ai->input_assistant->provider = "ollama";
  EXPECT_FALSE(clear_unused_preset_models(ollama));
  // Moving the assistant to another provider removes the reason that kept the model above, so now
  // only the custom model list can keep it.
  ollama.ai->input_assistant->provider = "openai";
  ollama.ai->providers->ollama->custom_models = std::vector<std::string>{"qwen"};
  EXPECT_FALSE(clear_unused_preset_models(ollama));
}

TEST(StartupRepairs, ModelSnapshotTakesAssistantAndChatModelsOnlyForXai) {
  AppConfig config;
  EXPECT_EQ(startup_model_snapshot(config), StartupModelSnapshot{});
  config.ai.emplace();
  config.ai->input_assistant.emplace();
  config.ai->input_assistant->provider = "xai";
  config.ai->input_assistant->model = "grok-3";
  config.ai->chat.emplace();
  config.ai->chat->provider = "openai";
  config.ai->chat->model = "gpt-4o";
  // The assistant's model is taken because its provider is xai; the chat's gpt-4o is left out
  // because its provider is openai.
  EXPECT_EQ(startup_model_snapshot(config), (StartupModelSnapshot{std::nullopt, "grok-3", std::nullopt}));
}

}  // namespace
}  // namespace orvane::app::startup
