// Fuzz target for the strict text reader: any input must either read or fail
// with a message, never crash; whatever reads as a free value must write and
// read back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "json/record.h"

namespace {

enum class Shade { light, dark };

struct Inner {
  std::uint32_t a = 0;
  std::optional<std::string> b;
};

// Puts a string, an optional integer, a list of doubles, a nested record, an enum and a map of
// free values in one record, so one input can reach the reader of each kind.
struct Sample {
  std::string id;
  std::optional<std::int64_t> seen;
  std::vector<double> values;
  std::optional<Inner> inner;
  Shade shade = Shade::light;
  std::map<std::string, orvane::json::Value> extras;
};

// Reaches Inner by another way than Sample does: its fields are flattened into this record instead
// of sitting under a key of their own.
struct Grouped {
  std::optional<bool> flag;
  Inner keys;
  std::map<std::string, orvane::json::Value> rest;
};

struct Text {
  std::string text;
};
struct Pair {
  std::int32_t left = 0;
  float right = 0;
};
using Shape = std::variant<Text, Pair>;

}  // namespace

namespace orvane::json {
// These specializations must stand in the library's namespace and come before the first read or
// write that would instantiate them, so they precede the templates and the entry point below.
template <>
struct EnumTraits<Shade> {
  static constexpr std::pair<Shade, std::string_view> variants[] = {{Shade::light, "light"}, {Shade::dark, "dark"}};
};
template <>
struct RecordTraits<Inner> {
  static constexpr std::string_view name = "Inner";
  // Only b is marked as defaulted; a is listed without the mark.
  static constexpr auto fields = std::tuple{field("a", &Inner::a), field("b", &Inner::b, defaulted), reserved()};
};
template <>
struct RecordTraits<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{field("id", &Sample::id),
                                            field("seen", &Sample::seen),
                                            field("values", &Sample::values, defaulted),
                                            field("inner", &Sample::inner, defaulted),
                                            field("shade", &Sample::shade, defaulted),
                                            field("extras", &Sample::extras, defaulted)};
};
template <>
struct RecordTraits<Grouped> {
  static constexpr std::string_view name = "Grouped";
  static constexpr auto fields =
      std::tuple{field("flag", &Grouped::flag), flatten(&Grouped::keys), extra_keys(&Grouped::rest)};
};
template <>
struct RecordTraits<Text> {
  static constexpr std::string_view name = "Text";
  static constexpr auto fields = std::tuple{field("text", &Text::text)};
};
template <>
struct RecordTraits<Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr auto fields = std::tuple{field("left", &Pair::left), field("right", &Pair::right)};
};
template <>
struct TaggedTraits<Shape> {
  static constexpr std::string_view name = "Shape";
  // The tags stand in the order of the variant's alternatives, "text" for Text and "pair" for
  // Pair; a change to one list needs the same change to the other.
  static constexpr std::string_view tags[] = {"text", "pair"};
};
}  // namespace orvane::json

namespace json = orvane::json;

// Input the reader refuses ends the check quietly, because refusal is a correct result. Once a
// record is read, a failure to read back what was written from it aborts the process.
template <class T>
void read_and_rewrite(std::string_view text) {
  const auto record = json::read_text<T>(text);
  if (!record) return;
  // A record that reads must read back from what it writes, in every form.
  const std::string compact = json::write_compact(*record);
  const auto again = json::read_text<T>(compact);
  // Compares the first and second writing, not the writing and the input, so spacing in the input
  // is no failure. Comparing bytes also spares the record types an equality operator.
  if (!again || json::write_compact(*again) != compact) std::abort();
  // The pretty text and the value tree are only required to read back; their contents are not
  // compared.
  if (!json::read_text<T>(json::write_pretty(*record))) std::abort();
  if (!json::read_value<T>(json::write_value(*record))) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The view carries the length because the fuzzer's bytes have no terminating zero; nothing is
  // copied.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto value = json::parse(text)) {
    const std::string compact = json::write_compact(*value);
    const auto again = json::parse(compact);
    // Uses abort and not assert, so the check still stops the fuzzer in a build with NDEBUG.
    if (!again || json::write_compact(*again) != compact) std::abort();
    (void)json::read_value<Sample>(*value);
    (void)json::read_value<std::vector<Shape>>(*value);
  }
  // Runs even when the free parse above failed, so the typed readers meet malformed text too.
  read_and_rewrite<Sample>(text);
  read_and_rewrite<Grouped>(text);
  read_and_rewrite<std::vector<Shape>>(text);
  return 0;
}
