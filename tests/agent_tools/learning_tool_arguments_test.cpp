// The strict argument records of the Total Recall tools: both forms, the
// absent values, and the failure texts the model is given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent_tools/total_recall_learning/tool_arguments.h"

namespace orvane::agent {
namespace {

template <class Args>
Result<Args> read(std::string_view text) {
  return read_tool_arguments<Args>(*json::parse(text));
}

template <class Args>
std::string failure(std::string_view text) {
  auto args = read<Args>(text);
  return args ? "read" : args.error();
}

TEST(LearningToolArguments, LoadArgsNeedsNothingInEitherForm) {
  const std::pair<const char*, std::size_t> given[] = {
      {"{}", 0}, {"[]", 0}, {R"(["why"])", 1}, {R"(["why", 2])", 2}, {R"(["why", 2, 7])", 3}};
  for (const auto& [text, count] : given) {
    const auto args = read<LoadArgs>(text);
    ASSERT_TRUE(args) << args.error();
    EXPECT_EQ(args->reason.has_value() + args->max_images.has_value() + args->cursor.has_value(), count) << text;
  }
  const auto full = read<LoadArgs>(R"(["why", null, 7])");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->reason, "why");
  EXPECT_FALSE(full->max_images);
  EXPECT_EQ(full->cursor->value, 7u);
  EXPECT_EQ(failure<LoadArgs>(R"(["a", 1, 2, 3])"), "invalid length 4, expected fewer elements in array");
}

struct FailureCase {
  std::string_view arguments;
  std::string_view expected;  // "read" for a record read without fault
};

TEST(LearningToolArguments, ContextArgsReadOnlyTheDeclaredKeysWithTheirTypes) {
  const FailureCase cases[] = {
      {"{}", "missing field `mode`"},
      {R"({"mode": null})", "invalid type: null, expected a string"},
      {R"({"mode": "", "cursor": "anything"})", "read"},
      {R"({"mode": "x", "limit": null, "include_images": null})", "read"},
      {R"({"mode": "x", "include_events": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"mode": "x", "limit": "5"})", "invalid type: string \"5\", expected usize"},
      {R"({"mode": "x", "max_images": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"mode": "x", "limit": 3.0})", "invalid type: floating point `3.0`, expected usize"},
      {R"(["x", null, null])", "read"},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(failure<TotalRecallContextArgs>(arguments), expected) << arguments;
  }
  const auto nulls = read<TotalRecallContextArgs>(R"({"mode": "x", "limit": null, "include_images": null})");
  EXPECT_FALSE(nulls->limit);
  EXPECT_FALSE(nulls->include_images);
}

TEST(LearningToolArguments, ReadEpisodeArgsTypesAndTheOrderFaultsAreReported) {
  const FailureCase cases[] = {
      {R"({"segment_id": "s", "start_ms": -5, "end_ms": 9})", "read"},
      {R"({"segment_id": "s", "start_ms": 1, "end_ms": 2, "event_ids": null})",
       "invalid type: null, expected a sequence"},
      {R"({"segment_id": "s", "start_ms": 1, "end_ms": 2, "event_ids": "tr_1"})",
       "invalid type: string \"tr_1\", expected a sequence"},
      {R"({"segment_id": "s", "start_ms": 1, "end_ms": 2, "event_ids": ["a", 3]})",
       "invalid type: integer `3`, expected a string"},
      {R"({"segment_id": "s", "start_ms": 1.5, "end_ms": 2})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"segment_id": "s", "start_ms": "1", "end_ms": 2})", "invalid type: string \"1\", expected i64"},
      {R"({"segment_id": "s", "start_ms": 9223372036854775808, "end_ms": 2})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      // end_ms sorts before start_ms, and a faulty member before a missing field.
      {R"({"segment_id": "s", "start_ms": "a", "end_ms": "b"})", "invalid type: string \"b\", expected i64"},
      {R"({"start_ms": "a"})", "invalid type: string \"a\", expected i64"},
      {R"({"start_ms": 1, "end_ms": 2})", "missing field `segment_id`"},
      {R"("read it")", "invalid type: string \"read it\", expected struct ReadEpisodeArgs"},
      {"null", "invalid type: null, expected struct ReadEpisodeArgs"},
      {R"(["s", 1])", "invalid length 2, expected struct ReadEpisodeArgs with 4 elements"},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(failure<ReadEpisodeArgs>(arguments), expected) << arguments;

  const auto args = read<ReadEpisodeArgs>(R"({"segment_id": "s", "start_ms": -5, "end_ms": 9, "extra": {}})");
  EXPECT_EQ(args->start_ms, -5);
  EXPECT_TRUE(args->event_ids.empty());
  EXPECT_EQ(read<ReadEpisodeArgs>(R"(["s", 1, 2, ["a"]])")->event_ids, std::vector<std::string>{"a"});
}

TEST(LearningToolArguments, ScoresTakeAnyNumberAndNothingElse) {
  const auto whole =
      read<UpdateKnowledgeNoteArgs>(R"({"segment_id": "s", "target_document": "t", "mode": "", "confidence": 1})");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->confidence, 1.0f);
  EXPECT_EQ(read<LearnDictionaryArgs>(R"({"segment_id": "s", "confidence": 7})")->confidence, 7.0f);
  EXPECT_EQ(failure<LearnDictionaryArgs>(R"({"segment_id": "s", "confidence": "x"})"),
            "invalid type: string \"x\", expected f32");
}

TEST(LearningToolArguments, OperationsReadAsRecordsOfTheirOwn) {
  EXPECT_EQ(failure<LearnDictionaryArgs>(R"({"segment_id": "s", "ops": [{"term": "Orvane"}]})"),
            "missing field `type`");
  EXPECT_EQ(failure<LearnDictionaryArgs>(R"({"segment_id": "s", "ops": null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(failure<LearnDictionaryArgs>(R"({"segment_id": "s", "ops": ["add_term"]})"),
            "invalid type: string \"add_term\", expected struct LearnDictionaryOpArgs");
  const auto positional = read<LearnDictionaryArgs>(
      R"({"segment_id": "s", "ops": [["add_replacement", null, "a", "b", ["e1"], 0.5, "low", "why"]]})");
  const auto named = read<LearnDictionaryArgs>(
      R"({"segment_id": "s", "ops": [{"type": "add_replacement", "from": "a", "to": "b", "evidence_ids": ["e1"],
          "confidence": 0.5, "risk": "low", "reason": "why"}]})");
  ASSERT_TRUE(positional) << positional.error();
  ASSERT_TRUE(named) << named.error();
  const LearnDictionaryOpArgs& a = positional->ops.at(0);
  const LearnDictionaryOpArgs& b = named->ops.at(0);
  EXPECT_EQ(std::tie(a.type, a.term, a.from, a.to, a.evidence_ids, a.confidence, a.risk, a.reason),
            std::tie(b.type, b.term, b.from, b.to, b.evidence_ids, b.confidence, b.risk, b.reason));
}

TEST(LearningToolArguments, ArrayLengthsNameTheRecord) {
  EXPECT_EQ(failure<WriteEpisodeSummaryArgs>(R"(["s", "r"])"),
            "invalid length 2, expected struct WriteEpisodeSummaryArgs with 3 elements");
  EXPECT_EQ(failure<WriteEpisodeSummaryArgs>(R"(["s", "r", "x", "y"])"),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(failure<UpdateKnowledgeNoteArgs>(R"(["s", "t", "title"])"),
            "invalid length 3, expected struct UpdateKnowledgeNoteArgs with 10 elements");
  EXPECT_EQ(failure<ReadMemoryDocumentArgs>("[]"),
            "invalid length 0, expected struct ReadMemoryDocumentArgs with 1 element");
  EXPECT_EQ(failure<ReadKnowledgeNoteArgs>(R"({"target_document": 3})"),
            "invalid type: integer `3`, expected a string");
}

}  // namespace
}  // namespace orvane::agent
