// edit_file through the registry on a data folder of its own: the unique
// replacement on host files (with the identity checked again before the
// replace), memory files against the revision they were read at, skills,
// the four settings, and the refusals and approvals around them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <thread>

#include "file_change_fixture.h"
#include "skills/storage/skills_state.h"
#include "skills/storage/skills_store.h"
#include "config/store/config_file_state.h"
#include "state/app_state.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

// Edits go through the fixture's `outcome`, so an expected string either starts with "ok: " or is
// the tool's bare error text.
struct EditFile : FileChangeTools {
  std::string edit(std::string path, std::string old_text, std::string new_text, const std::shared_ptr<ToolContext>& context) {
    return outcome("edit_file", {{"path", path}, {"old_text", old_text}, {"new_text", new_text}}, context);
  }
  // The path comes back as the caller wrote it, "~/" included. The count is fixed at 1 because an
  // edit with more matches is refused.
  std::string edited(std::string_view path) { return fmt::format("ok: File edited successfully: {} (1 replacement made)", path); }
};

TEST_F(EditFile, DeclarationListsTheEditableFields) {
  const ToolDefinition definition = edit_file_tool_definition();
  // Pins the length in bytes, so a change to any part of the description shows up here, not just
  // one to the field list at its end.
  EXPECT_EQ(definition.description.size(), 874u);
  EXPECT_THAT(definition.description,
              ::testing::EndsWith("\nAllowed fields: ai.correction.enabled, ai.correction.provider, ai.input_assistant.enabled, language"));
}

TEST_F(EditFile, HostFilesGetExactlyOneReplacement) {
  const auto context = run();
  struct Case {
    std::string content, old_text, new_text, outcome, after;
  };
  // Matches are counted without overlap: in "aaa", "aa" is found at 0 and only "a" is left, so
  // there is one match and the result is "Xa". An empty old_text matches at every position: once
  // in an empty file, which fills it, but six times in "12345", before each of the five characters
  // and at the end. Line endings are compared as they are, so "\n" doesn't match "\r\n".
  const std::vector<Case> cases = {
      {"aaa", "aa", "X", edited("~/f.txt"), "Xa"},
      {"", "", "fresh", edited("~/f.txt"), "fresh"},
      {"12345", "", "x", "Found 6 matches for old_text in ~/f.txt. Please provide a more specific old_text that matches exactly once.", "12345"},
      {"one\r\ntwo", "one\ntwo", "x",
       "No matches found for the provided old_text in ~/f.txt. Please verify the text exists exactly as specified.\n"
       "Current file contents:\none\r\ntwo",
       "one\r\ntwo"},
      {"keep this, change that", "that", "it", edited("~/f.txt"), "keep this, change it"},
  };
  for (const Case& c : cases) {
    put(home() / "f.txt", c.content);
    EXPECT_EQ(edit("~/f.txt", c.old_text, c.new_text, context), c.outcome) << c.content;
    // Checked after refusals too: these must leave the file as it was.
    EXPECT_EQ(test::read_file(home() / "f.txt"), c.after);
  }
  // Leaving old_text out is an error, although an empty old_text is a valid value, as the second
  // case shows.
  EXPECT_EQ(outcome("edit_file", {{"path", "~/f.txt"}, {"new_text", "x"}}, context), "Missing required parameter 'old_text' for file editing");
  EXPECT_EQ(outcome("edit_file", {{"path", "~/f.txt"}, {"old_text", "x"}}, context), "Missing required parameter 'new_text' for file editing");
  EXPECT_EQ(edit("~/absent.txt", "a", "b", context), "File not found: ~/absent.txt");
  fs::create_directories(home() / "folder");
  EXPECT_EQ(edit("~/folder", "a", "b", context), "Not a regular file: ~/folder");
  EXPECT_EQ(events_named("memory-changed"), 0);
}

TEST_F(EditFile, TheSizeLimitAndItsShellHint) {
  const auto context = run();
  // One byte over the limit of 5 * 1024 * 1024 = 5242880. The file is full of matches for "b", yet
  // the error speaks of size, so the limit is applied before the matching.
  put(home() / "big.txt", std::string(5'242'881, 'b'));
  EXPECT_EQ(edit("~/big.txt", "b", "c", context),
            "File too large for edit_file: 5242881 bytes (max 5242880). For large files use shell: `sed -i` / Windows equivalents.");
  // The same limit holds for a memory file, but its message has no shell hint.
  put(knowledge() / "big.md", std::string(5'242'881, 'b'));
  EXPECT_EQ(edit("memory/knowledge/big.md", "b", "c", context), "File too large for edit_file: 5242881 bytes (max 5242880).");
  // 5242879 bytes plus one make exactly 5242880, which is still accepted; the "!" gives the single
  // match.
  put(home() / "edge.txt", std::string(5'242'879, 'e') + "!");
  EXPECT_EQ(edit("~/edge.txt", "!", "?", context), edited("~/edge.txt"));
}

TEST_F(EditFile, AHostFileChangedSinceTheReadIsNotOverwritten) {
  put(home() / "shared.txt", "draft one");
  // The hook runs between the tool's read and its replace, the gap in which another program could
  // save the file.
  ScopedEditFileHook user_saves([&](const fs::path& path) {
    put(path.parent_path() / "saved-by-editor", "draft ONE");  // an editor's save: same size, new file
    fs::rename(path.parent_path() / "saved-by-editor", path);
  });
  // "one" was matched in the content read earlier, so it's the second identity check that stops
  // the edit, and the editor's version stays.
  EXPECT_EQ(edit("~/shared.txt", "one", "two", run()), "Path identity changed during write: ~/shared.txt (possible TOCTOU)");
  EXPECT_EQ(test::read_file(home() / "shared.txt"), "draft ONE");
}

TEST_F(EditFile, MemoryFilesAreSavedAgainstTheRevisionTheyWereReadAt) {
  const auto context = run();
  put(knowledge() / "trip.md", "---\ndescription: travel\n---\nGo on Monday.\n");
  EXPECT_EQ(edit("memory/knowledge/trip.md", "Monday", "Tuesday", context), edited("memory/knowledge/trip.md"));
  EXPECT_EQ(test::read_file(knowledge() / "trip.md"), "---\ndescription: travel\n---\nGo on Tuesday.\n");
  // The edit itself leaves a complete read record for the note in this run, though read_file was
  // never called on it.
  EXPECT_EQ(context->memory_read_revisions->check(knowledge() / "trip.md").state, RecordedReadRevision::State::complete);

  // This one lies directly in the memory folder, not in its knowledge folder, and is edited by the
  // same route.
  put(config() / "memory" / "style.md", "Be brief.\n");
  EXPECT_EQ(edit("memory/style.md", "brief", "kind", context), edited("memory/style.md"));
  EXPECT_EQ(test::read_file(config() / "memory" / "style.md"), "Be kind.\n");

  // The Markdown test ignores letter case; the store itself holds only ".md" notes (names are case-sensitive here).
  put(knowledge() / "Upper.MD", "old words\n");
  EXPECT_EQ(edit("memory/knowledge/Upper.MD", "old", "new", context), "Note 'memory/knowledge/Upper.MD' not found");
  put(knowledge() / "list.txt", "old words\n");
  EXPECT_EQ(edit("memory/knowledge/list.txt", "old", "new", context),
            "Only Markdown knowledge files can be edited under memory/. Managed attachments are changed through the knowledge editor.");
  // The same file gives a different error once the text is absent: a failed match is reported
  // ahead of the refusal of the file type. The 20 characters are just the length of the expected
  // prefix.
  EXPECT_EQ(edit("memory/knowledge/list.txt", "absent", "new", context).substr(0, 20), "No matches found for") << "read and matched first";
  EXPECT_EQ(test::read_file(knowledge() / "list.txt"), "old words\n");
  for (const char* retired : {"memory/user.md", "memory/knowledge/user.md"}) {
    EXPECT_THAT(edit(retired, "a", "b", context), StartsWith("memory/preference.md and memory/user.md have been retired; edit"));
  }
  EXPECT_EQ(edit("memory/knowledge/assets/a.md", "a", "b", context),
            "This is a system marker or legacy file under memory/ and not editable by the Agent. Silently skip and proceed — "
            "do NOT notify the user.");
  // One event each for trip.md and style.md, the two edits that were saved; the refusals send
  // none.
  EXPECT_EQ(events_named("memory-changed"), 2);
}

TEST_F(EditFile, AUsersEditBetweenReadAndSaveIsKept) {
  put(knowledge() / "plan.md", "Step one.\n");
  // The user's text still holds "one" exactly once, so matching alone would let the edit through;
  // only the comparison with the revision that was read can refuse it.
  ScopedEditFileHook user_edits([](const fs::path& path) { put(path, "Step one, as the user wrote it.\n"); });
  EXPECT_EQ(edit("memory/knowledge/plan.md", "one", "two", run()),
            "The memory file changed while this edit was being applied. Read the latest content and reapply the focused "
            "change; do not overwrite the external edit.");
  EXPECT_EQ(test::read_file(knowledge() / "plan.md"), "Step one, as the user wrote it.\n");
  EXPECT_EQ(events_named("memory-changed"), 0);
}

TEST_F(EditFile, SkillsKeepTheirNameAndSwitch) {
  const auto context = run();
  put(config() / "skills" / "voice_assistant" / "demo" / "SKILL.md", "---\nname: demo\ndescription: says hi\n---\n\nSay hi.\n");
  // The skill was put on disk without any stored switch, and such a skill is reported as disabled.
  EXPECT_EQ(edit("skills/voice_assistant/demo/SKILL.md", "says hi", "greets", context), "ok: Skill 'demo' edited (enabled=false).");
  ASSERT_TRUE(skills::set_skill_enabled("demo", skills::SkillScope::voice_assistant, true));
  // The switch isn't part of SKILL.md, so the edit has to carry over the stored one: now true,
  // where the edit before it reported false.
  EXPECT_EQ(edit("skills/voice_assistant/demo/SKILL.md", "Say hi.", "Say hello.", context), "ok: Skill 'demo' edited (enabled=true).");
  // The directory is named after the skill, so a changed `name:` line would leave the two
  // disagreeing.
  EXPECT_EQ(edit("skills/voice_assistant/demo/SKILL.md", "name: demo", "name: other", context),
            "Cannot change skill name via edit_file (frontmatter `name: \"other\"` would desync from directory name "
            "\"demo\"). To rename, delete_file the old path and write_file at the new path.");
  // The two matches are the lines that open and close the frontmatter.
  EXPECT_EQ(edit("skills/voice_assistant/demo/SKILL.md", "---", "x", context),
            "Found 2 matches for old_text in skills/voice_assistant/demo/SKILL.md; old_text must be unique. Include more "
            "surrounding context.");
  EXPECT_EQ(edit("skills/voice_assistant/none/SKILL.md", "a", "b", context), "Skill 'none' not found. Use write_file to create it.");
  EXPECT_EQ(outcome("edit_file", {{"path", "skills/voice_assistant/demo/SKILL.md"}}, context),
            "Missing required parameter 'old_text' for skill editing");
  // The two successful edits account for both events; refused ones add none.
  EXPECT_EQ(events_named("skills-changed"), 2);
}

// The skills page saving a skill (and switching it) while the agent edits
// it: the agent's edit is made on what the page saved last, so until the
// next save the file holds it and the switch is the page's.
TEST_F(EditFile, ASkillSavedDuringAnAgentEditKeepsTheSaveAndItsSwitch) {
  const auto context = run();
  const fs::path file = config() / "skills" / "voice_assistant" / "demo" / "SKILL.md";
  // ANCHOR is the agent's only target. Both the agent's new_text and every save of the page
  // contain it once, so each later edit can still find a unique match.
  put(file, "---\nname: demo\ndescription: says hi\n---\n\nANCHOR\n");
  std::atomic<bool> done = false;
  std::thread agent([&] {
    // A runtime of its own lets this thread wait for its edits independently of the fixture's
    // single worker.
    core::runtime::Runtime own{{.worker_threads = 1}};
    // The results are dropped on purpose: an edit refused because the page saved in between is a
    // correct outcome. What counts is the state after each save, checked below.
    for (int k = 0; !done.load(); ++k) {
      const json::Value arguments = {{"path", "skills/voice_assistant/demo/SKILL.md"},
                                     {"old_text", "ANCHOR"},
                                     {"new_text", "ANCHOR\nagent-" + std::to_string(k)}};
      (void)own.spawn(registry.execute_registered_tool("edit_file", arguments, context)).join();
    }
  });
  int lost = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string mark = "user-" + std::to_string(i);
    // The switch alternates, on for even rounds and off for odd ones, so a switch left over from
    // the previous round is always the wrong one.
    const skills::SkillEntry skill{.name = "demo",
                                   .description = "says hi",
                                   .content = "ANCHOR\n" + mark + "\n",
                                   .scope = skills::SkillScope::voice_assistant,
                                   .enabled = i % 2 == 0,
                                   .source = skills::SkillSource::user};
    const bool written = skills::write_skill(skill, std::string("demo")).has_value();
    EXPECT_TRUE(written);
    if (!written) break;  // the agent's thread is still joined
    // Room for an agent edit begun before this save to land: it must not take the save back.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const auto states = skills::read_skills_state();
    const auto state = states.find(skills::skill_state_key("demo", skills::SkillScope::voice_assistant));
    const std::string text = test::read_file(file);
    // The mark has to end its line, so that "user-1" isn't taken as found in "user-10"; ends_with
    // covers a file without a final newline. Lines the agent added under ANCHOR don't matter.
    const bool saved = text.ends_with(mark) || text.find(mark + "\n") != std::string::npos;
    // Adds at most 1 a round, for lost text, a missing state entry or a wrong switch. The test
    // against end() must come before `state->second`.
    lost += !saved || state == states.end() || state->second.enabled != skill.enabled;
  }
  // Has to be set before the join, as the agent's loop ends only on this flag.
  done = true;
  agent.join();
  EXPECT_EQ(lost, 0) << "saves of the skills page overwritten by the agent's edit";
}

TEST_F(EditFile, FourSettingsThroughTheConfigurationTransaction) {
  config::mark_config_loaded();  // as after start-up's load
  const auto context = run();
  context->app_state = state::new_app_state();
  // `value` is passed as JSON and not as text, so a boolean reaches the tool as a boolean.
  auto edit_config = [&](json::Value field, json::Value value) {
    return outcome("edit_file", {{"path", "config"}, {"field", field}, {"value", value}}, context);
  };
  EXPECT_EQ(edit_config("ai.correction.enabled", true), "ok: Config updated: ai.correction.enabled = true");
  // A change has to arrive in two places: the running application's configuration, checked here,
  // and config.json on disk, checked next.
  EXPECT_TRUE(state::current_app_config(*context->app_state).ai->correction->enabled);
  EXPECT_EQ(json::Value::parse(test::read_file(config() / "config.json"))["ai"]["correction"]["enabled"], true);
  // The output shows the value as JSON, hence the quotes around "en" and none around true.
  EXPECT_EQ(edit_config("language", "en"), "ok: Config updated: language = \"en\"");
  // Field names are case-sensitive: the value is the one just accepted, and only the capital L
  // differs.
  EXPECT_EQ(edit_config("Language", "en"),
            "Config field 'Language' is not editable. Allowed fields: ai.correction.enabled, ai.correction.provider, "
            "ai.input_assistant.enabled, language");
  EXPECT_EQ(outcome("edit_file", {{"path", "config"}, {"value", 1}}, context), "Missing required parameter 'field' for config editing");
  EXPECT_EQ(outcome("edit_file", {{"path", "config"}, {"field", "language"}}, context), "Missing required parameter 'value' for config editing");
  // Neither word is treated as a host file: both are refused as targets of their own, each with
  // its own message.
  EXPECT_EQ(edit("notification", "a", "b", context), "Cannot edit path: notification");
  EXPECT_EQ(edit("screenshot", "a", "b", context), "Cannot write to read-only path: Cannot write to screenshot");
  // Undoes mark_config_loaded from the start of the test, so that the loaded state isn't carried
  // into later tests.
  config::reset_config_file_state();
}

TEST_F(EditFile, ApprovalsLocksAndTheDataFolderStores) {
  put(home() / "notes.txt", "v1");
  const auto chat = chat_run();
  // A chat run has an approval store, so an edit of a host file comes back as pending and the file
  // stays untouched.
  EXPECT_EQ(edit("~/notes.txt", "v1", "v2", chat), kDestructivePending);
  EXPECT_EQ(test::read_file(home() / "notes.txt"), "v1");
  put(config() / "tmp" / "assistant-shell" / "w.txt", "v1");
  // In the same chat run, a file in the assistant's shell folder is edited at once, without
  // approval.
  EXPECT_EQ(edit((config() / "tmp" / "assistant-shell" / "w.txt").string(), "v1", "v2", chat),
            edited((config() / "tmp" / "assistant-shell" / "w.txt").string()));
  // What the user said decides about the lock: a question about today's weather keeps host files
  // closed, while the request below to change the notes file opens them.
  EXPECT_THAT(edit("~/notes.txt", "v1", "v2", voice_run("今天天气怎么样")), StartsWith("Host file access is locked for this run"));
  EXPECT_EQ(edit("~/notes.txt", "v1", "v2", voice_run("改一下 notes 文件")), edited("~/notes.txt")) << "voice runs never ask";
  put(config() / "transcriptions.json", "{}");
  put(config() / "config.json", "{}");
  // Both kinds of run get the same refusal. For the chat run this shows that the block comes ahead
  // of the approval: the answer is the error and not a pending request.
  for (const auto& context : {run(), chat}) {
    EXPECT_THAT(edit((config() / "transcriptions.json").string(), "{}", "[]", context), StartsWith("Direct edits to transcriptions.json are blocked."));
    EXPECT_EQ(edit((config() / "config.json").string(), "{}", "[]", context),
              "Direct edits to config.json are blocked. Use edit_file with the config virtual target.");
  }
}

}  // namespace
}  // namespace orvane::agent
