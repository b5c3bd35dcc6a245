// The paging of read_file: windows of lines and characters, the notices and
// the ten metadata keys, the preview, and the disk read's failure texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "agent/files/read_paging.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "support/temp_dir.h"

namespace orvane::agent {
namespace {

using json::Value;

struct PageCase {
  const char* name;
  std::string text;
  ReadWindow window;
  std::string output;
  Value metadata;  // the keys that matter for the case
};

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line" + std::to_string(i) + "\n";
  return text;
}

TEST(ReadPaging, Goldens) {
  const std::optional<std::uint64_t> none;
  for (const PageCase& c : std::vector<PageCase>{
           {"empty text", "", {0, 0, none, 100}, "",
            {{"total_lines", 0}, {"full_read", true}, {"truncated", false}, {"next_offset", nullptr}, {"next_char_offset", nullptr}}},
           {"whole", "a\nb\n", {0, 0, none, 100}, "a\nb\n", {{"total_lines", 2}, {"full_read", true}, {"limit", nullptr}}},
           {"offset past the end", "a\nb\nc", {5, 0, 2000, 100}, "",
            {{"truncated", false}, {"full_read", false}, {"next_offset", nullptr}, {"chars_returned", 0}}},
           {"limit zero", "a\nb\nc", {1, 3, 0, 100}, "",
            {{"truncated", true}, {"full_read", false}, {"next_offset", 1}, {"next_char_offset", 3}}},
           {"lines 3 to 5 of 10", numbered_lines(10), {2, 0, 3, 1000}, "line3\nline4\nline5\n\n[Showing lines 3-5 of 10. Use offset=5 to continue.]",
            {{"next_offset", 5}, {"next_char_offset", 0}, {"truncated", true}, {"limit", 3}}},
           {"cut inside a line", "abcdef\nxyz\n", {0, 2, none, 3}, "cde\n\n[Output truncated at 3 chars. Use offset=0, char_offset=5 to continue.]",
            {{"next_offset", 0}, {"next_char_offset", 5}, {"chars_returned", 3}, {"full_read", false}}},
           {"budget ends with a line", "ab\ncd\nef\n", {0, 0, none, 3}, "ab\n\n[Output truncated at 3 chars. Use offset=1 to continue.]",
            {{"next_offset", 1}, {"next_char_offset", 0}, {"truncated", true}}},
           {"budget zero", "ab\n", {0, 0, none, 0}, "[Output truncated at 0 chars. Use offset=0 to continue.]",
            {{"chars_returned", 0}, {"next_offset", 0}}},
           {"char_offset past the first line", "ab\ncd\n", {0, 9, none, 100}, "cd\n",
            {{"truncated", false}, {"full_read", false}, {"next_offset", nullptr}}},
           {"CJK and emoji cut as characters", "汉字😀好\n", {0, 1, none, 2}, "字😀\n\n[Output truncated at 2 chars. Use offset=0, char_offset=3 to continue.]",
            {{"chars_returned", 2}}},
           {"crlf kept", "a\r\nb", {0, 0, none, 100}, "a\r\nb", {{"total_lines", 2}, {"full_read", true}}},
       }) {
    const ToolResult result = paginate_read_output("f.txt", c.text, c.window);
    EXPECT_EQ(result.output, c.output) << c.name;
    ASSERT_TRUE(result.data) << c.name;
    EXPECT_EQ(result.data->size(), 10u) << c.name;
    for (const auto& [key, value] : c.metadata.items()) EXPECT_EQ((*result.data)[key], value) << c.name << " " << key;
    EXPECT_EQ(result.truncated, (*result.data)["truncated"].get<bool>()) << c.name;
    EXPECT_EQ(result.title, "f.txt");
  }
}

TEST(ReadPaging, PreviewIsTwentyLinesOfAtMostTwoThousandCharacters) {
  EXPECT_EQ(paginate_read_output("t", numbered_lines(30), {0, 0, std::nullopt, 100000}).preview,
            numbered_lines(20));
  std::string long_lines;
  for (int i = 0; i < 20; ++i) long_lines += std::string(150, 'x') + "\n";
  const ToolResult result = paginate_read_output("t", long_lines, {0, 0, std::nullopt, 100000});
  EXPECT_EQ(result.preview, std::string(long_lines.substr(0, 2000)) + "\u2026");
  EXPECT_EQ(result.output, long_lines);
  EXPECT_EQ(char_prefix("汉字", 1), "汉");
  EXPECT_EQ(char_prefix("汉字", 5), "汉字");
}

TEST(ReadPaging, DiskReadsAndTheirFailureTexts) {
  test::TempDir dir;
  std::ofstream(dir / "a.txt") << "one\ntwo\n";
  std::ofstream(dir / "big.txt") << std::string(5'242'881, 'b');
  std::ofstream(dir / "bad.txt") << "\xc3";
  std::filesystem::create_symlink(dir / "a.txt", dir / "link.txt");
  core::runtime::Runtime runtime{{.worker_threads = 0}};
  const auto read = [&](const char* name) {
    auto task = runtime.spawn(read_disk_file_paged(name, dir / name, {0, 0, std::nullopt, 100}));
    runtime.run_until_idle();
    return *std::move(task).join();
  };
  EXPECT_EQ(read("a.txt")->output, "one\ntwo\n");
  EXPECT_EQ(read("none.txt").error(), "File not found: none.txt");
  EXPECT_EQ(read("link.txt").error(), "Symlink blocked: link.txt. Explain to the user; do not use shell to bypass.");
  EXPECT_EQ(read(".").error(), "Failed to read file: invalid path: no file name");
  EXPECT_EQ(read("big.txt").error(),
            "File too large: 5242881 bytes (max 5242880). For large files use shell: `tail -n 200 <path>` (Unix) or "
            "`Get-Content -Tail 200 '<path>'` (Windows).");
  // A binary file: its content is what is wrong, not the path.
  EXPECT_EQ(read("bad.txt").error(),
            "Failed to read file: not a text file (not valid UTF-8: incomplete utf-8 byte sequence from index 0)");
}

}  // namespace
}  // namespace orvane::agent
