// A command's answer on its way to the page: values, JSON text and bytes.
#include <gtest/gtest.h>

#include "platform/command_output.h"

namespace orvane::platform {
namespace {

TEST(CommandOutput, BytesBecomeAnArrayOfTheirValues) {
  // The bytes are std::string with explicit lengths where needed, since a plain literal would end
  // at the NUL. The values are unsigned: \xc7 must give 199, not -57.
  const struct {
    std::string bytes;
    std::string json;
  } cases[] = {
      {"", "[]"},
      {std::string(1, '\0'), "[0]"},
      {std::string("\x09\x0a\x63\x64\xc7\xff", 6), "[9,10,99,100,199,255]"},
      {"RIFF", "[82,73,70,70]"},
  };
  for (const auto& c : cases) {
    const CommandOutput output = CommandOutput::bytes(c.bytes);
    EXPECT_EQ(output.to_json_text(), c.json);
    EXPECT_EQ(output.to_value(), json::Value::parse(c.json));
  }
}

TEST(CommandOutput, TextPassesAsItIsAndValuesReplaceInvalidText) {
  const std::string stored = R"({"records":[{"text":"你好"}]})";
  EXPECT_EQ(CommandOutput::json_text(stored).to_json_text(), stored);
  EXPECT_EQ(CommandOutput::json_text(stored).to_value()["records"][0]["text"], "你好");
  // The byte 0xff cannot occur in UTF-8, so it is written as U+FFFD, the three bytes ef bf bd, and
  // the answer stays valid JSON text.
  EXPECT_EQ(CommandOutput(json::Value("a\xff")).to_json_text(), "\"a\xef\xbf\xbd\"");
  EXPECT_EQ(answer_value(fail("gone")).error(), "gone");
}

}  // namespace
}  // namespace orvane::platform
