#pragma once
// Long recordings are recognised one chunk at a time; the chunk transcripts
// are joined back into one text.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvane::audio {

// At least one chunk; a tail shorter than min(chunk, 15 s) joins the last chunk.
std::vector<std::vector<std::int16_t>> split_audio_chunks(std::span<const std::int16_t> samples,
                                                          std::uint32_t chunk_seconds, std::uint32_t sample_rate);

struct ChunkTranscript {
  std::size_t index = 0;  // the chunk's position in the recording, from 0
  std::string text;
};

// In chunk order, trimmed, empty texts skipped; a space goes between two texts
// only where the next one holds a Latin letter and the text so far does not
// end with a space, a line feed or a CJK punctuation mark.
std::string join_chunk_transcripts(std::vector<ChunkTranscript> transcripts);

}  // namespace orvane::audio
