// The memory commands as the front end reaches them: camelCase arguments
// through the dispatcher on a temporary configuration folder, the exact JSON
// answers, the bytes on disk and the "memory-changed" payloads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <regex>

#include "app/startup/memory_startup.h"
#include "app_fixture.h"
#include "core/config_dir.h"
#include "core/digest.h"
#include "memory/storage/builtin_notes.h"
#include "state/app_state.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs the commands on a temporary configuration folder with fresh memory services and application
// state. The payload of each "memory-changed" event is appended to changes, so a test can check
// which calls announced something, in what order, and which stayed silent.
struct MemoryDispatch : ::testing::Test {
  MemoryDispatch() {
    app.states.memory.manage(std::make_shared<MemoryServices>());
    app.states.state.manage(state::new_app_state());
    app.events.listen("memory-changed", [this](std::string_view payload) { changes.emplace_back(payload); });
  }

  Result<json> call(std::string command, json args = json::object()) {
    return app.invoke(std::move(command), std::move(args));
  }
  // The answer without its times, which come from the file system.
  static json without_times(json document) {
    // Works on its own copy, so the caller can still check the times in the original answer.
    document["meta"].erase("created_at");
    document["meta"].erase("updated_at");
    return document;
  }
  // Sends one command without driving it: the handle of its task.
  auto send(std::string command, json args = json::object()) {
    // Unlike call, this leaves the task pending, which a test needs to observe a command that is
    // still waiting.
    platform::CommandRequest request{.window_label = "main", .command = std::move(command), .args = std::move(args),
                                     .raw_body = {}, .headers = {}};
    return app.runtime.spawn(app.commands.dispatch(std::move(request), {}));
  }
  // The id of the listed note in the "about me" role, or the empty text.
  static std::string about_me_id(const json& listed) {
    for (const json& note : listed) {
      // Read with a default because the role key is absent from notes that have no role;
      // "about_me" is the marker, whatever the note's title.
      if (note.value("always_load_role", "") == "about_me") return note["id"];
    }
    return {};
  }
  fs::path config() const { return base / "Orvane"; }
  fs::path knowledge() const { return config() / "memory" / "knowledge"; }

  // Folder, override and application in this order: the override needs the path, and the
  // application is built while it is in force.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApp app;
  std::vector<std::string> changes;
};

TEST_F(MemoryDispatch, CoreMemoryIsReadAndSavedWithItsScopes) {
  auto user = call("get_core_memory", {{"memoryType", "user"}});
  ASSERT_TRUE(user) << user.error();
  // An untouched memory reads as an empty document and not as an error. Its revision is the
  // SHA-256 of the stored text, here of nothing.
  EXPECT_EQ(without_times(*user), json::parse(R"({"meta":{"id":"user","title":"关于我","type":"user"},"content":"",)"
                                              R"("revision":")" + core::sha256_hex("") + R"("})"));
  EXPECT_TRUE((*user)["meta"]["created_at"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(call("get_core_memory", {{"memoryType", "note"}}).error(), "Memory type Note does not have a fixed filename");
  // The type must be written in lower case; the capital makes decoding fail before the command's
  // body runs.
  EXPECT_TRUE(call("get_core_memory", {{"memoryType", "Dictionary"}}).error().starts_with(
      "invalid args `memoryType` for command `get_core_memory`: "));

  auto saved = call("save_core_memory_content", {{"memoryType", "dictionary"}, {"content", "- foo\n\n"}});
  ASSERT_TRUE(saved) << saved.error();
  // The two trailing line feeds are reduced to one, in the answer as well as on disk.
  EXPECT_EQ((*saved)["content"], "- foo\n");
  EXPECT_EQ(test::read_file(config() / "memory" / "dictionary.md"), "- foo\n");
  // A null expectedRevision means no check, just like leaving it out. The next save names a
  // revision that does not match and is refused.
  ASSERT_TRUE(call("save_core_memory_content", {{"memoryType", "preference"}, {"content", "p"}, {"expectedRevision", nullptr}}));
  EXPECT_EQ(call("save_core_memory_content", {{"memoryType", "style"}, {"content", "x"}, {"expectedRevision", "old"}}).error(),
            "MEMORY_REVISION_CONFLICT");
  // Three saves, two events. The dictionary has a scope of its own, while the preference is
  // announced under the general one.
  EXPECT_EQ(changes, (std::vector<std::string>{R"({"source":"app","scope":"dictionary","kind":"changed"})",
                                               R"({"source":"app","scope":"memory","kind":"changed"})"}))
      << "no event after the conflict";
  // The dictionary can also be loaded as a note, by its displayed title.
  EXPECT_EQ((*call("get_note", {{"id", "用户词典"}}))["content"], "- foo\n");
}

TEST_F(MemoryDispatch, NoteCommandsAnswerWithTheDocumentAndAnnounceTheChange) {
  auto created = call("create_note", {{"title", "Plan"}});
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(without_times(*created), json::parse(R"({"meta":{"id":"Plan","title":"Plan","type":"note"},"content":"",)"
                                                 R"("revision":")" + core::sha256_hex("") + R"("})"));
  auto described = call("save_note_with_metadata",
                        {{"id", "Plan"}, {"content", "body"}, {"description", " x "}, {"expectedRevision", ""}});
  ASSERT_TRUE(described) << described.error();
  EXPECT_EQ((*described)["meta"]["description"], "x");
  // The description is trimmed and stored as front matter above the body, and the body gains the
  // final line feed it lacked.
  EXPECT_EQ(test::read_file(knowledge() / "Plan.md"), "---\ndescription: x\n---\nbody\n");
  ASSERT_TRUE(call("save_note_content", {{"id", "Plan"}, {"content", "new body"}}));
  EXPECT_EQ(call("delete_note", {{"id", "Plan"}, {"expectedRevision", "stale"}}).error(), "MEMORY_REVISION_CONFLICT");

  // A learning history for the note is put on disk by hand before the rename, to see whether it
  // follows the note to its new title.
  fs::create_directories(config() / "memory" / ".learning" / "knowledge");
  std::ofstream(config() / "memory" / ".learning" / "knowledge" / "Plan.jsonl")
      << R"({"at":"2026-01-01T00:00:00Z","summary":"learned","episode_id":"e1"})" << "\n";
  // Fetched anew because every save changes the revision; the snapshot is refused unless it names
  // the current one.
  const std::string revision = (*call("get_note", {{"id", "Plan"}}))["revision"];
  auto renamed = call("save_knowledge_note_snapshot",
                      {{"id", "Plan"}, {"title", "Plan B"}, {"content", "v2"}, {"expectedRevision", revision}});
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ((*renamed)["meta"]["id"], "Plan B");
  EXPECT_EQ((*renamed)["meta"].contains("description"), false) << "a missing description removes it";
  EXPECT_EQ(test::read_file(knowledge() / "Plan B.md"), "v2\n");
  EXPECT_EQ(call("list_memory_learning_history", {{"target", "knowledge"}, {"title", " Plan B "}}).value(),
            json::parse(R"([{"at":"2026-01-01T00:00:00Z","summary":"learned","episode_id":"e1"}])"));
  // The old title has no history left, so the rename moved the entries and did not copy them.
  EXPECT_EQ(call("list_memory_learning_history", {{"target", "knowledge"}, {"title", "Plan"}}).value(), json::array());
  EXPECT_EQ(call("list_memory_learning_history", {{"target", "knowledge"}, {"title", "  "}}).error(), "知识库写入历史缺少名称");
  EXPECT_EQ(call("list_memory_learning_history", {{"target", " me"}}).error(), "未知的记忆写入历史类型");

  EXPECT_EQ(call("delete_note", {{"id", "Plan B"}}).value(), json(nullptr));
  // The id of a core memory is recognised and refused, so deleting notes cannot remove one of
  // those files.
  EXPECT_EQ(call("delete_note", {{"id", "style"}}).error(), "Cannot delete core memory file (style)");
  const std::string note_changed =
      R"({"source":"app","scope":"knowledge","kind":"changed","knowledgeChanged":true,"assetsChanged":false})";
  // Five identical payloads for five successful changes. The stale delete, the refused delete and
  // the reads add none.
  EXPECT_EQ(changes, std::vector<std::string>(5, note_changed)) << "create, metadata, content, snapshot, delete";

  auto listed = call("list_notes");
  ASSERT_TRUE(listed) << listed.error();
  // With the note deleted, two entries remain: style and dictionary, which are listed even though
  // neither has been saved here.
  ASSERT_EQ(listed->size(), 2u);
  // id, title, body_preview, updated_at and type. Optional keys are left out when they have no
  // value; they are not sent as null.
  EXPECT_EQ((*listed)[0].size(), 5u) << listed->dump();
}

// The page gets each record's keys in the order the record declares them.
TEST_F(MemoryDispatch, AnswersKeepTheirRecordsKeyOrder) {
  const auto put = [](const fs::path& path, const std::string& text, long mtime_seconds) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // Access and modification time, set after the stream has closed, because writing would move
    // the modification time again.
    const timeval times[2] = {{mtime_seconds, 0}, {mtime_seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
  };
  // Fixed times make the expected texts exact: 3000 seconds after the epoch is 00:50:00, 2000 is
  // 00:33:20 and 1000 is 00:16:40.
  put(config() / "memory" / "style.md", "", 3000);
  put(config() / "memory" / "dictionary.md", "", 2000);
  put(knowledge() / "关于我.md", "---\ndescription: d\n---\n## 职业\n销售", 1000);
  put(config() / "memory" / ".learning" / "knowledge" / "关于我.jsonl",
      R"({"episode_id":"e1","summary":"学到职业","at":"2026-01-01T00:00:00Z"})" "\n", 1000);
  // One entry comes as an object with its keys in another order, the other as an array of id,
  // term, replacement and note. Both are stored as the same record, with null fields dropped.
  ASSERT_TRUE(call("save_user_dictionary",
                   {{"entries", json::parse(R"([{"note":"同事","term":"张三","id":"2"},["1","k8s","Kubernetes",null]])")}}));
  // The revision covers the whole file, front matter included, although the content in the answer
  // starts below it.
  const std::string about_revision = core::sha256_hex("---\ndescription: d\n---\n## 职业\n销售");

  // utimes cannot set the creation time, so its value is replaced by a fixed letter before the
  // texts are compared.
  const std::regex created(R"("created_at":"[^"]*")");
  EXPECT_EQ(std::regex_replace(app.invoke_text("get_note", {{"id", "关于我"}}).value(), created, R"("created_at":"C")"),
            R"({"meta":{"id":"关于我","title":"关于我","type":"note","created_at":"C","updated_at":"1970-01-01T00:16:40Z",)"
            R"("description":"d"},"content":"## 职业\n销售","revision":")" + about_revision + R"("})");
  EXPECT_EQ(app.invoke_text("list_notes").value(),
            R"([{"id":"style","title":"风格","body_preview":"","updated_at":"1970-01-01T00:50:00Z","type":"style"},)"
            R"({"id":"dictionary","title":"用户词典","body_preview":"","updated_at":"1970-01-01T00:33:20Z","type":"dictionary"},)"
            R"({"id":"关于我","title":"关于我","body_preview":"## 职业\n销售","updated_at":"1970-01-01T00:16:40Z",)"
            R"("type":"note","description":"d","heading_titles":["职业"],"always_load_role":"about_me"}])");
  // The line on disk has episode_id first; the answer follows the record's order and not the
  // file's.
  EXPECT_EQ(app.invoke_text("list_memory_learning_history", {{"target", "knowledge"}, {"title", "关于我"}}).value(),
            R"([{"at":"2026-01-01T00:00:00Z","summary":"学到职业","episode_id":"e1"}])");
  EXPECT_EQ(app.invoke_text("get_user_dictionary").value(),
            R"([{"id":"2","term":"张三","note":"同事"},{"id":"1","term":"k8s","replacement":"Kubernetes"}])");
}

// Notes made outside the app: a reserved stem, a character the canonical name
// replaces, a note in a sub-folder. Each is saved in its own file, so the id
// the caller used loads what it saved, and keeps its creation time through
// saves and a rename.
TEST_F(MemoryDispatch, NotesNamedOutsideTheAppAreSavedAndRenamedInPlace) {
  // The id is the file's stem, except in a sub-folder, where it carries the path from the memory
  // folder. Renaming keeps the file in its folder, so projects/plan.md becomes projects/plan B.md.
  const struct {
    std::string file;  // below the knowledge folder
    std::string id;
    std::string new_title;
    std::string renamed_file;
  } cases[] = {
      {"index.md", "index", "Index B", "Index B.md"},
      {"a:b.md", "a:b", "a b", "a b.md"},
      {"projects/plan.md", "knowledge/projects/plan", "plan B", "projects/plan B.md"},
  };
  // All the files exist before the first save, so a save that landed in the wrong place would show
  // up in the list of files at the end.
  for (const auto& c : cases) {
    fs::create_directories((knowledge() / c.file).parent_path());
    std::ofstream(knowledge() / c.file, std::ios::binary) << "---\ndescription: d\n---\nold";
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Taken before any change, for its creation time; the later saves and the rename are compared
    // with it.
    const json before = call("get_note", {{"id", c.id}}).value();
    auto saved = call("save_note_content", {{"id", c.id}, {"content", "v1"}});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ((*saved)["content"], "v1\n");
    EXPECT_EQ(call("get_note", {{"id", c.id}}).value()["content"], "v1\n");
    // Saving the content replaces only the body; the description in the front matter stays.
    EXPECT_EQ(test::read_file(knowledge() / c.file), "---\ndescription: d\n---\nv1\n");

    auto described = call("save_note_with_metadata", {{"id", c.id}, {"content", "v2"}, {"description", "e"}});
    ASSERT_TRUE(described) << described.error();
    const json loaded = call("get_note", {{"id", c.id}}).value();
    EXPECT_EQ(loaded["content"], "v2\n");
    EXPECT_EQ(loaded["meta"]["description"], "e");
    EXPECT_EQ(loaded["meta"]["created_at"], before["meta"]["created_at"]);

    // Names the revision just loaded, so the snapshot passes the conflict check. It sends no
    // description, which is why the renamed file holds the body alone.
    auto renamed = call("save_knowledge_note_snapshot", {{"id", c.id},
                                                          {"title", c.new_title},
                                                          {"content", "v3"},
                                                          {"expectedRevision", loaded["revision"]}});
    ASSERT_TRUE(renamed) << renamed.error();
    // After the rename the id is the bare title, also for the note in the sub-folder.
    EXPECT_EQ((*renamed)["meta"]["id"], c.new_title);
    EXPECT_EQ((*renamed)["meta"]["created_at"], before["meta"]["created_at"]) << "renamed, not written anew";
    EXPECT_EQ(test::read_file(knowledge() / c.renamed_file), "v3\n");
    EXPECT_FALSE(fs::exists(knowledge() / c.file));
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(knowledge()))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), knowledge()).string());
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  std::ranges::sort(files);
  EXPECT_EQ(files, (std::vector<std::string>{"Index B.md", "a b.md", "projects/plan B.md"})) << "no second files";
  std::vector<std::string> listed;
  // Kept in a variable because a loop directly over the call's value could refer into a result
  // that is already destroyed.
  const json summaries = call("list_notes").value();
  for (const json& summary : summaries)
    if (summary["type"] == "note") listed.push_back(summary["id"]);
  std::ranges::sort(listed);
  EXPECT_EQ(listed, (std::vector<std::string>{"Index B", "a b"})) << "sub-folders are not listed";
}

// A FIFO named like a note is never opened for a blocking read: the listing
// passes it and loading it fails at once.
TEST_F(MemoryDispatch, AFifoInTheKnowledgeFolderBlocksNoReader) {
  fs::create_directories(knowledge());
  std::ofstream(knowledge() / "plan.md") << "body";
  const fs::path fifo = knowledge() / "pipe.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears, so the call runs on a second thread
  // and the test can give up after five seconds.
  auto listing = std::async(std::launch::async, [this] { return call("list_notes"); });
  const bool listed = listing.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Must happen before the assertion: leaving the test destroys the future, and one from
  // std::async waits for its thread. Opening and closing the write end wakes the reader, which
  // then sees the end of the input.
  if (!listed) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the stuck reader go
  ASSERT_TRUE(listed) << "the listing waited on the FIFO";
  auto notes = listing.get();
  ASSERT_TRUE(notes) << notes.error();
  // Style, dictionary, the plan note and the FIFO itself: it has an entry even though its content
  // is not read.
  EXPECT_EQ(notes->size(), 4u) << notes->dump();
  auto loading = std::async(std::launch::async, [this] { return call("get_note", {{"id", "pipe"}}); });
  const bool loaded = loading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!loaded) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  ASSERT_TRUE(loaded) << "loading waited on the FIFO";
  // The file is refused for its type, and the error names it by its full path.
  EXPECT_EQ(loading.get().error(), "Failed to read memory file " + fifo.string() + ": not a regular file");
}

TEST_F(MemoryDispatch, TheDictionaryListIsStoredAsGivenAndAFailedSaveKeepsThePreviousList) {
  const json entries = json::parse(R"([{"id":"1","term":"k8s","replacement":"Kubernetes","note":null},["2","张三",null,"同事"]])");
  EXPECT_EQ(call("save_user_dictionary", {{"entries", entries}}).value(), json(nullptr));
  const json stored = json::parse(R"([{"id":"1","term":"k8s","replacement":"Kubernetes"},{"id":"2","term":"张三","note":"同事"}])");
  EXPECT_EQ(call("get_user_dictionary").value(), stored);
  // The file holds the same normalised list that the command answers, without the null fields.
  EXPECT_EQ(json::parse(test::read_file(config() / "dictionary.json")), stored);

  // The entry has no term, so decoding the arguments fails and nothing is stored.
  EXPECT_TRUE(call("save_user_dictionary", {{"entries", json::parse(R"([{"id":"3"}])")}}).error().starts_with(
      "invalid args `entries` for command `save_user_dictionary`: "));
  // Replacing the file with a folder of the same name makes the next write fail, whatever rights
  // the test runs with.
  fs::remove(config() / "dictionary.json");
  fs::create_directory(config() / "dictionary.json");  // the file cannot be replaced now
  EXPECT_TRUE(call("save_user_dictionary", {{"entries", json::array()}}).error().starts_with(
      "Failed to write dictionary file: "));
  // The file is gone by now, so the list comes from the application's state, which a failed save
  // must leave as it was.
  EXPECT_EQ(call("get_user_dictionary").value(), stored);
  // Saving the list of entries announces nothing here, unlike saving the dictionary as a core
  // memory.
  EXPECT_TRUE(changes.empty());
}

TEST_F(MemoryDispatch, MemoryFoldersOpenInTheFileManager) {
  EXPECT_EQ(call("open_memory_dir").value(), json(nullptr));
  EXPECT_EQ(call("open_memory_dir", {{"target", "topics"}}).value(), json(nullptr));
  EXPECT_EQ(call("open_memory_dir", {{"target", "Knowledge"}}).error(), "Unknown memory directory target: Knowledge");
  // Without a target the memory folder opens, and "topics" stands for the knowledge folder. The
  // refused target opened nothing, so there are just two entries.
  EXPECT_EQ(app.opener.opened(),
            (std::vector<std::string>{"path " + (config() / "memory").string(), "path " + knowledge().string()}));
}

// The history's clear runs this beside its own: the whole Total Recall store
// goes, and a second clear finds nothing and still succeeds.
TEST_F(MemoryDispatch, ClearingTotalRecallRemovesItsStore) {
  const fs::path store = config() / "memory" / ".total-recall";
  fs::create_directories(store / "screenshots" / "2026-12-18");
  std::ofstream(store / "screenshots" / "2026-12-18" / "a.jpg") << "jpg";
  // A neighbour outside the store, to show that the clear removes the store's folder and nothing
  // beside it.
  std::ofstream(config() / "memory" / "style.md") << "style";
  EXPECT_EQ(call("clear_total_recall_events").value(), json(nullptr));
  EXPECT_FALSE(fs::exists(store));
  EXPECT_TRUE(fs::exists(config() / "memory" / "style.md"));
  EXPECT_EQ(call("clear_total_recall_events").value(), json(nullptr));
}

// The start-up seeds the built-in notes on its own thread while a first-run
// page may already ask for them: its role step writes into "about me".
TEST_F(MemoryDispatch, NoteListAndReadsWaitForTheStartUpSeeding) {
  const auto services = app.states.memory.get();
  // Puts the services into the state they have while the seeding is still under way.
  services->builtin_notes_ready.store(false);
  auto listing = send("list_notes");
  auto reading = send("get_note", {{"id", "关于我"}});
  // Gives both commands the chance to run as far as they can; being unfinished afterwards means
  // they are waiting and were not merely left unscheduled.
  app.runtime.run_until_idle();
  EXPECT_FALSE(listing.is_finished()) << "answered before the built-in notes exist";
  EXPECT_FALSE(reading.is_finished());

  ASSERT_TRUE(memory::migrate_builtin_knowledge(config()));
  // Set only after the notes are on disk. The other way round, a waiting command could wake and
  // list a folder that is still incomplete.
  services->builtin_notes_ready.store(true);
  auto listed = std::move(listing).join();
  ASSERT_TRUE(listed);
  const auto notes = platform::answer_value(*listed);
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ(about_me_id(*notes), "关于我") << notes->dump();
  auto read = std::move(reading).join();
  ASSERT_TRUE(read);
  const auto note = platform::answer_value(*read);
  ASSERT_TRUE(note) << note.error();
  EXPECT_NE((*note)["content"].get<std::string>().find("- 职业："), std::string::npos);
}

TEST_F(MemoryDispatch, AFirstStartListsTheAboutMeNoteFromTheFirstCall) {
  (void)app.states.memory.take();
  // The services the fixture installed were taken out just above, so the commands use the ones
  // this start-up provides.
  start_memory(app.handle);
  // Called straight after the start with no pause, so the note is found only if the listing waits
  // for the seeding.
  auto listed = call("list_notes");
  ASSERT_TRUE(listed) << listed.error();
  const std::string id = about_me_id(*listed);
  // Stops here with the listing in the message, since an empty id would make the read below fail
  // for an unrelated reason.
  ASSERT_FALSE(id.empty()) << listed->dump();
  auto note = call("get_note", {{"id", id}});
  ASSERT_TRUE(note) << note.error();
  EXPECT_NE((*note)["content"].get<std::string>().find("- 职业："), std::string::npos);
}

}  // namespace
}  // namespace orvane::app::ipc
