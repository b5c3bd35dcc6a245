// The JSON forms of skill records as the skills page and skills-state.json
// give them, and the built-in skills every listing starts with.
#include <gtest/gtest.h>

#include "skills/builtin/builtin_skills.h"
#include "skills/skill_entry_json.h"

namespace orvane::skills {
namespace {

// An entry is read from an object by key or from an array by position, and both forms must give
// the same value as `expected`. Output has a single form: the compact object with its keys in
// field order.
TEST(SkillRecords, EntryReadsObjectsAndPositionalArraysWithEveryKeyRequired) {
  const SkillEntry expected{"周报", "d", "c", SkillScope::voice_assistant, true, SkillSource::user};
  auto object = json::read_text<SkillEntry>(
      R"({"name":"周报","description":"d","content":"c","scope":"voice_assistant","enabled":true,"source":"user","x":1})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(*object, expected) << "extra keys are dropped";
  // Position stands for the key here: name, description, content, scope, enabled, source. The
  // scope also shows its second spelling, an object whose one key is the variant and whose value
  // is null; the failures below refuse the value 1 and two keys at once.
  auto positional = json::read_text<SkillEntry>(R"(["周报","d","c",{"voice_assistant":null},true,"user"])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(*positional, expected);
  EXPECT_EQ(json::write_compact(expected),
            R"({"name":"周报","description":"d","content":"c","scope":"voice_assistant","enabled":true,"source":"user"})");

  // Each message is searched for inside the error, so text around it, such as a position, may
  // differ. The array rows fix the length at exactly six: five values and seven values are both
  // refused, unlike an object, where a surplus key is dropped.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {R"({"name":"a","description":"d","content":"c","scope":"voice_input","enabled":true})", "missing field `source`"},
      {R"({"name":"a","description":"d","content":"c","scope":"voice_input","enabled":"true","source":"user"})",
       "invalid type"},
      {R"({"name":null,"description":"d","content":"c","scope":"voice_input","enabled":true,"source":"user"})",
       "invalid type"},
      {R"({"name":"a","description":"d","content":"c","scope":"VoiceInput","enabled":true,"source":"user"})",
       "unknown variant `VoiceInput`, expected `voice_input` or `voice_assistant`"},
      {R"({"name":"a","description":"d","content":"c","scope":{"voice_input":1},"enabled":true,"source":"user"})", ""},
      {R"({"name":"a","description":"d","content":"c","scope":{"voice_input":null,"voice_assistant":null},"enabled":true,"source":"user"})",
       ""},
      {R"(["a","d","c","voice_input",true])", "invalid length 5, expected struct SkillEntry with 6 elements"},
      {R"(["a","d","c","voice_input",true,"user",1])", ""},
  };
  for (const auto& [text, message] : failures) {
    auto read = json::read_text<SkillEntry>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_NE(read.error().find(message), std::string::npos) << read.error();
  }
}

TEST(SkillRecords, StateHasADefaultCreationTimeAndRefusesRepeatedKeys) {
  // The three states cover the accepted forms: a missing `created_at` becomes 0, the array gives
  // enabled and then the time, and the object's keys may come in another order with a surplus one.
  // 18446744073709551615 is 2^64 - 1, so the time has to be read as a full unsigned 64-bit number;
  // a signed or floating type would lose it.
  auto states = json::read_text<SkillStateMap>(
      R"({"voice_assistant/a":{"enabled":true},"voice_assistant/b":[false,18446744073709551615],"voice_input/c":{"created_at":5,"enabled":false,"x":0}})");
  ASSERT_TRUE(states) << states.error();
  EXPECT_EQ(*states, (SkillStateMap{{"voice_assistant/a", {true, 0}},
                                    {"voice_assistant/b", {false, 18446744073709551615ull}},
                                    {"voice_input/c", {false, 5}}}));
  EXPECT_NE(json::read_text<SkillStateMap>(R"({"k":{"created_at":1}})").error().find("missing field `enabled`"),
            std::string::npos);
  // A repeated key is an error rather than letting the later value win, which here would have
  // switched the skill off.
  EXPECT_NE(json::read_text<SkillStateMap>(R"({"k":{"enabled":true,"enabled":false}})").error().find(
                "duplicate field `enabled`"),
            std::string::npos);
  EXPECT_EQ(json::write_pretty(SkillStateMap{{"voice_assistant/a", {true, 7}}}),
            "{\n  \"voice_assistant/a\": {\n    \"enabled\": true,\n    \"created_at\": 7\n  }\n}");
}

TEST(BuiltinSkills, SixInTableOrderWithTheirCarriageReturns) {
  const std::vector<SkillEntry>& builtins = builtin_skills();
  ASSERT_EQ(builtins.size(), 6u);
  const std::vector<std::pair<std::string, SkillScope>> expected = {
      {"轻度整理", SkillScope::voice_input},      {"深度整理", SkillScope::voice_input},
      {"zov", SkillScope::voice_assistant},       {"语音修改", SkillScope::voice_assistant},
      {"打开网站", SkillScope::voice_assistant},  {"orvane-troubleshooting", SkillScope::voice_assistant}};
  // The size assertion above ends the test on a mismatch, so `expected[i]` stays within its six
  // rows.
  for (std::size_t i = 0; i < builtins.size(); ++i) {
    EXPECT_EQ(builtins[i].name, expected[i].first);
    EXPECT_EQ(builtins[i].scope, expected[i].second) << builtins[i].name;
    EXPECT_TRUE(builtins[i].enabled);
    EXPECT_EQ(builtins[i].source, SkillSource::builtin);
    EXPECT_TRUE(builtins[i].content.starts_with("\r\n")) << builtins[i].name;
    EXPECT_TRUE(builtins[i].content.ends_with("\r\n")) << builtins[i].name;
  }
  EXPECT_EQ(builtins[0].description, "保留原意、顺序、语气和关系感，只清理明显停顿、自我修正与口吃，并按语义阶段用空行分段。");
  // The closing line's break and the empty line after it stay at the head of the body.
  EXPECT_TRUE(builtins[0].content.starts_with("\r\n\r\n【轻度整理｜短版强分段 + 语气保真极小补丁】\r\n"));
  EXPECT_TRUE(builtins[1].content.starts_with("\r\n\r\n【深度整理｜中心意思提取与口语净化版】\r\n"));
  EXPECT_TRUE(builtins[2].content.starts_with("\r\n\r\n# zov\r\n"));
  EXPECT_EQ(&builtin_skills(), &builtins) << "built once";
}

TEST(BuiltinSkills, DefaultSkillsAreHiddenFromThePageAndTheAssistantContext) {
  for (const std::string name : {"轻度整理", "深度整理", "zov", "orvane-troubleshooting"}) EXPECT_TRUE(is_default_skill(name));
  for (const std::string name : {"语音修改", "打开网站", "ZOV", "zov "}) EXPECT_FALSE(is_default_skill(name));

  // A copy, since `builtin_skills()` hands out one shared list. The entries added below reuse two
  // default names to show that hiding goes by source as well as by name.
  std::vector<SkillEntry> list = builtin_skills();
  list[4].enabled = false;  // 打开网站 switched off
  list.push_back({"zov", "", "c", SkillScope::voice_assistant, true, SkillSource::user});
  list.push_back({"off", "", "c", SkillScope::voice_assistant, false, SkillSource::user});
  list.push_back({"轻度整理", "", "c", SkillScope::voice_assistant, true, SkillSource::user});
  auto names = [](const std::vector<SkillEntry>& skills) {
    std::vector<std::string> out;
    for (const SkillEntry& skill : skills) out.push_back(skill.name);
    return out;
  };
  // Nine entries go in. The four built-in defaults drop out of both results, which leaves five for
  // the page, switched-off ones included; the assistant context also drops 打开网站 and off, which
  // leaves three.
  EXPECT_EQ(names(skills_for_front_end(list)), (std::vector<std::string>{"语音修改", "打开网站", "zov", "off", "轻度整理"}));
  EXPECT_EQ(names(assistant_context_skills(list)), (std::vector<std::string>{"语音修改", "zov", "轻度整理"}));
}

}  // namespace
}  // namespace orvane::skills
