// Loading a large, real-shaped config.json (read, parse, migrate) and one
// guarded save of it (serialise, stage, sync, rename, audit).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "config/app_config_reader.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/speech_section_parts.h"
#include "config/config_writer.h"
#include "config/migration/migrate_config.h"
#include "config/store/config_file_state.h"
#include "config/store/config_guard.h"
#include "core/config_dir.h"
#include "core/read_file.h"

namespace orvane::bench::config_store {

using namespace orvane;

// A configuration as a heavy user keeps it: every provider keyed, many custom
// models and providers, custom speech services and capture applications.
config::AppConfig large_config() {
  // Migrating the defaults comes first because the lines below reach through ai, providers, asr,
  // memory_learning and correction without checking that they are there.
  config::AppConfig config = config::migrate_config(config::default_app_config());
  config::AiProviders& providers = *config.ai->providers;
  // Each slot points at a member of providers, itself a reference into config, so the edits land
  // in the returned configuration. Eight providers with 30 models each make 240 custom models.
  for (auto* slot : {&providers.openai, &providers.deepseek, &providers.qwen, &providers.kimi, &providers.gemini,
                     &providers.claude, &providers.openrouter, &providers.zhipu}) {
    (*slot)->api_key = "sk-" + std::string(48, 'x');
    (*slot)->custom_models = std::vector<std::string>();
    for (int i = 0; i < 30; ++i) (*slot)->custom_models->push_back("model-" + std::to_string(i));
  }
  // The list is assigned empty before the loop because push_back goes through the arrow and needs
  // a list to exist.
  providers.custom_providers = std::vector<config::CustomProvider>();
  for (int i = 0; i < 40; ++i)
    providers.custom_providers->push_back({"custom_provider_" + std::to_string(i), "Provider " + std::to_string(i), true,
                                           "https://llm" + std::to_string(i) + ".example/v1", "key-" + std::to_string(i),
                                           "m", {"m", "n", "o"}, std::nullopt});
  for (int i = 0; i < 20; ++i)
    config::custom_speech_providers(*config.asr)
        .push_back({"custom_asr_provider_" + std::to_string(i), "ASR", true, "https://asr.example/v1", "k", "whisper",
                    {"whisper"}});
  for (int i = 0; i < 50; ++i) {
    config::MemoryLearningCustomApp app;
    app.id = "app" + std::to_string(i);
    app.label = "Application " + std::to_string(i);
    app.executable_path = "C:\\Program Files\\App" + std::to_string(i) + "\\app.exe";
    // Unlike the lists above, custom_apps is not created here: the migrated defaults have to hold
    // it already.
    config.ai->memory_learning->custom_apps->push_back(app);
  }
  config.ai->correction->system_prompt = std::string(4000, 'p');
  return config;
}

// Owns a fresh temporary folder and keeps the configuration base overridden to it for as long as
// the object lives.
class ConfigDirectory {
 public:
  ConfigDirectory() {
    char pattern[] = "/tmp/orvane-bench-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    path_ = mkdtemp(pattern);
    override_.emplace(path_);
  }
  ~ConfigDirectory() {
    // The override ends before the folder goes; left to member destruction, it would outlast the
    // folder it points to.
    override_.reset();
    std::filesystem::remove_all(path_);
  }
  std::filesystem::path config_path() const { return path_ / "Orvane" / "config.json"; }

 private:
  std::filesystem::path path_;
  // Optional so that it can be set in the constructor body, once the folder's name is known, and
  // dropped early in the destructor.
  std::optional<core::ScopedConfigBaseOverride> override_;
};

void BM_LoadLargeConfig(benchmark::State& state) {
  ConfigDirectory dir;
  // mkdtemp made only the base folder, and fopen creates no directories.
  std::filesystem::create_directories(dir.config_path().parent_path());
  const std::string text = config::serialize_app_config_pretty(large_config());
  { std::FILE* file = std::fopen(dir.config_path().c_str(), "wb"); std::fwrite(text.data(), 1, text.size(), file); std::fclose(file); }
  for (auto _ : state) {
    auto bytes = core::read_file_bytes(dir.config_path());
    // The text was serialised from an already migrated configuration, so this times migration of
    // current data.
    auto config = config::migrate_config(config::parse_app_config(*bytes).value());
    benchmark::DoNotOptimize(config);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadLargeConfig)->Unit(benchmark::kMillisecond);

void BM_SaveLargeConfig(benchmark::State& state) {
  ConfigDirectory dir;
  const config::AppConfig previous = large_config();
  config::AppConfig next = previous;
  // The one difference between the two configurations. Each iteration passes the same pair, so
  // previous never advances to what was last saved.
  next.language = "en";
  config::mark_config_loaded();
  for (auto _ : state) {
    auto saved = config::guard_config_overwrite("bench.save", &previous, next);
    if (!saved) state.SkipWithError(saved.error().c_str());
  }
  // This state is not tied to the ConfigDirectory, so it is put back by hand for whatever runs
  // next in the process.
  config::reset_config_file_state();
}
BENCHMARK(BM_SaveLargeConfig)->Unit(benchmark::kMillisecond);

}  // namespace orvane::bench::config_store
