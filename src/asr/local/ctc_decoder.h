#pragma once
// Greedy CTC decoding of the model's scores and the clean-up of the text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "asr/local/local_asr_request.h"
#include "asr/local/token_table.h"
#include "core/result.h"

namespace orvane::asr::local {

// The first output of a run as 32-bit floats, viewed in place.
struct ScoreTensor {
  std::vector<std::int64_t> shape;
  std::span<const float> values;
};

// What decoding reads of a run: no output at all, the first output, or the
// reason it could not be read as a float tensor.
using FirstOutput = std::optional<Result<ScoreTensor>>;

// The best id of each of the T frames of [batch, T, V] scores (first batch
// entry); the first of equal maxima wins and NaN never wins.
std::vector<std::uint64_t> best_ids_per_frame(std::span<const float> scores, std::size_t frames, std::size_t vocab);

// Drops blanks (0) and repeats not separated by a blank.
std::vector<std::uint64_t> ctc_collapse(std::span<const std::uint64_t> ids);

// Joins the pieces: control tags vanish, "▁" starts a word, white space normalised.
std::string assemble_text(std::span<const std::uint64_t> ids, const TokenTable& tokens);

Result<std::string> sensevoice_ctc_decode(const FirstOutput& output, const LocalAsrRequest& request,
                                          const TokenTable& tokens);

std::string sensevoice_postprocess(std::string text, const LocalAsrRequest& request);

}  // namespace orvane::asr::local
