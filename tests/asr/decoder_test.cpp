// Greedy CTC decoding, text assembly and the clean-up of the model's text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "asr/local/ctc_decoder.h"

namespace orvane::asr::local {
namespace {

// The pairs go in one by one, and the ids may leave gaps: a test leaves an id out to get a token
// that the table does not know, such as 99 below.
TokenTable table_of(const std::vector<std::pair<std::uint64_t, std::string>>& entries) {
  TokenTable table;
  for (const auto& [id, piece] : entries) table.insert(id, piece);
  return table;
}

// One-hot scores [1, T, V] for the given frame ids.
struct Scores {
  std::vector<float> values;
  std::vector<std::int64_t> shape;
  // Shape and values are handed on without a check that they agree, so a test can pair a bad shape
  // with no values at all.
  FirstOutput output() const { return Result<ScoreTensor>(ScoreTensor{shape, values}); }
};
// The scores are laid out frame by frame, so the score of an id in frame t sits at t * vocab + id.
// Ids {1, 0, 1} with a vocab of 2 give 0 1, 1 0, 0 1. Each id must be below vocab, or the 1 lands
// in a later frame or past the end.
Scores one_hot(const std::vector<std::uint64_t>& ids, std::size_t vocab) {
  Scores scores;
  scores.shape = {1, static_cast<std::int64_t>(ids.size()), static_cast<std::int64_t>(vocab)};
  scores.values.assign(ids.size() * vocab, 0.0f);
  for (std::size_t t = 0; t < ids.size(); ++t) scores.values[t * vocab + ids[t]] = 1.0f;
  return scores;
}

TEST(CtcDecoder, BestIdPerFrame) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Frames of 3 scores: a clear winner, a tie (first wins), NaN never wins, all NaN gives 0.
  const std::vector<float> scores{0.1f, 0.9f, 0.3f, 0.5f, 0.2f, 0.5f, nan, 0.1f, 0.2f, nan, nan, nan};
  // The arguments after the scores are the number of frames and the scores per frame, 4 * 3 = 12
  // values here.
  EXPECT_EQ(best_ids_per_frame(scores, 4, 3), (std::vector<std::uint64_t>{1, 0, 2, 0}));
  // With no scores per frame there is nothing to compare, yet each of the two frames still gets an
  // id, 0.
  EXPECT_EQ(best_ids_per_frame({}, 2, 0), (std::vector<std::uint64_t>{0, 0}));
}

TEST(CtcDecoder, CollapsesRepeatsAndDropsBlanks) {
  struct Case {
    std::vector<std::uint64_t> ids;
    std::vector<std::uint64_t> collapsed;
  };
  // Id 0 is the blank, and repeats merge before blanks go. The first case becomes 0 5 0 5 7 and
  // then 5 5 7; dropping blanks first would merge all the fives and give 5 7.
  const Case cases[] = {{{0, 5, 5, 0, 5, 7, 7}, {5, 5, 7}},
                        {{0, 0, 0}, {}},
                        {{3, 3, 3}, {3}},
                        {{3, 4, 3}, {3, 4, 3}},
                        {{}, {}}};
  for (const Case& c : cases) EXPECT_EQ(ctc_collapse(c.ids), c.collapsed);
}

TEST(CtcDecoder, AssemblesWordsFromPieces) {
  // U+2581 at the head of a piece starts a new word. Ids 3, 4, 5 join as "hello", "wor" and "ld"
  // with a space before each marked piece, and the leading space is then cut. A run of mixed white
  // space inside a piece, as in id 12, becomes one space.
  const TokenTable tokens = table_of({{3, "\u2581hello"}, {4, "\u2581wor"}, {5, "ld"}, {6, "\u2581hi"},
                                      {7, "你"}, {8, "好"}, {9, "<|zh|>"}, {10, "<|HAPPY|>"}, {11, "\u2581"},
                                      {12, "a \t\n b"}});
  struct Case {
    std::vector<std::uint64_t> ids;
    const char* text;
  };
  const Case cases[] = {{{3, 4, 5}, "hello world"},
                        {{6}, "hi"},
                        {{7, 8}, "你好"},
                        {{9, 10, 7}, "你"},  // tags never added, whatever the switches
                        {{7, 11, 8}, "你 好"},
                        {{12}, "a b"},
                        {{99, 7}, "你"}};
  for (const Case& c : cases) EXPECT_EQ(assemble_text(c.ids, tokens), c.text);
}

TEST(CtcDecoder, DecodesScoresIntoText) {
  TokenTable tokens = table_of({{0, "<unk>"}, {1, "<|en|>"}, {5, "\u2581hello"}, {6, "\u2581world"}, {7, "."}});
  LocalAsrRequest request;
  // The best ids collapse to 1 5 6 7. The <|en|> tag adds no text, the pieces give "hello world."
  // and the clean-up then takes the full stop.
  auto text = sensevoice_ctc_decode(one_hot({1, 0, 5, 5, 0, 6, 7, 7}, 8).output(), request, tokens);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "hello world") << "short text loses its full stop";

  // Ids beyond the table are dropped before collapsing: 5, 30000, 5 is one word.
  TokenTable large = table_of({{5, "\u2581x"}, {25054, "<|SPECIAL_TOKEN_35|>"}});
  Scores wide;
  // The scores cover ids up to 30000 while the largest id in the table is 25054. Were the unknown
  // id dropped only after collapsing, it would still part the two fives and the text would be "x
  // x".
  wide.shape = {1, 3, 30001};
  wide.values.assign(3 * 30001, 0.0f);
  wide.values[0 * 30001 + 5] = 1.0f;
  wide.values[1 * 30001 + 30000] = 1.0f;
  wide.values[2 * 30001 + 5] = 1.0f;
  EXPECT_EQ(sensevoice_ctc_decode(wide.output(), request, large), Result<std::string>("x"));
}

TEST(CtcDecoder, Failures) {
  const TokenTable tokens = table_of({{0, "<unk>"}, {1, "<|en|>"}});
  const LocalAsrRequest request;
  Scores flat;
  // The values stay empty, so the shape has to be refused before any score is read.
  flat.shape = {2, 3};
  EXPECT_EQ(sensevoice_ctc_decode(flat.output(), request, tokens).error(), "Unexpected output shape: [2, 3]");
  EXPECT_EQ(sensevoice_ctc_decode(std::nullopt, request, tokens).error(), "No output from model");
  EXPECT_EQ(sensevoice_ctc_decode(FirstOutput(Result<ScoreTensor>(fail("Failed to extract tensor: int64"))),
                                  request, tokens)
                .error(),
            "Failed to extract tensor: int64");
  // Two ways to end with no text: blanks alone collapse to nothing, and 1 0 1 leaves two <|en|>
  // tags that add none.
  for (const auto& ids : {std::vector<std::uint64_t>{0, 0, 0}, std::vector<std::uint64_t>{1, 0, 1}}) {
    EXPECT_EQ(sensevoice_ctc_decode(one_hot(ids, 2).output(), request, tokens).error(),
              "Failed to decode tokens: no valid text found");
  }
}

TEST(Postprocess, RemovesTagsAndRepeatedPunctuation) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The closing full stop goes only from short text: "hello world." with 12 characters loses it in
  // the decoding test, while the first case here keeps it with 17. A digit before the stop keeps
  // it even in short text, as in "version 5.".
  const Case cases[] = {
      {"<|zh|><|HAPPY|><|Speech|><|withitn|>你好世界，今天天气很好呀真的很好。", "你好世界，今天天气很好呀真的很好。"},
      {"<|nospeech|><|Event_UNK|>", ""},
      {"好。。。。", "好"},  // four become one, then the short-text rule drops it
      {"This is long enough......", "This is long enough.."},  // six become two
      {"wow!!!! really??", "wow! really?"},
      {"a  \t b\n\nc", "a b c"},
      {"你好。", "你好"},
      {"这是一段足够长的文字内容要超过十五个字。", "这是一段足够长的文字内容要超过十五个字。"},
      {"hello.", "hello"},
      {"version 5.", "version 5."},
      {"٣.", "٣."},  // Arabic-Indic digit three is numeric
      {".", ""},
      {"hello .", "hello"},
      {"<|woitn|> text ", "text"},
  };
  const LocalAsrRequest request;
  for (const Case& c : cases) EXPECT_EQ(sensevoice_postprocess(c.in, request), c.out) << c.in;
}

TEST(Postprocess, SwitchesKeepEmotionAndEventTags) {
  LocalAsrRequest request;
  request.keep_emotion_tags = true;
  EXPECT_EQ(sensevoice_postprocess("<|HAPPY|><|BGM|>好的吧", request), "<|HAPPY|>好的吧");
  // The first switch goes off before the second goes on, so each is shown to keep its own kind of
  // tag and to leave the other kind to be removed.
  request.keep_emotion_tags = false;
  request.keep_event_tags = true;
  EXPECT_EQ(sensevoice_postprocess("<|HAPPY|><|BGM|>好的吧", request), "<|BGM|>好的吧");
}

}  // namespace
}  // namespace orvane::asr::local
