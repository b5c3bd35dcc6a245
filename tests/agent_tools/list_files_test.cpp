// list_files on a temporary data folder: the workspace root, the memory
// documents, plain folder listings and the refusals, with their exact texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "agent_tools/list_files.h"
#include "core/config_dir.h"
#include "core/runtime/runtime.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

namespace fs = std::filesystem;
using json::Value;

// Runs the list_files tool on a data folder built afresh for each fixture test and compares its
// listings and refusals with expected text. The fixture points the config base at a temporary
// folder, and call() sends one JSON argument through the tool with the shared context. Calls
// within a test see the same folder, so what an earlier step creates shows up in later listings.
// The last test needs no folder and checks the declared schema and the memory-root check.
class ListFiles : public ::testing::Test {
 protected:
  // The body runs after the members below are built, so the config folder already lies under the
  // override. The two files hold 20 and 10 bytes, the sizes quoted by the listings, and skills/ is
  // left unmade.
  ListFiles() {
    context_->data_dir = *core::app_config_dir();
    fs::create_directories(data() / "memory" / "knowledge");
    std::ofstream(data() / "memory" / "knowledge" / "trip.md") << "# Trip\n\nPack light.\n";
    std::ofstream(data() / "memory" / "style.md") << "Be brief.\n";
  }
  const fs::path& data() const { return context_->data_dir; }
  // The runtime has no worker threads, so run_until_idle() drives the task on the test's own
  // thread before join() takes the result.
  ToolOutcome call(Value arguments) {
    auto task = runtime_.spawn(tool_->execute(std::move(arguments), context_));
    runtime_.run_until_idle();
    return *std::move(task).join();
  }
  // base_ must stay ahead of override_, which takes its path when built; destruction runs in
  // reverse, so the override ends before the folder goes.
  test::TempDir base_;
  core::ScopedConfigBaseOverride override_{base_.path()};
  core::runtime::Runtime runtime_{{.worker_threads = 0}};
  std::shared_ptr<ToolContext> context_ = std::make_shared<ToolContext>();
  std::shared_ptr<const AgentTool> tool_ = make_list_files_tool();
};

TEST_F(ListFiles, WorkspaceRoot) {
  // A null argument, a missing path, a non-string path and an empty one all list the root. The two
  // items are knowledge/ and style.md.
  for (const Value& arguments : {Value(), Value::object(), Value{{"path", 3}}, Value{{"path", ""}}}) {
    const auto listed = call(arguments);
    ASSERT_TRUE(listed) << arguments.dump();
    EXPECT_EQ(listed->title, "workspace");
    EXPECT_EQ(listed->output, "Workspace root:\n  memory/  (2 items)\n  skills/  (empty)\n");
    EXPECT_EQ(listed->preview, "Listed workspace root");
  }
  // A missing skills/ reads as (empty), an existing one without entries as (0 items).
  fs::create_directories(data() / "skills");
  EXPECT_EQ(call({{"path", ""}})->output, "Workspace root:\n  memory/  (2 items)\n  skills/  (0 items)\n");
}

TEST_F(ListFiles, MemoryDocumentsAndFolders) {
  // The root is recognised in each of these spellings, yet the heading repeats the path as typed.
  for (const char* root : {"memory/", "Memory", "memory\\", "memory/."}) {
    const auto listed = call({{"path", root}});
    ASSERT_TRUE(listed) << root;
    EXPECT_THAT(listed->output, ::testing::StartsWith(std::string(root) + ":\n")) << root;
    EXPECT_THAT(listed->output, ::testing::HasSubstr("  [note] \"trip\"  (updated: ")) << root;
    EXPECT_THAT(listed->output, ::testing::HasSubstr("  [core] ")) << root;
  }
  EXPECT_EQ(call({{"path", "memory/knowledge"}})->output, "memory/knowledge:\n  trip.md  (20 bytes)");
  // By absolute path the same folder gets the plain listing of names and sizes, not the [note] and
  // [core] entries.
  const auto absolute = call({{"path", (data() / "memory").string()}});
  EXPECT_EQ(absolute->output, (data() / "memory").string() + ":\n  dictionary.md  (0 bytes)\n  knowledge/\n  style.md  (10 bytes)");  // the memory listing made the dictionary slot
  EXPECT_EQ(call({{"path", "memory/knowledge/trip.md"}}).error(), "'memory/knowledge/trip.md' is not a directory");
  const auto missing = call({{"path", "skills/voice_assistant"}});
  EXPECT_EQ(missing->output, "skills/voice_assistant (directory does not exist)");
  EXPECT_EQ(missing->preview, "Directory not found");

  fs::create_directories(data() / "skills" / "voice_assistant");
  EXPECT_EQ(call({{"path", "skills/voice_assistant"}})->output, "skills/voice_assistant (empty directory)");
  for (int i = 0; i < 11; ++i) std::ofstream(data() / "skills" / "voice_assistant" / ("f" + std::to_string(i))) << "x";
  const auto eleven = call({{"path", "skills/voice_assistant"}});
  // A heading and eleven entries make twelve lines, hence eleven newlines with none at the end;
  // the preview is cut shorter, at nine.
  EXPECT_EQ(std::count(eleven->output.begin(), eleven->output.end(), '\n'), 11);
  EXPECT_EQ(std::count(eleven->preview.begin(), eleven->preview.end(), '\n'), 9);
  EXPECT_THAT(eleven->output, ::testing::HasSubstr(":\n  f0  (1 bytes)\n  f1  (1 bytes)\n  f10  (1 bytes)\n"));
}

TEST_F(ListFiles, Refusals) {
  EXPECT_EQ(call({{"path", "~/Desktop"}}).error(),
            "list_files does not enumerate host paths. Use `shell` instead: `ls -la ~/Desktop` (macOS/Linux) or `dir ~/Desktop` (Windows).");
  // Blanks are not trimmed down to an empty path, so this is refused instead of listing the root.
  EXPECT_EQ(call({{"path", "   "}}).error(),
            "list_files does not enumerate host paths. Use `shell` instead: `ls -la    ` (macOS/Linux) or `dir    ` (Windows).");
  for (const char* name : {"config", "status", "screenshot", "https://example.com"}) {
    EXPECT_EQ(call({{"path", name}}).error(),
              fmt::format("Cannot list '{}'. Use memory/ or skills/ for application data, or shell commands for host directories.", name));
  }
  EXPECT_EQ(call({{"path", "notification"}}).error(), "Unknown path: notification is write-only");
  EXPECT_EQ(call({{"path", "memory/../x"}}).error(), "Path traversal not allowed: Path traversal (..) not allowed");
}

TEST(ListFilesDeclaration, SchemaWithoutRequired) {
  const ToolDefinition definition = list_files_tool_definition();
  EXPECT_EQ(definition.name, "list_files");
  // The dump is compared as text, so key order counts too.
  EXPECT_EQ(serialize_json_schema(definition.parameters).dump(),
            R"j({"properties":{"path":{"description":"Directory path to list (memory/ or skills/). Defaults to listing both root directories. For host directories use shell: `ls -la <path>` (Unix) or `dir <path>` (Windows).","type":"string"}},"type":"object"})j");
  EXPECT_TRUE(names_memory_root(" memory/ "));
  EXPECT_FALSE(names_memory_root("memory/knowledge"));
}

}  // namespace
}  // namespace orvane::agent
