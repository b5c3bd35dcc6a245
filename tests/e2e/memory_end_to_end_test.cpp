// The user dictionary across restarts of the real executable: an entry saved
// through the dictionary list command (the application's own command table,
// on the same configuration folder) is still in the dictionary that speech
// and correction read after the next start, and the start after that
// changes nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>

#include "app/startup/memory_startup.h"
#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "platform_fake/fake_window_system.h"
#include "state/app_state.h"
#include "support/app_environment.h"
#include "support/files.h"
#include "support/running_child.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

namespace orvane {
namespace memory_end_to_end_test {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

struct MemoryEndToEnd : ::testing::Test {
  void SetUp() override {
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
  }

  // One run of the executable from start-up to a clean exit; its output.
  std::string run_once(const std::string& wait_for) {
    test::RunningChild app({ORVANE_EXECUTABLE, "--autostart"}, test::app_environment(display.name(), home.path()));
    EXPECT_TRUE(app.wait_for_output(wait_for, 60s)) << app.output();
    EXPECT_TRUE(app.wait_for_output("[MemoryWatcher] Watching knowledge directory", 60s)) << app.output();
    EXPECT_EQ(app.stop(SIGTERM, 30s), 0) << app.output();
    return app.output();
  }

  // The memory center's calls, through the application's command table.
  void save_through_commands() {
    core::ScopedConfigBaseOverride config_base(home / "config");
    test::FakeApplication<platform::fake::FakeWindowSystem> app(std::make_shared<platform::fake::FakeWindowSystem>(),
                                                                {.worker_threads = 0, .virtual_time = true});
    app.states.memory.manage(std::make_shared<app::MemoryServices>());
    app.states.state.manage(state::new_app_state());
    auto edited = app.invoke("save_core_memory_content", {{"memoryType", "dictionary"}, {"content", "- 张三"}});
    ASSERT_TRUE(edited) << edited.error();
    auto saved = app.invoke("save_user_dictionary",
                            {{"entries", json::parse(R"([{"id":"1","term":"k8s","replacement":"Kubernetes"}])")}});
    ASSERT_TRUE(saved) << saved.error();
  }

  fs::path config_dir() const { return home / "config" / "Orvane"; }

  test::XDisplay display{/*with_window_manager=*/false};
  test::TempDir home;
};

TEST_F(MemoryEndToEnd, ADictionaryEntrySavedThroughItsCommandOutlivesARestart) {
  run_once("[Setup] Emitted backend-ready after managed state registration");
  save_through_commands();
  ASSERT_TRUE(fs::exists(config_dir() / "dictionary.json"));

  const std::string restart = run_once("Merged 1 legacy dictionary entries into dictionary.md");
  EXPECT_NE(restart.find("Backed up existing legacy dictionary.json to dictionary.json.bak"), std::string::npos);
  EXPECT_EQ(test::read_file(config_dir() / "memory" / "dictionary.md"), "- 张三\nk8s → Kubernetes\n");

  run_once("[Setup] Emitted backend-ready after managed state registration");
  EXPECT_EQ(test::read_file(config_dir() / "memory" / "dictionary.md"), "- 张三\nk8s → Kubernetes\n");
}

}  // namespace memory_end_to_end_test
}  // namespace orvane
