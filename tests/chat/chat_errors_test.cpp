// A chat turn's cancellation and the prompt-cache hints by provider.
#include <gtest/gtest.h>

#include "chat/cache_control.h"
#include "chat/errors.h"

namespace orvane::chat {
namespace {

using orvane::json::Value;

TEST(ChatCancellation, IsTheStopOrTheWordAlone) {
  core::runtime::CancellationToken stop;
  EXPECT_TRUE(is_cancellation_error("Cancelled", stop));
  EXPECT_FALSE(is_cancellation_error("request cancelled by peer", stop));
  stop.cancel();
  EXPECT_TRUE(is_cancellation_error("API error 500", stop));
}

// A body of each style's provider: the key replaces an earlier one, the
// markers go on the last tool, the system prompt and the last user message's
// last block, and Gemini's body stays as it was.
TEST(PromptCaching, EachProviderGetsItsKindOfHint) {
  struct Case {
    const char* name;
    Value body;
    Value marked;
  };
  const Case cases[] = {
      {"tools, a text system prompt and blocks",
       Value::parse(R"({"system":"be brief","tools":[{"name":"a"},{"name":"b"}],"messages":[
         {"role":"user","content":[{"type":"text","text":"old"}]},
         {"role":"user","content":[{"type":"text","text":"q"},{"type":"image","source":{}}]},
         {"role":"assistant","content":"a"}]})"),
       Value::parse(R"({"system":[{"type":"text","text":"be brief","cache_control":{"type":"ephemeral"}}],
         "tools":[{"name":"a"},{"name":"b","cache_control":{"type":"ephemeral"}}],"messages":[
         {"role":"user","content":[{"type":"text","text":"old"}]},
         {"role":"user","content":[{"type":"text","text":"q"},{"type":"image","source":{},"cache_control":{"type":"ephemeral"}}]},
         {"role":"assistant","content":"a"}]})")},
      {"a system block list, and a tool result after the last user message",
       Value::parse(R"({"system":[{"type":"text","text":"s"}],"tools":[],"messages":[
         {"role":"system","content":"be brief"},{"role":"user","content":"hi"},{"role":"tool","content":"r"}]})"),
       Value::parse(R"({"system":[{"type":"text","text":"s","cache_control":{"type":"ephemeral"}}],"tools":[],"messages":[
         {"role":"system","content":"be brief"},
         {"role":"user","content":[{"type":"text","text":"hi","cache_control":{"type":"ephemeral"}}]},
         {"role":"tool","content":"r"}]})")},
      {"no user message", Value::parse(R"({"messages":[{"role":"assistant","content":"x"}]})"),
       Value::parse(R"({"messages":[{"role":"assistant","content":"x"}]})")},
      {"an empty body", Value::object(), Value::object()},
  };
  for (const Case& c : cases) {
    for (const char* provider : {"deepseek", "openai", "gemini", "claude", " Claude ", "orvane_member"}) {
      Value body = c.body;
      apply_prompt_caching(provider, "s1", body);
      apply_prompt_caching(provider, "s2", body);  // a second pass marks nothing more
      Value expected = c.body;
      switch (prompt_cache_style(provider)) {
        case PromptCacheStyle::cache_key: expected["prompt_cache_key"] = "s2"; break;
        case PromptCacheStyle::markers: expected = c.marked; break;
        case PromptCacheStyle::gemini: break;
      }
      EXPECT_EQ(body, expected) << c.name << " " << provider;
    }
  }
  Value not_object = Value::array();
  for (const char* provider : {"deepseek", "claude"}) {
    apply_prompt_caching(provider, "s", not_object);
    EXPECT_EQ(not_object, Value::array()) << provider;
  }
  EXPECT_EQ(prompt_cache_style("claude"), PromptCacheStyle::markers);
  EXPECT_EQ(prompt_cache_style("deepseek"), PromptCacheStyle::cache_key);
  EXPECT_EQ(prompt_cache_style("openai"), PromptCacheStyle::cache_key);
  EXPECT_EQ(prompt_cache_style("Gemini"), PromptCacheStyle::gemini);
}

}  // namespace
}  // namespace orvane::chat
