// A synthetic family of records covering every kind of table entry, read from
// each source and written back byte for byte.
#include <gtest/gtest.h>

#include "json/probe_record.h"

namespace orvane::json {
namespace {

struct Inner {
  std::uint32_t a = 0;
  std::optional<std::string> b;
};

struct Family {
  std::string id;
  std::optional<std::string> note;
  std::optional<std::int64_t> seen;
  std::string status;
  std::vector<std::string> tags;
  std::optional<Inner> inner;
  float ratio = 0;
  std::string legacy;
};

struct Keys {
  std::string hotkey;
  std::optional<bool> esc;
};
struct Legacy {
  std::optional<bool> enable_old;
};
struct Root {
  std::uint32_t version = 0;
  Keys keys;
  std::optional<std::string> theme;
  Legacy legacy;
};

struct Loose {
  std::string kind;
  std::map<std::string, Value> rest;
};

struct Range {
  std::int32_t low = 0;
  std::int32_t high = 0;
};

// Members whose initialisers differ from an empty value.
struct Preset {
  std::optional<std::string> label = "kept";
  std::optional<Range> span = Range{1, 2};
  std::uint32_t count = 7;
};

struct TextBlock {
  std::string text;
};
struct ImageBlock {
  std::string url;
  std::optional<std::uint32_t> width;
};
struct StopBlock {};
struct GroupBlock;
using Block = std::variant<TextBlock, ImageBlock, StopBlock, GroupBlock>;
struct GroupBlock {
  std::vector<Block> blocks;
};
// Keys around the 8-byte words they are compared in.
struct Widths {
  int k1 = 0, k7 = 0, k8 = 0, k9 = 0, k16 = 0, k17 = 0;
  std::map<std::string, int> rest;
};

// A tagged body that keeps whatever its fields leave.
using Bag = std::variant<Loose>;

// Tagged by "kind", so "type" is an ordinary key; a Boxed buffers the notes it holds.
using Note = std::variant<TextBlock, ImageBlock>;
struct Shelf {
  std::vector<Note> notes;
};
using Boxed = std::variant<Shelf>;

}  // namespace

template <>
struct RecordTraits<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::tuple{field("a", &Inner::a), field("b", &Inner::b, omit_when_absent)};
};
template <>
struct RecordTraits<Family> {
  static constexpr std::string_view name = "Family";
  static constexpr auto fields = std::tuple{field("id", &Family::id),
                                            field("note", &Family::note, write_null_when_absent),
                                            field("seen", &Family::seen, omit_when_absent),
                                            field("status", &Family::status, defaulted("ok")),
                                            field("tags", &Family::tags, defaulted, omit_when_empty),
                                            field("inner", &Family::inner, defaulted, omit_when_absent),
                                            field("ratio", &Family::ratio, defaulted(0.5f)),
                                            field("legacy", &Family::legacy, defaulted, never_write),
                                            reserved()};
};
template <>
struct RecordTraits<Keys> {
  static constexpr std::string_view name = "Keys";
  static constexpr auto fields = std::tuple{
      field("hotkey", &Keys::hotkey, defaulted([] { return std::string("Alt+Space"); })), field("esc", &Keys::esc)};
};
template <>
struct RecordTraits<Legacy> {
  static constexpr std::string_view name = "Legacy";
  static constexpr auto fields = std::tuple{field("enable_old", &Legacy::enable_old)};
};
template <>
struct RecordTraits<Root> {
  static constexpr std::string_view name = "Root";
  static constexpr auto fields = std::tuple{field("version", &Root::version, defaulted), flatten(&Root::keys),
                                            field("theme", &Root::theme), flatten(&Root::legacy, never_write)};
};
template <>
struct RecordTraits<Loose> {
  static constexpr std::string_view name = "Loose";
  static constexpr auto fields = std::tuple{field("kind", &Loose::kind), extra_keys(&Loose::rest)};
};
template <>
struct RecordTraits<Widths> {
  static constexpr std::string_view name = "Widths";
  static constexpr auto fields = std::tuple{field("a", &Widths::k1),
                                            field("abcdefg", &Widths::k7),
                                            field("abcdefgh", &Widths::k8),
                                            field("abcdefghi", &Widths::k9),
                                            field("abcdefghijklmnop", &Widths::k16),
                                            field("abcdefghijklmnopq", &Widths::k17),
                                            extra_keys(&Widths::rest)};
};
template <>
struct RecordTraits<Range> {
  static constexpr std::string_view name = "Range";
  static constexpr auto fields = std::tuple{field("low", &Range::low), field("high", &Range::high)};
};
// A record with a rule beyond its table.
template <>
struct Codec<Range> {
  static Range read(Source& source) {
    Range range = read_record<Range>(source);
    if (range.low > range.high) source.fail("invalid value: low above high, expected an ordered range");
    return range;
  }
  static void write(Sink& sink, const Range& range) { write_record(sink, range); }
};
template <>
struct RecordTraits<Preset> {
  static constexpr std::string_view name = "Preset";
  static constexpr auto fields = std::tuple{field("label", &Preset::label, defaulted),
                                            field("span", &Preset::span, defaulted), field("count", &Preset::count)};
};
template <>
struct RecordTraits<TextBlock> {
  static constexpr std::string_view name = "TextBlock";
  static constexpr auto fields = std::tuple{field("text", &TextBlock::text)};
};
template <>
struct RecordTraits<ImageBlock> {
  static constexpr std::string_view name = "ImageBlock";
  static constexpr auto fields =
      std::tuple{field("url", &ImageBlock::url), field("width", &ImageBlock::width, omit_when_absent)};
};
template <>
struct RecordTraits<StopBlock> {
  static constexpr std::string_view name = "StopBlock";
  static constexpr auto fields = std::tuple{};
};
template <>
struct RecordTraits<GroupBlock> {
  static constexpr std::string_view name = "GroupBlock";
  static constexpr auto fields = std::tuple{field("blocks", &GroupBlock::blocks)};
};
template <>
struct TaggedTraits<Block> {
  static constexpr std::string_view name = "Block";
  static constexpr std::string_view tags[] = {"text", "image", "stop", "group"};
};
template <>
struct RecordTraits<Shelf> {
  static constexpr std::string_view name = "Shelf";
  static constexpr auto fields = std::tuple{field("notes", &Shelf::notes)};
};
template <>
struct TaggedTraits<Note> {
  static constexpr std::string_view name = "Note";
  static constexpr std::string_view tag_key = "kind";
  static constexpr std::string_view tags[] = {"text", "image"};
};
template <>
struct TaggedTraits<Boxed> {
  static constexpr std::string_view name = "Boxed";
  static constexpr std::string_view tags[] = {"shelf"};
};
template <>
struct TaggedTraits<Bag> {
  static constexpr std::string_view name = "Bag";
  static constexpr std::string_view tags[] = {"bag"};
};

namespace {

template <class T>
std::string error_of(std::string_view text) {
  const auto result = read_text<T>(text);
  return result ? "read without error" : result.error();
}

template <class T>
std::string value_error_of(std::string_view text) {
  const auto result = read_value<T>(Value::parse(text));
  return result ? "read without error" : result.error();
}

// Reading the parsed form of `text` gives the record reading the text gives.
template <class T>
void expect_value_reads_like_text(std::string_view text) {
  const auto from_text = read_text<T>(text);
  const auto from_value = read_value<T>(Value::parse(text));
  ASSERT_TRUE(from_text) << from_text.error();
  ASSERT_TRUE(from_value) << text << ": " << from_value.error();
  EXPECT_EQ(write_compact(*from_value), write_compact(*from_text)) << text;
}

TEST(RecordFamily, FullRecordRoundTripsByteForByte) {
  const std::string pretty =
      "{\n"
      "  \"id\": \"r1\",\n"
      "  \"note\": \"caf\xC3\xA9 \\\"quoted\\\"\\n\\u001f\",\n"
      "  \"seen\": -12,\n"
      "  \"status\": \"done\",\n"
      "  \"tags\": [\n"
      "    \"a\",\n"
      "    \"b\"\n"
      "  ],\n"
      "  \"inner\": {\n"
      "    \"a\": 4294967295,\n"
      "    \"b\": \"\"\n"
      "  },\n"
      "  \"ratio\": 12.3\n"
      "}";
  const auto family = read_text<Family>(pretty);
  ASSERT_TRUE(family) << family.error();
  EXPECT_EQ(write_pretty(*family), pretty);
  const std::string compact = write_compact(*family);
  EXPECT_EQ(compact,
            "{\"id\":\"r1\",\"note\":\"caf\xC3\xA9 \\\"quoted\\\"\\n\\u001f\",\"seen\":-12,\"status\":\"done\","
            "\"tags\":[\"a\",\"b\"],\"inner\":{\"a\":4294967295,\"b\":\"\"},\"ratio\":12.3}");
  EXPECT_EQ(write_compact(*read_text<Family>(compact)), compact);
  // The Value form holds the same keys, sorted, and the float widened.
  EXPECT_EQ(write_compact(write_value(*family)),
            "{\"id\":\"r1\",\"inner\":{\"a\":4294967295,\"b\":\"\"},\"note\":\"caf\xC3\xA9 \\\"quoted\\\"\\n\\u001f\","
            "\"ratio\":12.300000190734863,\"seen\":-12,\"status\":\"done\",\"tags\":[\"a\",\"b\"]}");
}

TEST(RecordFamily, MissingKeysFollowTheirPresence) {
  const auto family = read_text<Family>(R"({"id":"x","legacy":"kept for reading"})");
  ASSERT_TRUE(family) << family.error();
  EXPECT_EQ(family->status, "ok");
  EXPECT_EQ(family->ratio, 0.5f);
  EXPECT_EQ(family->legacy, "kept for reading");
  // null when absent, omitted when absent or empty, never written.
  EXPECT_EQ(write_compact(*family), R"({"id":"x","note":null,"status":"ok","ratio":0.5})");
  EXPECT_EQ(error_of<Family>(R"({"note":"n"})"), "missing field `id` at line 1 column 12");
  EXPECT_EQ(error_of<Family>(R"({"id":"x","status":null})"),
            "invalid type: null, expected a string at line 1 column 23");
  EXPECT_EQ(error_of<Family>(R"({"id":"x","inner":{"b":null}})"), "missing field `a` at line 1 column 28");
  EXPECT_TRUE(read_text<Family>(R"({"id":"x","note":null,"inner":null,"seen":null})"));
}

TEST(RecordFamily, PositionalFormFillsDefaultsAndDropsReservedPositions) {
  const auto shortest = read_text<Family>(R"(["x",null,5])");
  ASSERT_TRUE(shortest) << shortest.error();
  EXPECT_EQ(shortest->seen, 5);
  EXPECT_EQ(shortest->status, "ok");
  EXPECT_FALSE(shortest->inner);
  const auto full = read_text<Family>(R"(["x","n",1,"s",["t"],[3,null],0.25,"old",{"dropped":[1]}])");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->inner->a, 3u);
  EXPECT_EQ(full->ratio, 0.25f);
  EXPECT_EQ(error_of<Family>(R"(["x"])"),
            "invalid length 1, expected struct Family with 9 elements at line 1 column 5");
  EXPECT_EQ(error_of<Family>(R"(["x",null,1,"s",[],null,1,"",0,"extra"])"), "trailing characters at line 1 column 32");
  EXPECT_EQ(value_error_of<Family>(R"(["x",null,1,"s",[],null,1,"",0,"extra"])"),
            "invalid length 10, expected fewer elements in array");
  EXPECT_EQ(error_of<Inner>("[]"), "invalid length 0, expected struct Inner with 2 elements at line 1 column 2");
}

TEST(RecordFamily, FlattenedGroupsTakeUnclaimedEntries) {
  const auto root = read_text<Root>(R"({"esc":false,"Theme":"x","enable_old":true,"version":3,"other":[{}]})");
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(root->keys.hotkey, "Alt+Space");
  EXPECT_EQ(root->keys.esc, false);
  EXPECT_EQ(root->legacy.enable_old, true);
  EXPECT_FALSE(root->theme);
  // Group keys are written in place; the legacy group never.
  EXPECT_EQ(write_compact(*root), R"({"version":3,"hotkey":"Alt+Space","esc":false,"theme":null})");
  EXPECT_EQ(write_compact(write_value(*root)), R"({"esc":false,"hotkey":"Alt+Space","theme":null,"version":3})");
}

TEST(RecordFamily, FlattenedGroupFailuresSurfaceAtTheRootsEnd) {
  EXPECT_EQ(error_of<Root>("{\"hotkey\":\"a\",\n\"hotkey\":\"b\"}"), "duplicate field `hotkey` at line 2 column 13");
  EXPECT_EQ(error_of<Root>(R"({"hotkey":null,"version":1})"),
            "invalid type: null, expected a string at line 1 column 27");
  EXPECT_EQ(error_of<Root>(R"({"version":1,"version":2})"), "duplicate field `version` at line 1 column 22");
  EXPECT_EQ(error_of<Root>("[]"), "invalid type: sequence, expected struct Root at line 1 column 1");
  EXPECT_EQ(value_error_of<Root>(R"({"esc":"yes"})"), "invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(value_error_of<Root>("[]"), "invalid type: sequence, expected struct Root");
  // The root's own fields fail first, in the order the source gives them.
  EXPECT_EQ(error_of<Root>(R"({"esc":1,"version":-1})"),
            "invalid value: integer `-1`, expected u32 at line 1 column 21");
}

TEST(RecordFamily, CatchAllMapKeepsTheRest) {
  const auto loose = read_text<Loose>(R"({"z":1,"kind":"k","a":{"y":[null]},"z":2})");
  ASSERT_TRUE(loose) << loose.error();
  EXPECT_EQ(loose->rest.size(), 2u);
  EXPECT_EQ(loose->rest.at("z"), 2);
  EXPECT_EQ(write_compact(*loose), R"({"kind":"k","a":{"y":[null]},"z":2})");
}

TEST(RecordFamily, KeysMatchOnlyWhole) {
  // Near misses (first, middle or last byte, one byte longer or shorter) are
  // other keys, whatever their length against a word.
  const auto widths = read_text<Widths>(
      R"({"b":9,"abcdefg":2,"abcdefh":9,"abcdef":9,"abcdefgh":3,"abcdefgi":9,"abcdefghi":4,"bbcdefghi":9,)"
      R"("abcdefghij":9,"abcdefghijklmnop":5,"abcdefghijklmnoq":9,"abcdefghijklmnopq":6,"abcdxfghijklmnopq":9,)"
      R"("abcdefghijklmnopqr":9,"a":1})");
  ASSERT_TRUE(widths) << widths.error();
  EXPECT_EQ(std::vector<int>({widths->k1, widths->k7, widths->k8, widths->k9, widths->k16, widths->k17}),
            std::vector<int>({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(widths->rest.size(), 9u);
}

TEST(RecordFamily, CustomCodecWrapsTheTable) {
  EXPECT_EQ(read_text<std::vector<Range>>("[[1,2],{\"high\":5,\"low\":0}]")->at(1).high, 5);
  EXPECT_EQ(error_of<std::vector<Range>>("[[1,2], {\"low\":3,\"high\":2} ]"),
            "invalid value: low above high, expected an ordered range at line 1 column 26");
  EXPECT_EQ(error_of<Range>("[1]"), "invalid length 1, expected struct Range with 2 elements at line 1 column 3");
  EXPECT_EQ(write_compact(Range{1, 2}), R"({"low":1,"high":2})");
}

TEST(RecordFamily, TaggedEnumsReadTheTagAnywhere) {
  const auto blocks = read_text<std::vector<Block>>(
      R"([{"text":"hi","type":"text"},{"type":"image","url":"u","width":3},["image","v",null],{"type":"stop","x":1},)"
      R"({"blocks":[{"type":"text","text":"in"},{"type":1,"url":"w"}],"type":"group"}])");
  ASSERT_TRUE(blocks) << blocks.error();
  ASSERT_EQ(blocks->size(), 5u);
  EXPECT_EQ(std::get<TextBlock>((*blocks)[0]).text, "hi");
  EXPECT_EQ(std::get<ImageBlock>((*blocks)[2]).url, "v");
  // Inside a buffered body an integer tag picks the variant by position.
  EXPECT_EQ(std::get<ImageBlock>(std::get<GroupBlock>((*blocks)[4]).blocks[1]).url, "w");
  EXPECT_EQ(write_compact(*blocks),
            R"([{"type":"text","text":"hi"},{"type":"image","url":"u","width":3},{"type":"image","url":"v"},)"
            R"({"type":"stop"},{"type":"group","blocks":[{"type":"text","text":"in"},{"type":"image","url":"w"}]}])");
}

TEST(RecordFamily, ATaggedEnumMayNameItsTagKey) {
  const std::string text = R"([{"text":"hi","kind":"text"},{"type":"x","kind":"image","url":"u"}])";
  expect_value_reads_like_text<std::vector<Note>>(text);
  const auto notes = read_text<std::vector<Note>>(text);
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ(write_compact(*notes), R"([{"kind":"text","text":"hi"},{"kind":"image","url":"u"}])");
  const auto shelf = read_text<Boxed>(R"({"notes":[{"url":"w","kind":"image"}],"type":"shelf"})");
  ASSERT_TRUE(shelf) << shelf.error();
  EXPECT_EQ(write_compact(*shelf), R"({"type":"shelf","notes":[{"kind":"image","url":"w"}]})");

  EXPECT_EQ(error_of<Note>(R"({"type":"text","text":"a"})"), "missing field `kind` at line 1 column 26");
  EXPECT_EQ(value_error_of<Note>(R"({"type":"text","text":"a"})"), "missing field `kind`");
  EXPECT_EQ(error_of<Note>(R"({"kind":"text","kind":"text"})"), "duplicate field `kind` at line 1 column 21");
  EXPECT_EQ(value_error_of<Boxed>(R"({"type":"shelf","notes":[{"text":"a"}]})"), "missing field `kind`");
}

TEST(RecordFamily, ParsedValuesReadLikeText) {
  // The tag sorts before, between and after the body's fields, a positional
  // body follows its tag, and a nested body names its variant by index.
  expect_value_reads_like_text<std::vector<Block>>(
      R"([{"text":"hi","type":"text"},{"type":"image","url":"u","width":3},["image","v",null],{"type":"stop","x":1},)"
      R"({"blocks":[{"type":"text","text":"in"},{"type":1,"url":"w"}],"type":"group"},{"type":"image","url":"","z":[]}])");
  // The tag is not one of the entries the body leaves.
  expect_value_reads_like_text<Bag>(R"({"a":1,"kind":"k","type":"bag","z":[2]})");
  expect_value_reads_like_text<Root>(R"({"esc":false,"Theme":"x","enable_old":true,"version":3,"other":[{}]})");
  expect_value_reads_like_text<Loose>(R"({"z":1,"kind":"k","a":{"y":[null]}})");
  expect_value_reads_like_text<Family>(R"(["x","n",1,"s",["t"],[3,null],0.25,"old",{"dropped":[1]}])");
  expect_value_reads_like_text<Family>(R"({"id":"x","inner":{"a":7,"b":"q"},"skipped":{"deep":[[{"x":null}]]}})");
}

TEST(RecordFamily, TaggedEnumFailuresPerSource) {
  struct Row {
    const char* text;
    const char* from_text;
    const char* from_value;
  };
  const Row rows[] = {
      {R"({"text":"a"})", "missing field `type` at line 1 column 12", "missing field `type`"},
      {R"({"type":"stop","type":"stop"})", "duplicate field `type` at line 1 column 21", "read without error"},
      {R"({"type":"pic"})",
       "unknown variant `pic`, expected one of `text`, `image`, `stop`, `group` at line 1 column 13",
       "unknown variant `pic`, expected one of `text`, `image`, `stop`, `group`"},
      {R"({"type":1,"url":"u"})", "invalid type: integer `1`, expected variant identifier at line 1 column 9",
       "invalid type: integer `1`, expected variant identifier"},
      {R"("text")", "invalid type: string \"text\", expected internally tagged enum Block at line 1 column 6",
       "invalid type: string \"text\", expected internally tagged enum Block"},
      {"[]", "missing field `type` at line 1 column 2", "missing field `type`"},
      // The body is buffered: null describes itself as a unit value, and an
      // over-long positional body counts its elements in sequence.
      {R"({"type":"text","text":null})", "invalid type: unit value, expected a string at line 1 column 27",
       "invalid type: unit value, expected a string"},
      {R"(["text","a","b"])", "invalid length 2, expected 1 element in sequence at line 1 column 16",
       "invalid length 2, expected 1 element in sequence"},
      {R"({"type":"text","text":"a","text":"b"})", "duplicate field `text` at line 1 column 37", "read without error"},
      {R"({"type":"group","blocks":[{"type":9}]})",
       "invalid value: integer `9`, expected variant index 0 <= i < 4 at line 1 column 38",
       "invalid value: integer `9`, expected variant index 0 <= i < 4"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(error_of<Block>(row.text), row.from_text) << row.text;
    EXPECT_EQ(value_error_of<Block>(row.text), row.from_value) << row.text;
  }
}

TEST(RecordFamily, ParsedValuesFollowTheirOwnRules) {
  struct Row {
    const char* text;
    const char* from_value;
  };
  const Row rows[] = {
      // Members are met in key order: "count" fails before "name".
      {R"({"name":5,"count":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"count":1})", "missing field `name`"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"name":"a","color":5})", "invalid type: integer `5`, expected string or map"},
      {R"({"name":"a","color":{"red":null,"blue":null}})", "invalid value: map, expected map with a single key"},
      {R"({"name":"a","color":{}})", "invalid value: map, expected map with a single key"},
      {R"({"name":"a","color":{"red":false}})", "invalid type: boolean `false`, expected unit"},
      {R"({"name":"a","count":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"name":"a","count":1e16})", "invalid type: floating point `1e16`, expected u32"},
      {R"(["a",1,null,"red",0])", "invalid length 5, expected fewer elements in array"},
      {R"([true])", "invalid type: boolean `true`, expected a string"},
  };
  for (const auto& row : rows) EXPECT_EQ(value_error_of<test::Probe>(row.text), row.from_value) << row.text;
}

// Optionals and list elements are read in place: null clears a member's
// initialiser, each element starts afresh, and a codec's own rules still run.
TEST(RecordFamily, InPlaceReadsStartFromTheReadValue) {
  const auto presets = read_text<std::vector<Preset>>(
      R"([{"label": null, "span": null, "count": 1}, {"label": "a", "span": {"low": 3, "high": 4}, "count": 2},
          {"count": 3}])");
  ASSERT_TRUE(presets) << presets.error();
  EXPECT_EQ(write_compact(*presets), R"([{"label":null,"span":null,"count":1},)"
                                     R"({"label":"a","span":{"low":3,"high":4},"count":2},)"
                                     R"({"label":null,"span":null,"count":3}])");
  EXPECT_EQ(error_of<std::vector<Preset>>(R"([{"span": {"low": 5, "high": 1}, "count": 1}])"),
            "invalid value: low above high, expected an ordered range at line 1 column 31");
}

}  // namespace
}  // namespace orvane::json
