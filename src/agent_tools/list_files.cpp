/*
 * Answers a listing request with text for the model and a short preview. The path argument picks
 * the route: none gives the two workspace roots, the memory root gives titles from the memory
 * store, and other paths under memory or skills give one level of the folder on disk. Host paths
 * and remaining targets end in an error. The whole call runs as one job on the blocking pool,
 * because these routes read the disk or the store.
 */
#include "agent_tools/list_files.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "agent/paths/agent_paths.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/system_error.h"
#include "core/text.h"
#include "core/time_format.h"
#include "memory/storage/listing.h"

namespace orvane::agent {

namespace fs = std::filesystem;

namespace list_files {

constexpr std::size_t kPreviewLines = 10;

// Joins at most `count` lines with no newline at the end. Of 12 lines with a count of 10, the
// first 10 come back with 9 breaks between them; a count above the size gives them all.
std::string joined_lines(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < std::min(count, lines.size()); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// Counts direct children only, files and folders alike. A folder that cannot be opened counts as
// 0, and an error midway ends the loop with the count reached so far.
std::size_t entry_count(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  std::size_t count = 0;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) ++count;
  return count;
}

ToolResult workspace_root(const fs::path& data_dir) {
  std::string output = "Workspace root:\n";
  for (const char* root : {"memory", "skills"}) {
    struct stat info {};
    const fs::path folder = data_dir / root;
    output += fmt::format("  {}/", root);
    // "(empty)" stands for a root that stat cannot find; a root that exists but holds nothing
    // shows "(0 items)".
    output += ::stat(folder.c_str(), &info) == 0 ? fmt::format("  ({} items)\n", entry_count(folder)) : std::string("  (empty)\n");
  }
  return ToolResult{.title = "workspace", .output = std::move(output), .preview = "Listed workspace root"};
}

// Reads the memory store rather than the folder, so the model sees titles, types and dates instead
// of file names. A failed listing gets the same answer as a store without documents.
ToolResult memory_documents(const std::string& raw) {
  auto listed = memory::list_memory_documents();
  if (!listed || listed->empty()) {
    return ToolResult{.title = raw, .output = raw + " (no memory files)", .preview = "No memory files found"};
  }
  std::vector<std::string> lines;
  for (const memory::KnowledgeNoteSummary& document : *listed) {
    // Any type other than note is labelled "core".
    lines.push_back(fmt::format("  [{}] \"{}\"  (updated: {})", document.type == memory::MemoryType::note ? "note" : "core",
                                document.title, core::format_utc_date(document.updated_at)));
  }
  return ToolResult{.title = raw, .output = raw + ":\n" + joined_lines(lines, lines.size()),
                    .preview = joined_lines(lines, kPreviewLines)};
}

// `raw` is the path as the model wrote it and is used in the texts; `folder` is the resolved path
// and is used for the disk.
ToolOutcome folder_listing(const std::string& raw, const fs::path& folder) {
  struct stat info {};
  // A missing folder is an ordinary result, not an error, so the model can read it as an answer. A
  // path that exists but is a file does fail, just below.
  if (::stat(folder.c_str(), &info) != 0) {
    return ToolResult{.title = raw, .output = raw + " (directory does not exist)", .preview = "Directory not found"};
  }
  if (!S_ISDIR(info.st_mode)) return std::unexpected(fmt::format("'{}' is not a directory", raw));
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::unexpected("Failed to read directory: " + core::system_error_text(error));
  std::vector<std::string> lines;
  // The increment that takes an error code does not throw; on failure it sets `error` and turns
  // the iterator into the end iterator, so the loop stops.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    const fs::path& path = entries->path();
    std::string line = "  " + core::lossy_utf8(path.filename().string());
    struct stat entry {};
    // lstat does not follow links: a link to a folder is listed with the link's own size and no
    // slash. If the call fails, the name still appears, without a suffix.
    if (::lstat(path.c_str(), &entry) == 0) {
      line += S_ISDIR(entry.st_mode) ? std::string("/") : fmt::format("  ({} bytes)", entry.st_size);
    }
    lines.push_back(std::move(line));
  }
  // Checked after the loop because a failed increment looks like a normal end there. Without it, a
  // partial listing would pass for a complete one.
  if (error) return std::unexpected("Failed to read entry: " + core::system_error_text(error));
  // Directory iteration has no defined order, so sorting keeps the output stable. The comparison
  // is by byte: "Zoo" comes before "apple".
  std::sort(lines.begin(), lines.end());
  if (lines.empty()) return ToolResult{.title = raw, .output = raw + " (empty directory)", .preview = ""};
  return ToolResult{.title = raw, .output = raw + ":\n" + joined_lines(lines, lines.size()),
                    .preview = joined_lines(lines, kPreviewLines)};
}

// The whole call, on the blocking pool: it reads folders and the memory store.
ToolOutcome list(const json::Value& arguments, const fs::path& data_dir) {
  const json::Value* path = json::find_member(arguments, "path");
  // A missing, non-string or empty path falls back to the workspace root instead of failing.
  if (path == nullptr || !path->is_string() || path->get_ref<const std::string&>().empty()) return workspace_root(data_dir);
  const std::string& raw = path->get_ref<const std::string&>();
  auto target = resolve_agent_tool_path(raw, data_dir, false, core::home_dir());
  if (!target) return std::unexpected(fmt_agent_path_error(target.error()));
  if (const auto* memory_file = std::get_if<MemoryFileTarget>(&*target)) {
    // The test is on the raw text, since the root needs the document listing while a folder below
    // it, such as "memory/a", is read from disk.
    return names_memory_root(raw) ? memory_documents(raw) : folder_listing(raw, memory_file->path);
  }
  if (const auto* skill_file = std::get_if<SkillFileTarget>(&*target)) return folder_listing(raw, skill_file->path);
  if (std::holds_alternative<HostFileTarget>(*target)) {
    return std::unexpected(fmt::format(
        "list_files does not enumerate host paths. Use `shell` instead: `ls -la {}` (macOS/Linux) or `dir {}` (Windows).", raw, raw));
  }
  return std::unexpected(
      fmt::format("Cannot list '{}'. Use memory/ or skills/ for application data, or shell commands for host directories.", raw));
}

class ListFilesTool final : public AgentTool {
 public:
  std::string name() const override { return "list_files"; }
  ToolDefinition definition() const override { return list_files_tool_definition(); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override {
    // The job owns the arguments and its own copy of the data folder, so it needs nothing from the
    // context once it runs on another thread.
    auto job = [arguments = std::move(arguments), data_dir = context->data_dir] { return list(arguments, data_dir); };
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  }
};

}  // namespace list_files

ToolDefinition list_files_tool_definition() {
  ParameterSchema parameters{.type = "object"};
  // The property map must be created before an entry can be added through it. No required list is
  // set, which matches the fallback to the workspace root.
  parameters.properties.emplace();
  parameters.properties->emplace(
      "path", schema_string("Directory path to list (memory/ or skills/). Defaults to listing both root directories. For "
                            "host directories use shell: `ls -la <path>` (Unix) or `dir <path>` (Windows)."));
  return {"list_files",
          "List files and directories inside application data.\n\nSupported roots: memory/ (structured metadata: title / "
          "updated date / type) and skills/.\n\nFor host directories (Desktop, Documents, logs, etc.), use `shell` with "
          "platform-appropriate commands: `ls -la <path>` on macOS/Linux, `dir <path>` or `Get-ChildItem <path>` on "
          "Windows. list_files does not enumerate host paths.",
          std::move(parameters)};
}

std::shared_ptr<const AgentTool> make_list_files_tool() { return std::make_shared<list_files::ListFilesTool>(); }

// Trailing slashes go first, then backslashes, then "/." endings, in that order. "Memory/./" loses
// its slash, then "/.", and is left as "Memory", which matches once lowered. "memory/a" keeps its
// last part and does not match.
bool names_memory_root(std::string_view raw_text) {
  std::string_view text = core::trim_white_space(raw_text);
  while (text.ends_with('/')) text.remove_suffix(1);
  while (text.ends_with('\\')) text.remove_suffix(1);
  while (text.ends_with("/.")) text.remove_suffix(2);
  return core::ascii_lower(text) == "memory";
}

}  // namespace orvane::agent
