/*
 * Checks the TypeScript that typescript_type() produces for C++ records and variants described by
 * traits. Each call returns the expression that names the type and adds the declarations it needs
 * to a TypeScriptDeclarations object. That object gathers state across calls, so a test makes its
 * calls first and then reads text() or name_clashes(). The traits are specialised between two
 * openings of the test namespace, since they must stand outside it and before their first use.
 */
#include "json/type_script.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <variant>
#include <vector>

#include "json/probe_record.h"
#include "json/record.h"

namespace orvane::json::test {
namespace {

// Used in two ways: flattened into Holder, where it becomes an extends clause, and as an
// alternative of the variants.
struct Shared {
  std::string id;
};
struct Holder {
  std::vector<Probe> probes;
  std::map<std::string, double> weights;
  std::optional<std::string> note;
  Shared shared;
  std::map<std::string, Value> rest;
};
struct Sample {
  std::string text;
};
struct Nothing {};
// Another record under the name Sample's traits already give.
struct OtherSample {
  // No other record here has a field of this name, which lets a test look for it in the output.
  double amount = 0;
};
using Tagged = std::variant<Sample, Shared>;
using KindTagged = std::variant<Shared, Sample>;

}  // namespace
}  // namespace orvane::json::test

template <>
struct orvane::json::RecordTraits<orvane::json::test::Shared> {
  using T = orvane::json::test::Shared;
  static constexpr std::string_view name = "Shared";
  static constexpr auto fields = std::tuple{field("id", &T::id, required)};
};
template <>
struct orvane::json::RecordTraits<orvane::json::test::Sample> {
  using T = orvane::json::test::Sample;
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{field("text", &T::text)};
};
template <>
struct orvane::json::RecordTraits<orvane::json::test::Nothing> {
  static constexpr std::string_view name = "Nothing";
  static constexpr auto fields = std::tuple{};
};
template <>
struct orvane::json::RecordTraits<orvane::json::test::OtherSample> {
  using T = orvane::json::test::OtherSample;
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{field("amount", &T::amount)};
};
template <>
struct orvane::json::TaggedTraits<orvane::json::test::Tagged> {
  static constexpr std::string_view name = "Tagged";
  // Tags pair with the variant's alternatives by position, so this order must follow Tagged:
  // Sample, then Shared.
  static constexpr std::string_view tags[] = {"sample", "shared"};
};
template <>
struct orvane::json::TaggedTraits<orvane::json::test::KindTagged> {
  static constexpr std::string_view name = "KindTagged";
  // Takes the place of the key `type`, which Tagged gets by naming none.
  static constexpr std::string_view tag_key = "kind";
  static constexpr std::string_view tags[] = {"shared", "sample"};
};
template <>
struct orvane::json::RecordTraits<orvane::json::test::Holder> {
  using T = orvane::json::test::Holder;
  static constexpr std::string_view name = "Holder";
  // The options show in the output: defaulted and omit_when_absent give `probes?` and `note?`,
  // while weights, with neither, stays mandatory. flatten gives `extends Shared`, and extra_keys
  // the `[key: string]: unknown` line.
  static constexpr auto fields = std::tuple{field("probes", &T::probes, defaulted), field("weights", &T::weights),
                                            field("note", &T::note, omit_when_absent), flatten(&T::shared),
                                            extra_keys(&T::rest)};
};

namespace orvane::json::test {
namespace {

// The front end's types come from the field tables: a field that may be left
// out is optional, a field without a default is not, and each record is
// declared once however often it is named.
TEST(TypeScript, RecordsBecomeInterfacesDeclaredOnce) {
  TypeScriptDeclarations declarations;
  EXPECT_EQ(typescript_type<Holder>(declarations), "Holder");
  EXPECT_EQ(typescript_type<std::vector<Holder>>(declarations), "Array<Holder>");
  // Probe and Shared are not asked for directly; they are declared because Holder's fields reach
  // them.
  EXPECT_EQ(declarations.text(),
            "export interface Holder extends Shared {\n"
            "  probes?: Array<Probe>;\n"
            "  weights: Record<string, number>;\n"
            "  note?: string | null;\n"
            "  [key: string]: unknown;\n"
            "}\n\n"
            "export interface Probe {\n"
            "  name: string;\n"
            "  count?: number;\n"
            "  flag?: boolean | null;\n"
            "  color?: \"red\" | \"green\" | \"blue\";\n"
            "}\n\n"
            "export interface Shared {\n"
            "  id: string;\n"
            "}\n\n");
}

// A record named again is no clash; a different record under a taken name is,
// and is not declared over the first.
TEST(TypeScript, TwoRecordsUnderOneNameAreAClash) {
  TypeScriptDeclarations declarations;
  typescript_type<Sample>(declarations);
  typescript_type<Tagged>(declarations);
  EXPECT_TRUE(declarations.name_clashes().empty());
  typescript_type<OtherSample>(declarations);
  // Naming the first record again must leave the recorded clash in place.
  typescript_type<Sample>(declarations);
  EXPECT_EQ(declarations.name_clashes(), (std::set<std::string, std::less<>>{"Sample"}));
  EXPECT_EQ(declarations.text().find("amount"), std::string::npos);
}

// An empty interface would take any value at all, a text or a number too.
TEST(TypeScript, ARecordWithoutFieldsIsAnEmptyObject) {
  TypeScriptDeclarations declarations;
  EXPECT_EQ(typescript_type<Nothing>(declarations), "Nothing");
  // With never as the value type no key can hold a value, so only an object without members fits.
  EXPECT_EQ(declarations.text(), "export type Nothing = Record<string, never>;\n\n");
}

TEST(TypeScript, TaggedEnumsAreUnionsOfTaggedAlternatives) {
  TypeScriptDeclarations declarations;
  EXPECT_EQ(typescript_type<Tagged>(declarations),
            "({ type: \"sample\" } & Sample) | ({ type: \"shared\" } & Shared)");
  // The alternatives follow the variant's own order, so they are swapped here as well as keyed by
  // `kind`.
  EXPECT_EQ(typescript_type<KindTagged>(declarations),
            "({ kind: \"shared\" } & Shared) | ({ kind: \"sample\" } & Sample)");
}

TEST(TypeScript, StringLiteralsEscapeQuotesAndControls) {
  EXPECT_EQ(typescript_string("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

}  // namespace
}  // namespace orvane::json::test
