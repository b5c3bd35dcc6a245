// The tools array and the replay entries of a turn's calls, byte for byte.
#include <gtest/gtest.h>

#include "agent/wire/tool_schema.h"
#include "json/read_write.h"

namespace orvane::agent {
namespace {

using json::Value;

std::string compact(const std::vector<Value>& values) { return json::write_compact(Value(values)); }

TEST(ToolsArray, OneFunctionEntryPerDefinitionInOrder) {
  EXPECT_EQ(compact(tool_definitions_to_openai_tools({})), "[]");
  ParameterSchema path{.type = "string", .description = "File path"};
  ParameterSchema params{.type = "object"};
  params.properties = std::map<std::string, ParameterSchema>{{"path", path}};
  params.required = std::vector<std::string>{"path"};
  const std::vector<ToolDefinition> definitions = {{"read_file", "Reads a file", params},
                                                   {"plan", "", ParameterSchema{.type = "object"}}};
  EXPECT_EQ(compact(tool_definitions_to_openai_tools(definitions)),
            R"([{"function":{"description":"Reads a file","name":"read_file","parameters":{"properties":{"path":{"description":"File path","type":"string"}},"required":["path"],"type":"object"}},"type":"function"},)"
            R"({"function":{"description":"","name":"plan","parameters":{"type":"object"}},"type":"function"}])");
}

TEST(ReplayEntries, CarryMetadataAndTheGeminiSignature) {
  struct Case {
    const char* name;
    ToolCall call;
    const char* entry;
  };
  const Case cases[] = {
      {"no metadata", {"c1", "read_file", Value::object(), std::nullopt},
       R"({"function":{"arguments":"{}","name":"read_file"},"id":"c1","type":"function"})"},
      {"null metadata", {"c2", "x", Value{{"path", "a b"}}, Value(nullptr)},
       R"({"function":{"arguments":"{\"path\":\"a b\"}","name":"x"},"id":"c2","provider_metadata":null,"type":"function"})"},
      {"gemini signature", {"c3", "x", nullptr, Value{{"gemini", {{"id", "g"}, {"thoughtSignature", "SIG"}}}}},
       R"({"extra_content":{"thought_signature":"SIG"},"function":{"arguments":"null","name":"x"},"id":"c3","provider_metadata":{"gemini":{"id":"g","thoughtSignature":"SIG"}},"type":"function"})"},
      {"empty signature", {"c4", "x", Value::array(), Value{{"gemini", {{"thoughtSignature", ""}}}}},
       R"({"extra_content":{"thought_signature":""},"function":{"arguments":"[]","name":"x"},"id":"c4","provider_metadata":{"gemini":{"thoughtSignature":""}},"type":"function"})"},
      {"number signature", {"c5", "x", Value::object(), Value{{"gemini", {{"thoughtSignature", 7}}}}},
       R"({"function":{"arguments":"{}","name":"x"},"id":"c5","provider_metadata":{"gemini":{"thoughtSignature":7}},"type":"function"})"},
      {"signature without the gemini level", {"c6", "x", Value::object(), Value{{"thoughtSignature", "S"}}},
       R"({"function":{"arguments":"{}","name":"x"},"id":"c6","provider_metadata":{"thoughtSignature":"S"},"type":"function"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compact(attach_thought_signatures(std::span(&c.call, 1))), std::string("[") + c.entry + "]") << c.name;
  }
  const std::vector<ToolCall> twice = {{"a", "x", Value::object(), std::nullopt}, {"b", "x", Value::object(), std::nullopt}};
  const auto entries = attach_thought_signatures(twice);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["id"], "a");
  EXPECT_EQ(entries[1]["id"], "b");
}

TEST(ToolDeclarations, OtherWireFormats) {
  const std::vector<Value> declarations = {
      json::parse(R"({"type":"function","function":{"name":"read_file","description":"Reads","parameters":{"type":"object","required":["path"]}}})").value(),
      json::parse(R"({"type":"function","function":{"name":"plan"}})").value(),
      json::parse(R"({"type":"function"})").value(),
      json::parse(R"({"function":{"description":"no name"}})").value(),
  };
  auto all = [&](auto convert) {
    Value out = Value::array();
    for (std::size_t i = 0; i < declarations.size(); ++i) {
      if (auto tool = convert(declarations[i], i)) out.push_back(*tool);
    }
    return json::write_compact(out);
  };
  // The last declaration is left out, so no declaration carries the cache mark.
  EXPECT_EQ(all([&](const Value& d, std::size_t i) { return tools_to_anthropic(d, i, declarations.size()); }),
            R"([{"description":"Reads","input_schema":{"required":["path"],"type":"object"},"name":"read_file"},)"
            R"({"description":"","input_schema":{"type":"object"},"name":"plan"}])");
  EXPECT_EQ(all([&](const Value& d, std::size_t i) { return tools_to_anthropic(d, i, 2); }),
            R"([{"description":"Reads","input_schema":{"required":["path"],"type":"object"},"name":"read_file"},)"
            R"({"cache_control":{"type":"ephemeral"},"description":"","input_schema":{"type":"object"},"name":"plan"}])");
  EXPECT_EQ(all([](const Value& d, std::size_t) { return tools_to_gemini(d); }),
            R"([{"description":"Reads","name":"read_file","parameters":{"required":["path"],"type":"object"}},)"
            R"({"description":"","name":"plan","parameters":{"type":"object"}}])");
  EXPECT_EQ(all([](const Value& d, std::size_t) { return tools_to_responses(d); }),
            R"([{"description":"Reads","name":"read_file","parameters":{"required":["path"],"type":"object"},"type":"function"},)"
            R"({"description":"","name":"plan","parameters":{"type":"object"},"type":"function"}])");
}

}  // namespace
}  // namespace orvane::agent
