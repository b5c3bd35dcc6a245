// Reading the vocabulary in its two file forms.
#include <gtest/gtest.h>

#include <fstream>

#include "asr/local/token_table.h"
#include "support/temp_dir.h"

namespace orvane::asr::local {
namespace {

TEST(TokenTable, TextFormUsesLinePositions) {
  auto table = parse_tokens_txt("<unk>\n你 12\n\u2581a b\nx \n\n");
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->size(), 5u);
  EXPECT_EQ(*table->find(0), "<unk>");
  EXPECT_EQ(*table->find(1), "你") << "the number after the space is not the id";
  EXPECT_EQ(*table->find(2), "\u2581a b");
  EXPECT_EQ(*table->find(3), "x");
  EXPECT_EQ(*table->find(4), "");
  EXPECT_EQ(table->max_id(), 4u);

  // The \r must go as well, or it would stay in the token or hide the number.
  auto crlf = parse_tokens_txt("a 7\r\nb 3\r\n");
  ASSERT_TRUE(crlf);
  EXPECT_EQ(*crlf->find(0), "a");
  EXPECT_EQ(*crlf->find(1), "b");

  auto blank_lines = parse_tokens_txt("\n\n\n");
  ASSERT_TRUE(blank_lines);
  EXPECT_EQ(blank_lines->size(), 3u);
  // An empty text file is an error, unlike the empty JSON forms below.
  EXPECT_EQ(parse_tokens_txt("").error(), "Token file is empty");
}

TEST(TokenTable, JsonForms) {
  auto object = parse_tokens_json(R"({"<unk>": 0, "hi": 7})");
  ASSERT_TRUE(object);
  EXPECT_EQ(*object->find(7), "hi");
  // The highest id, not the number of entries, which is 2.
  EXPECT_EQ(object->max_id(), 7u);

  auto array = parse_tokens_json("[\"<unk>\", \"<s>\", \"\u2581the\"]\n  ");
  ASSERT_TRUE(array);
  EXPECT_EQ(*array->find(2), "\u2581the");

  for (const char* empty : {"{}", "[]"}) {
    auto table = parse_tokens_json(empty);
    ASSERT_TRUE(table) << empty;
    EXPECT_EQ(table->size(), 0u);
    EXPECT_EQ(table->max_id(), 25054u) << "an empty table allows every id of the real vocabulary";
  }
  for (const char* bad : {R"({"a": -1})", R"({"a": 1.5})", R"(["a", 3])", R"(["a"] x)", "", "\"text\""}) {
    EXPECT_EQ(parse_tokens_json(bad).error(), "Failed to parse tokens.json: unsupported format") << bad;
  }
}

TEST(TokenTable, LoadsByExtension) {
  test::TempDir dir;
  // The temporary stream is destroyed at the end of the statement, so the file is written out and
  // closed before it is loaded.
  std::ofstream(dir / "tokens.txt") << "a\nb\n";
  std::ofstream(dir / "tokens.json", std::ios::binary) << "[\"x\", \"\xff\"]";
  auto text = load_token_table(dir / "tokens.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 2u);
  EXPECT_TRUE(load_token_table(dir / "tokens.json").error().starts_with("Failed to read tokens.json: "))
      << "invalid UTF-8";
  // The message names tokens.txt although the file is missing.txt, as it follows the extension.
  EXPECT_TRUE(load_token_table(dir / "missing.txt").error().starts_with("Failed to read tokens.txt: "));
}

}  // namespace
}  // namespace orvane::asr::local
