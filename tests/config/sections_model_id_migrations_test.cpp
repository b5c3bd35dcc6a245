/*
 * Exercises the helpers that bring stored model ids up to date. Two rules rewrite an optional id
 * in place, each for its own model family, and add_user_model_to_provider returns a provider's
 * list with the user's model added where needed. Log output is captured to show that a line
 * appears only when something was added.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/model_id_migrations.h"
#include "log/log.h"

namespace orvane::config {
namespace {

using OptionalText = std::optional<std::string>;

struct RewriteCase {
  // A plain function pointer, so both rules can share one table and one loop.
  void (*rule)(OptionalText&);
  OptionalText before;
  OptionalText after;
};

// Whole ids only, byte for byte; applying a rule twice changes nothing more.
TEST(ModelIdMigrations, RulesRewriteOnlyExactRetiredIds) {
  const auto grok = migrate_grok_model_id;
  const auto qwen = migrate_qwen_model_id;
  // Rows that pair a rule with the other family's id show that neither rule touches it.
  // Differences in case or spaces also keep an id from matching.
  const RewriteCase cases[] = {
      {grok, "grok-4.20-non-reasoning", "grok-4.5"},
      {grok, "grok-4.3", "grok-4.5"},
      {grok, "grok-4.5", "grok-4.5"},
      {grok, "Grok-4.3", "Grok-4.3"},
      {grok, "grok-4.3 ", "grok-4.3 "},
      {grok, " grok-4.3", " grok-4.3"},
      {grok, std::nullopt, std::nullopt},
      {grok, "qwen-plus", "qwen-plus"},
      {qwen, "qwen3.5-max", "qwen3.7-max"},
      {qwen, "qwen-plus", "qwen3.6-flash"},
      {qwen, "qwen-turbo", "qwen3.6-flash"},
      {qwen, "qwen3.5-plus", "qwen3.6-flash"},
      {qwen, "qwen3.5-flash", "qwen3.6-flash"},
      {qwen, "qwen3.6-flash", "qwen3.6-flash"},
      {qwen, "qwen3.7-max", "qwen3.7-max"},
      {qwen, "QWEN-PLUS", "QWEN-PLUS"},
      {qwen, "qwen-plus ", "qwen-plus "},
      {qwen, std::nullopt, std::nullopt},
      {qwen, "grok-4.3", "grok-4.3"},
  };
  for (const RewriteCase& c : cases) {
    OptionalText model = c.before;
    c.rule(model);
    EXPECT_EQ(model, c.after) << c.before.value_or("<absent>");
    // Runs on the already rewritten id: `qwen-turbo` became `qwen3.6-flash`, which must not be
    // rewritten further.
    c.rule(model);
    EXPECT_EQ(model, c.after) << "applied twice: " << c.before.value_or("<absent>");
  }
}

using OptionalList = std::optional<std::vector<std::string>>;

TEST(ModelIdMigrations, UserModelIsAddedInFrontOnce) {
  struct Case {
    const char* name;
    OptionalText model;
    OptionalList list;
    OptionalList expected;
    // True only for the rows that really add a model, which also have `model` set; the message
    // check below dereferences it.
    bool logs;
  };
  // An empty list comes back as absent, a listed model keeps its position (`b` stays second), and
  // the default model is never added, even when there is no list.
  const Case cases[] = {
      {"nothing to add, no list", std::nullopt, std::nullopt, std::nullopt, false},
      {"nothing to add keeps list", std::nullopt, std::vector<std::string>{"m1"}, std::vector<std::string>{"m1"},
       false},
      {"empty list becomes absent", std::nullopt, std::vector<std::string>{}, std::nullopt, false},
      {"default model never added", "default-model", std::nullopt, std::nullopt, false},
      {"default model keeps list", "default-model", std::vector<std::string>{"a", "b"},
       std::vector<std::string>{"a", "b"}, false},
      {"new model in front", "mine", std::vector<std::string>{"a", "b"},
       std::vector<std::string>{"mine", "a", "b"}, true},
      {"new model into absent list", "mine", std::nullopt, std::vector<std::string>{"mine"}, true},
      {"already listed stays put", "b", std::vector<std::string>{"a", "b"}, std::vector<std::string>{"a", "b"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each row and before the call, so lines from earlier rows do not count.
    log::Capture capture;
    EXPECT_EQ(add_user_model_to_provider(c.model, c.list, "default-model"), c.expected);
    if (c.logs) {
      const std::vector<log::CapturedLine> lines = capture.lines();
      // Stops before `lines[0]` is read from an empty list.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].level, log::Level::info);
      EXPECT_EQ(lines[0].message,
                "[Config Migration] Adding user model '" + *c.model + "' to custom_models (default: 'default-model')");
    } else {
      EXPECT_TRUE(capture.messages().empty());
    }
  }
}

TEST(ModelIdMigrations, AddingTwiceChangesNothingMore) {
  OptionalList once = add_user_model_to_provider("mine", std::vector<std::string>{"a", "b"}, "def");
  // Starts after the first call, whose own line is expected and must not be counted here.
  log::Capture capture;
  // `mine` already leads the list, so the second call has to return it unchanged and log nothing.
  EXPECT_EQ(add_user_model_to_provider("mine", once, "def"), once);
  EXPECT_TRUE(capture.messages().empty());
}

}  // namespace
}  // namespace orvane::config
