// Debug-style log texts.
#include "json/debug_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "json/probe_record.h"

namespace orvane::json {
namespace {
enum class Button { left, middle };
}  // namespace

template <>
struct EnumTraits<Button> {
  static constexpr std::pair<Button, std::string_view> variants[] = {{Button::left, "left"},
                                                                      {Button::middle, "middle"}};
  static constexpr std::string_view debug_names[] = {"Left", "Middle"};
};

namespace {

TEST(DebugText, FormsOfValues) {
  EXPECT_EQ(debug_text(std::optional<std::string>()), "None");
  EXPECT_EQ(debug_text(std::optional<std::string>("mic \"1\"\n")), R"(Some("mic \"1\"\n"))");
  EXPECT_EQ(debug_text(std::optional<std::uint64_t>(1500)), "Some(1500)");
  EXPECT_EQ(debug_text(std::optional<test::Color>(test::Color::blue)), "Some(blue)");
  EXPECT_EQ(debug_text(std::vector<Button>{Button::middle, Button::left}), "[Middle, Left]");
  EXPECT_EQ(write_compact(Button::middle), "\"middle\"");
  EXPECT_EQ(debug_text(std::vector<double>{1.0, 0.1, 1e16, 1e-5, 0.0001, std::nan("")}),
            "[1.0, 0.1, 1e16, 1e-5, 0.0001, NaN]");
  EXPECT_EQ(debug_text(Value::parse(R"({"b":[1,-2,0.5],"a":null})")),
            R"(Object {"a": Null, "b": Array [Number(1), Number(-2), Number(0.5)]})");
}

TEST(DebugText, RecordsListTheirFieldsInOrder) {
  test::Probe probe;
  probe.name = "p";
  probe.flag = true;
  EXPECT_EQ(debug_text(probe), R"(Probe { name: "p", count: 0, flag: Some(true), color: red })");
  EXPECT_EQ(DebugStruct("MouseTriggerConfig")
                .field("legacy_enabled", std::optional<bool>())
                .field("recording_button", std::optional<std::string_view>("x"))
                .finish(),
            R"(MouseTriggerConfig { legacy_enabled: None, recording_button: Some("x") })");
  EXPECT_EQ(DebugStruct("Empty").finish(), "Empty");
}

}  // namespace
}  // namespace orvane::json
