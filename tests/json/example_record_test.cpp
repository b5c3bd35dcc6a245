// The record declared in the usage comment of json/record.h, read and written.
#include <gtest/gtest.h>

#include "json/record.h"

namespace orvane::json {
namespace {

struct Usage {
  std::uint32_t prompt_tokens = 0;
  std::optional<double> credits;
};
enum class Mode { push, hold };
struct Entry {
  std::string id;
  std::string status;
  std::optional<std::string> note;
  std::optional<Usage> usage;
  std::vector<std::string> tags;
  Mode mode = Mode::push;
};

}  // namespace

template <>
struct RecordTraits<Usage> {
  static constexpr std::string_view name = "Usage";
  static constexpr auto fields =
      std::tuple{field("prompt_tokens", &Usage::prompt_tokens), field("credits", &Usage::credits, omit_when_absent)};
};
template <>
struct EnumTraits<Mode> {
  static constexpr std::pair<Mode, std::string_view> variants[] = {{Mode::push, "push"}, {Mode::hold, "hold"}};
};
template <>
struct RecordTraits<Entry> {
  static constexpr std::string_view name = "Entry";
  static constexpr auto fields = std::tuple{field("id", &Entry::id),
                                            field("status", &Entry::status, defaulted("success")),
                                            field("note", &Entry::note, omit_when_absent),
                                            field("usage", &Entry::usage),
                                            field("tags", &Entry::tags, defaulted, omit_when_empty),
                                            field("mode", &Entry::mode, defaulted(Mode::push))};
};

namespace {

TEST(ExampleRecord, ReadsDefaultsAndWritesInDeclaredOrder) {
  auto entry = read_text<Entry>(R"({"mode":"hold","id":"a","usage":{"prompt_tokens":3,"credits":0.5}})");
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->status, "success");
  EXPECT_FALSE(entry->note);
  EXPECT_EQ(entry->mode, Mode::hold);
  EXPECT_EQ(write_compact(*entry),
            R"({"id":"a","status":"success","usage":{"prompt_tokens":3,"credits":0.5},"mode":"hold"})");
  Entry fresh;
  fresh.id = "b";
  EXPECT_EQ(write_pretty(fresh),
            "{\n  \"id\": \"b\",\n  \"status\": \"\",\n  \"usage\": null,\n  \"mode\": \"push\"\n}");
}

TEST(ExampleRecord, ReportsTheFirstFault) {
  EXPECT_EQ(read_text<Entry>("{\"status\":\"x\"}").error(), "missing field `id` at line 1 column 14");
  EXPECT_EQ(read_value<Entry>(Value::parse(R"({"id":1})")).error(), "invalid type: integer `1`, expected a string");
}

}  // namespace
}  // namespace orvane::json
