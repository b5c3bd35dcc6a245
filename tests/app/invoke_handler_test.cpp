/*
 * Sends commands to the dispatcher of a fake application and compares the answers, including the
 * exact error texts. The fixture packs a name, arguments and an optional raw body into a request,
 * spawns it on the fake runtime, steps that runtime until the task has finished and unwraps the
 * outcome to a value or an error. The other two tests go below the dispatcher: one walks the
 * command table and checks lookup, kinds and counts, the other decodes arguments and fetches a
 * managed state from a call built by hand.
 */
#include <gtest/gtest.h>

#include "app/ipc/command_table.h"
#include "app/ipc/invoke_handler.h"
#include "app/startup/managed_startup_states.h"
#include "app_fixture.h"
#include "config/app_config_json.h"
#include "config/mouse_trigger_json.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;

struct Dispatch : ::testing::Test {
  // Dispatches the call, runs the runtime until it is answered and returns the answer.
  Result<json> call(std::string command, json args = json::object(), std::optional<std::string> raw_body = {}) {
    platform::CommandRequest request{.window_label = "main", .command = std::move(command), .args = std::move(args),
                                     .raw_body = std::move(raw_body), .headers = {}};
    // Nothing runs until the runtime is stepped. The clock moves one second between the two runs,
    // so a body that waits on a short timer can finish too.
    auto task = app.runtime.spawn(handler.dispatch(std::move(request), {}));
    app.runtime.run_until_idle();
    app.runtime.advance(std::chrono::seconds(1));
    app.runtime.run_until_idle();
    EXPECT_TRUE(task.is_finished());
    // Joining consumes the task, hence the move. A task that ends without an answer becomes the
    // error "no answer", so callers handle one kind of failure.
    auto answer = std::move(task).join();
    return answer ? platform::answer_value(*answer) : fail("no answer");
  }

  // Declared before the handler, which is built from this application's handle; members are
  // initialised in this order and destroyed in reverse.
  test::FakeApp app;
  InvokeHandler handler{app.handle};
};

TEST_F(Dispatch, RefusalsAndDecodingErrorsUseTheFrontEndTexts) {
  struct Case {
    const char* command;
    json args;
    std::optional<std::string> raw_body;
    std::string error;
  };
  // The first five names surround the real quit_app: one letter short, one too many, another case,
  // a trailing space, nothing at all. Lookup is therefore an exact match, and the refused name is
  // echoed unchanged, which explains the double spaces in two of the texts.
  const Case cases[] = {
      {"quit_ap", json::object(), {}, "Command quit_ap not found"},
      {"quit_appx", json::object(), {}, "Command quit_appx not found"},
      {"Quit_app", json::object(), {}, "Command Quit_app not found"},
      {"quit_app ", json::object(), {}, "Command quit_app  not found"},
      {"", json::object(), {}, "Command  not found"},
      {"show_notification_window", json::object(), {},
       "invalid args `notificationType` for command `show_notification_window`: command show_notification_window "
       "missing required key notificationType"},
      {"show_notification_window", {{"notificationType", 5}}, {},
       "invalid args `notificationType` for command `show_notification_window`: invalid type: integer `5`, expected "
       "a string"},
      {"show_notification_window", {{"notificationType", "ended"}, {"deviceName", true}}, {},
       "invalid args `deviceName` for command `show_notification_window`: invalid type: boolean `true`, expected a "
       "string"},
      {"set_window_chrome_dim", {{"dim", "yes"}}, {},
       "invalid args `dim` for command `set_window_chrome_dim`: invalid type: string \"yes\", expected a boolean"},
      {"set_dock_visibility", json::object(), std::string("\x01\x02"),
       "invalid args `show` for command `set_dock_visibility`: command set_dock_visibility expected a value for key "
       "show but the IPC call used a bytes payload"},
  };
  for (const Case& c : cases) {
    const auto answer = call(c.command, c.args, c.raw_body);
    // Stops at a command that unexpectedly succeeds, since it has no error to compare.
    ASSERT_FALSE(answer) << c.command;
    EXPECT_EQ(answer.error(), c.error);
  }
}

TEST_F(Dispatch, BodiesAnswerTheirValues) {
  EXPECT_EQ(call("check_accessibility_permission", json::object(), std::string("bytes are never read")), json(true));
  EXPECT_EQ(call("request_screen_recording_permission"), json(nullptr));
  EXPECT_EQ(call("get_microphone_permission_status"), json("authorized"));
  // A key the command does not know, here extra, is ignored and not refused.
  EXPECT_EQ(call("set_dock_visibility", {{"show", false}, {"extra", 1}}), json(nullptr));
  EXPECT_EQ(call("is_autostart"), json(false));
  EXPECT_EQ(call("get_current_deep_link_urls"), json::array());
  EXPECT_EQ(call("get_edition_info").value()["build_flavor"], "public");

  // An optional argument given as null is absent.
  EXPECT_EQ(call("show_notification_window", {{"notificationType", "ended"}, {"deviceName", nullptr}}),
            json(nullptr));
  EXPECT_EQ(app.windows->delivered().back().name, "show-ended-notification");
}

TEST_F(Dispatch, ShowMainWindowBringsItForwardOrNamesTheMissingWindow) {
  EXPECT_EQ(call("show_main_window"), json(nullptr));
  auto main = app.windows->fake_window("main");
  EXPECT_TRUE(main->visible());
  EXPECT_TRUE(main->focused());
  // Has to come last: the checks above need the window to exist.
  app.windows->remove_window("main");
  EXPECT_EQ(call("show_main_window").error(), "Main window not found");
}

TEST(CommandTable, HoldsTheWholeProtocol) {
  const auto table = command_table();
  // These totals change with the table: a new command raises this one, and also the sync or
  // no-argument count below if it is of that kind. 164 less 16 and 66 leaves 82 entries of other
  // kinds.
  EXPECT_EQ(table.size(), 164u);
  size_t sync = 0, no_args = 0;
  for (const CommandEntry& entry : table) {
    EXPECT_GE(entry.name.size(), 6u);
    EXPECT_LE(entry.name.size(), 47u);
    // Compares addresses, not names, so two entries sharing a name would fail: lookup can return
    // only one of them.
    EXPECT_EQ(find_command(entry.name), &entry);
    // A body of the other kind would never run.
    EXPECT_FALSE(entry.kind == CommandKind::sync ? entry.async != nullptr : entry.sync != nullptr) << entry.name;
    sync += entry.kind == CommandKind::sync;
    no_args += entry.kind == CommandKind::async_no_args;
  }
  // The Total Recall commands read and delete the store's files,
  // repair_config rewrites config.json, and load_chat_session and
  // clear_chat_session read and delete the chat's file: async, off the main
  // thread.
  EXPECT_EQ(sync, 16u);
  // A body that takes no argument record never sees the payload.
  EXPECT_EQ(no_args, 66u);
}

TEST(CommandArguments, RecordsNumbersAndInjectedStates) {
  test::FakeApp app;
  auto call_with = [&](json args) {
    return CommandCall(app.handle, {.window_label = "main", .command = "cmd", .args = std::move(args),
                                    .raw_body = {}, .headers = {}}, true);
  };
  auto ends_with = [](const std::string& text, std::string_view tail) { return text.ends_with(tail); };

  EXPECT_PRED2(ends_with, call_with({{"config", "x"}}).arg<config::MouseTriggerConfig>("config").error(),
               "expected struct MouseTriggerConfig");
  EXPECT_PRED2(ends_with, call_with({{"config", json::array()}}).arg<config::AppConfig>("config").error(),
               "expected struct AppConfig");
  EXPECT_EQ(call_with({{"v", 4294967295u}}).arg<uint32_t>("v").value(), 4294967295u);
  // One above the largest uint32_t is refused with its value in the text; it does not wrap to 0.
  EXPECT_EQ(call_with({{"v", 4294967296u}}).arg<uint32_t>("v").error(),
            "invalid args `v` for command `cmd`: invalid value: integer `4294967296`, expected u32");
  // A wrong value is an error even for an optional argument. Only null, two lines down, decodes
  // successfully to an empty optional.
  EXPECT_FALSE(call_with({{"v", -1}}).optional_arg<uint64_t>("v"));
  EXPECT_FALSE(call_with({{"v", 2.5}}).optional_arg<uint64_t>("v"));
  EXPECT_EQ(call_with({{"v", nullptr}}).optional_arg<uint64_t>("v").value(), std::nullopt);

  // Read before the state is managed below; every call built here shares the same application, so
  // the order decides which answer comes back.
  EXPECT_EQ(call_with({}).managed(&ManagedStates::startup_config_ready, "startup").error(),
            "state not managed for field `startup` on command `cmd`. You must call `.manage()` before using this "
            "command");
  app.states.startup_config_ready.manage(std::make_shared<startup::StartupConfigReady>(startup::StartupConfigReady{true}));
  EXPECT_TRUE(call_with({}).managed(&ManagedStates::startup_config_ready, "startup").value()->value);
}

}  // namespace
}  // namespace orvane::app::ipc
