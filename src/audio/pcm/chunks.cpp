/*
 * Cuts a recording into chunks without leaving a very short last one, and joins the chunk texts
 * again in recording order, whatever order they arrive in.
 */
#include "audio/pcm/chunks.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/text.h"

namespace orvane::audio {

std::vector<std::vector<std::int16_t>> split_audio_chunks(std::span<const std::int16_t> samples,
                                                          std::uint32_t chunk_seconds, std::uint32_t sample_rate) {
  const std::size_t chunk = static_cast<std::size_t>(chunk_seconds) * sample_rate;
  // A chunk length of zero would never advance, so the input comes back whole; empty input gives
  // one empty chunk.
  if (chunk == 0 || samples.size() <= chunk) return {{samples.begin(), samples.end()}};
  const std::size_t minimum_tail = std::min(chunk, static_cast<std::size_t>(15) * sample_rate);
  std::vector<std::vector<std::int16_t>> chunks;
  std::size_t start = 0;
  // Cuts only while enough audio stays behind. With 30 s chunks, 70 s becomes 30 s and 40 s,
  // because a second cut would leave only 10 s.
  while (samples.size() - start > chunk && samples.size() - start - chunk >= minimum_tail) {
    chunks.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(start),
                        samples.begin() + static_cast<std::ptrdiff_t>(start + chunk));
    start += chunk;
  }
  chunks.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(start), samples.end());
  return chunks;
}

namespace {

bool ends_without_gap(std::string_view text) {
  static constexpr std::array<std::string_view, 9> kNoSpaceAfter = {" ", "\n", "。", "！", "？", "，", "；", "：", "、"};
  return std::none_of(kNoSpaceAfter.begin(), kNoSpaceAfter.end(),
                      [&](std::string_view mark) { return text.ends_with(mark); });
}

bool has_ascii_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

}  // namespace

std::string join_chunk_transcripts(std::vector<ChunkTranscript> transcripts) {
  if (transcripts.empty()) return {};
  // A single text is returned as it is, without trimming.
  if (transcripts.size() == 1) return std::move(transcripts.front().text);
  std::stable_sort(transcripts.begin(), transcripts.end(),
                   [](const ChunkTranscript& a, const ChunkTranscript& b) { return a.index < b.index; });
  std::string joined;
  bool first = true;
  for (const auto& transcript : transcripts) {
    const std::string_view text = core::trim_white_space(transcript.text);
    if (text.empty()) continue;
    // "你好" then "world" gets a space; "hello" then "你好" does not, nor does "page" then "12", as
    // digits are not letters.
    if (!first && ends_without_gap(joined) && has_ascii_letter(text)) joined += ' ';
    joined += text;
    first = false;
  }
  return joined;
}

}  // namespace orvane::audio
