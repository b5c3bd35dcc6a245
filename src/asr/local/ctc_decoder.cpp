#include "asr/local/ctc_decoder.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/uchar.h>

#include <cmath>
#include <string_view>

#include "asr/local/debug_onnx.h"
#include "core/text.h"

namespace orvane::asr::local {
namespace {

constexpr std::string_view kWordStart = "\u2581";

constexpr std::string_view kControlTags[] = {
    "<|nospeech|><|Event_UNK|>", "<|startoftranscript|>", "<|endoftext|>", "<|nospeech|>", "<|endofsentence|>",
    "<|zh|>", "<|en|>", "<|yue|>", "<|ja|>", "<|ko|>", "<|chinese|>", "<|english|>", "<|cantonese|>",
    "<|japanese|>", "<|korean|>"};
constexpr std::string_view kEmotionTags[] = {"<|HAPPY|>", "<|SAD|>", "<|ANGRY|>", "<|NEUTRAL|>",
                                             "<|EMO_UNKNOWN|>", "<|FEARFUL|>", "<|DISGUSTED|>", "<|SURPRISED|>"};
constexpr std::string_view kEventTags[] = {"<|BGM|>", "<|Speech|>", "<|Applause|>", "<|Laughter|>",
                                           "<|Cry|>", "<|Sneeze|>", "<|Cough|>", "<|Breath|>",
                                           "<|Sing|>", "<|Speech_Noise|>", "<|Event_UNK|>", "<|GBG|>"};
constexpr std::pair<std::string_view, std::string_view> kRepeatedPunctuation[] = {
    {"。。", "。"}, {"，，", "，"}, {"？？", "？"}, {"！！", "！"},
    {"...", "."}, {",,", ","}, {"??", "?"}, {"!!", "!"}};

void replace_all(std::string& text, std::string_view pattern, std::string_view replacement) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(pattern, start)) != std::string::npos; start = found + pattern.size()) {
    out.append(text, start, found - start);
    out.append(replacement);
  }
  if (start == 0) return;
  out.append(text, start);
  text = std::move(out);
}

// Splits at runs of Unicode white space and joins with single spaces (trims too).
std::string normalise_spaces(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (char32_t c : core::decode_chars(text)) {
    if (core::is_white_space(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    core::append_utf8(out, c);
  }
  return out;
}

bool is_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string quoted_list(const std::vector<std::string>& pieces) {
  std::vector<std::string> quoted;
  for (const auto& piece : pieces) quoted.push_back(core::debug_quoted(piece));
  return fmt::format("[{}]", fmt::join(quoted, ", "));
}

}  // namespace

std::vector<std::uint64_t> best_ids_per_frame(std::span<const float> scores, std::size_t frames, std::size_t vocab) {
  std::vector<std::uint64_t> ids(frames, 0);
  for (std::size_t t = 0; t < frames; ++t) {
    const float* row = scores.data() + t * vocab;
    std::size_t first = 0;
    while (first < vocab && std::isnan(row[first])) ++first;
    if (first == vocab) continue;  // all NaN (or no scores): id 0
    std::size_t best = first;
    for (std::size_t v = first + 1; v < vocab; ++v) {
      if (row[v] > row[best]) best = v;
    }
    ids[t] = best;
  }
  return ids;
}

std::vector<std::uint64_t> ctc_collapse(std::span<const std::uint64_t> ids) {
  std::vector<std::uint64_t> kept;
  std::uint64_t last = 0;
  bool after_kept = false;
  for (std::uint64_t id : ids) {
    if (id == 0) {
      after_kept = false;
    } else if (!(after_kept && id == last)) {
      kept.push_back(id);
      last = id;
      after_kept = true;
    }
  }
  return kept;
}

std::string assemble_text(std::span<const std::uint64_t> ids, const TokenTable& tokens) {
  std::string text;
  for (std::uint64_t id : ids) {
    const std::string* piece = tokens.find(id);
    if (piece == nullptr) continue;
    if (piece->starts_with('<') && piece->ends_with('>')) continue;
    if (piece->size() >= kWordStart.size() && piece->starts_with(kWordStart)) {
      if (!text.empty()) text.push_back(' ');
      text.append(*piece, kWordStart.size());
    } else {
      text.append(*piece);
    }
  }
  return normalise_spaces(text);
}

Result<std::string> sensevoice_ctc_decode(const FirstOutput& output, const LocalAsrRequest& request,
                                          const TokenTable& tokens) {
  if (!output) return fail("No output from model");
  if (!*output) return std::unexpected(output->error());
  const ScoreTensor& scores = **output;
  if (scores.shape.size() != 3) return fail(fmt::format("Unexpected output shape: [{}]", fmt::join(scores.shape, ", ")));
  const bool debug = debug_onnx_enabled();
  const auto frames = static_cast<std::size_t>(std::max<std::int64_t>(scores.shape[1], 0));
  const auto vocab = static_cast<std::size_t>(std::max<std::int64_t>(scores.shape[2], 0));

  std::vector<std::uint64_t> ids = best_ids_per_frame(scores.values, frames, vocab);
  std::vector<std::pair<std::size_t, std::uint64_t>> dropped;
  std::vector<std::uint64_t> in_range;
  in_range.reserve(ids.size());
  for (std::size_t t = 0; t < ids.size(); ++t) {
    if (ids[t] > tokens.max_id()) {
      dropped.emplace_back(t, ids[t]);
    } else {
      in_range.push_back(ids[t]);
    }
  }
  if (debug && !dropped.empty()) {
    debug_line("[SenseVoice DEBUG] Filtered {} tokens:", dropped.size());
    for (const auto& [frame, id] : dropped) debug_line("  Time {}: Token ID {} (outside range 2-25054)", frame, id);
  }

  const std::vector<std::uint64_t> collapsed = ctc_collapse(in_range);
  if (debug_onnx_enabled()) {
    debug_line("[SenseVoice DEBUG] Standard CTC deduplication (unique_consecutive)");
    debug_line("[SenseVoice DEBUG] Raw tokens: {} -> Deduped tokens: {}", in_range.size(), collapsed.size());
    if (in_range.size() != collapsed.size()) {
      debug_line("  Removed {} consecutive duplicates", in_range.size() - collapsed.size());
    }
  }
  if (debug) {
    debug_line("[SenseVoice DEBUG] Decoded {} tokens", collapsed.size());
    if (collapsed.size() > 50) {
      debug_line("  First 50 Token IDs: [{}]", fmt::join(collapsed.begin(), collapsed.begin() + 50, ", "));
    } else {
      debug_line("  Token IDs: [{}]", fmt::join(collapsed, ", "));
      std::vector<std::string> pieces;
      for (std::uint64_t id : collapsed) {
        if (const std::string* piece = tokens.find(id)) pieces.push_back(*piece);
      }
      if (!pieces.empty()) debug_line("  Token chars: {}", quoted_list(pieces));
    }
  }

  std::string text = assemble_text(collapsed, tokens);
  if (text.empty()) return fail("Failed to decode tokens: no valid text found");
  if (debug_onnx_enabled()) debug_line("[SenseVoice DEBUG] Before postprocess: {}", text);
  text = sensevoice_postprocess(std::move(text), request);
  if (debug_onnx_enabled()) debug_line("[SenseVoice DEBUG] After postprocess: {}", text);
  return text;
}

std::string sensevoice_postprocess(std::string text, const LocalAsrRequest& request) {
  for (std::string_view tag : kControlTags) replace_all(text, tag, "");
  if (!request.keep_emotion_tags.value_or(false)) {
    for (std::string_view tag : kEmotionTags) replace_all(text, tag, "");
  }
  if (!request.keep_event_tags.value_or(false)) {
    for (std::string_view tag : kEventTags) replace_all(text, tag, "");
  }
  for (const auto& [pattern, replacement] : kRepeatedPunctuation) {
    while (text.find(pattern) != std::string::npos) replace_all(text, pattern, replacement);
  }
  replace_all(text, "<|withitn|>", "");
  replace_all(text, "<|woitn|>", "");
  text = normalise_spaces(text);

  std::u32string chars = core::decode_chars(text);
  if (chars.size() < 15 && !chars.empty()) {
    if (chars.back() == U'。') {
      chars.pop_back();
    } else if (chars.back() == U'.' && !(chars.size() >= 2 && is_numeric(chars[chars.size() - 2]))) {
      chars.pop_back();
    }
    text.clear();
    for (char32_t c : chars) core::append_utf8(text, c);
  }
  return std::string(core::trim_white_space(text));
}

}  // namespace orvane::asr::local
