// read_file "config", "browser", "devices" and "status" through the registry
// over an application state and a scripted device list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent_resources/virtual_resources.h"
#include "agent/secret_filters.h"
#include "agent_tools/tool_registry.h"
#include "core/runtime/runtime.h"
#include "history/live_store.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

using audio::AudioDeviceInfo;

class AppResources : public ::testing::Test {
 protected:
  AppResources() {
    registry_.set_log_enabled(false);
    VirtualResourceServices services{.list_input_devices = [this] { return devices_; },
                                     .recording_status = [this] { return recording_status_; }};
    registry_.register_agent_tool(make_read_file_tool({.virtual_resources = make_virtual_resource_reader(services)}));
    context_->data_dir = dir_.path();
    context_->app_state = state_;
    configure([](config::AppConfig& config) { config.audio_device.reset(); });  // unset: shown as "auto"
  }
  ToolOutcome read(std::string path) {
    return *runtime_.spawn(registry_.execute_registered_tool("read_file", {{"path", path}}, context_)).join();
  }
  void configure(const std::function<void(config::AppConfig&)>& change) {
    state_->config->with([&](config::AppConfig& config) { change(config); });
  }

  static AudioDeviceInfo device(std::string id, std::string name, bool is_default,
                                std::optional<std::string> resolved = std::nullopt) {
    AudioDeviceInfo info;
    info.id = std::move(id);
    info.name = std::move(name);
    info.is_default = is_default;
    info.resolved_device_name = std::move(resolved);
    return info;
  }
  Result<std::vector<AudioDeviceInfo>> devices_ = std::vector<AudioDeviceInfo>{
      device("system", "system", false, "USB Mic"), device("follow_system", "follow_system", true),
      device("alsa_input.usb", "USB Mic", true), device("alsa_input.pci", "Built-in Audio", false)};
  std::shared_ptr<state::AppState> state_ = state::new_app_state();
  std::string recording_status_ = "idle";
  test::TempDir dir_;
  std::shared_ptr<ToolContext> context_ = std::make_shared<ToolContext>();
  core::runtime::Runtime runtime_{{.worker_threads = 1}};
  ToolRegistry registry_;
};

// Every string under a secret-named key, at any depth.
void collect_secret_strings(const json::Value& value, bool under_secret, std::vector<std::string>& found) {
  if (value.is_string() && under_secret) found.push_back(value.get<std::string>());
  if (value.is_array()) {
    for (const auto& item : value) collect_secret_strings(item, under_secret, found);
  }
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) collect_secret_strings(item, under_secret || is_sensitive_field_name(key), found);
  }
}

TEST_F(AppResources, TheConfigurationIsMaskedIndentedJson) {
  configure([](config::AppConfig& config) {
    config.ai.emplace().providers.emplace().openai.emplace().api_key = "sk-live-0123456789";
    config.network = config::NetworkSettings{.proxy_mode = "manual", .proxy_url = "http://me:hunter2@proxy.lan:8080"};
  });
  auto result = read("config");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->title, "config");
  EXPECT_THAT(result->output, ::testing::StartsWith("{\n  \""));
  EXPECT_THAT(result->output, ::testing::Not(::testing::HasSubstr("sk-live")));
  EXPECT_THAT(result->output, ::testing::Not(::testing::HasSubstr("hunter2")));
  const json::Value shown = json::Value::parse(result->output);
  EXPECT_EQ(shown["ai"]["providers"]["openai"]["api_key"], "****");
  EXPECT_EQ(shown["network"]["proxy_url"], "http://****@proxy.lan:8080");
  std::vector<std::string> secrets;
  collect_secret_strings(shown, false, secrets);
  for (const std::string& secret : secrets) EXPECT_TRUE(secret.empty() || secret == "****") << secret;
  EXPECT_EQ(result->preview, first_lines_preview(result->output));
  EXPECT_EQ(std::count(result->preview.begin(), result->preview.end(), '\n'), 19);
}

TEST(FirstLinesPreview, TwentyLinesWithoutCarriageReturnsOrAFinalEmptyLine) {
  std::string hundred;
  for (int line = 1; line <= 100; ++line) hundred += fmt::format("line {}\r\n", line);
  std::string expected;
  for (int line = 1; line <= 20; ++line) expected += fmt::format("{}line {}", line == 1 ? "" : "\n", line);
  EXPECT_EQ(first_lines_preview(hundred), expected);
  EXPECT_EQ(first_lines_preview("a\nb\n"), "a\nb");
  EXPECT_EQ(first_lines_preview(""), "");
}

TEST_F(AppResources, DevicesListTheSelectionEntriesAndCountOnlyPhysicalOnes) {
  auto result = read("devices");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->output,
            "Audio Input Devices:\n\n"
            "  - Auto Select (USB Mic)\n"
            "  - Follow System [system default]\n"
            "  - USB Mic [system default]\n"
            "  - Built-in Audio\n"
            "\nCurrently selected: auto\nPhysical devices: 2\n");
  EXPECT_EQ(result->preview, "2 physical audio devices");

  configure([](config::AppConfig& config) { config.audio_device = "alsa_input.pci"; });
  EXPECT_THAT(read("devices")->output, ::testing::HasSubstr("\nCurrently selected: alsa_input.pci\n"));
  devices_ = fail("connection refused");
  EXPECT_EQ(read("devices").error(), "Failed to list audio devices: connection refused");
}

TEST_F(AppResources, StatusNamesTheRecordingStateAndTheDevice) {
  auto idle = read("status");
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->output, "Application Status:\n\nRecording: idle\nAudio device: auto\nPlatform: linux\n");
  EXPECT_EQ(idle->preview, "Status: idle");
  recording_status_ = "processing";
  EXPECT_EQ(read("status")->preview, "Status: processing");
  recording_status_ = "recording";
  configure([](config::AppConfig& config) { config.audio_device = "follow_system"; });
  EXPECT_EQ(read("status")->output, "Application Status:\n\nRecording: recording\nAudio device: follow_system\nPlatform: linux\n");
}

TEST_F(AppResources, TheBrowserHasItsFixedAnswer) {
  auto result = read("browser");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->output, "Browser context is only supported on macOS.");
  EXPECT_EQ(result->preview, "unsupported platform");
}

TEST(AppReadFile, TranscriptionsJsonIsReadThroughTheHistoryStore) {
  test::TempDir dir;
  auto record = [](std::string id) {
    history::TranscriptionRecord r;
    r.id = std::move(id);
    r.text = "text of " + r.id;
    r.timestamp = 100;
    r.status = "success";
    r.record_type = "voice_input";
    return r;
  };
  history::TranscriptionStore store;
  store.records.push_back(record("written-first"));
  ASSERT_TRUE(history::replace_history(dir.path(), store));
  const std::string file_before = test::read_file(dir / "transcriptions.json");
  ASSERT_TRUE(history::change_history(dir.path(), {history::StoreChange::put(record("journaled-later"))}));
  ASSERT_EQ(test::read_file(dir / "transcriptions.json"), file_before) << "the change waits in the journal";

  ToolRegistry registry;
  registry.set_log_enabled(false);
  registry.register_agent_tool(app_read_file_factory({})());
  auto context = std::make_shared<ToolContext>();
  context->data_dir = dir.path();
  core::runtime::Runtime runtime{{.worker_threads = 1}};
  const std::string path = (dir / "transcriptions.json").string();
  auto result = *runtime.spawn(registry.execute_registered_tool("read_file", {{"path", path}}, context)).join();
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(result->output, ::testing::HasSubstr("journaled-later"));
  EXPECT_THAT(result->output, ::testing::HasSubstr("written-first"));
}

}  // namespace
}  // namespace orvane::agent
