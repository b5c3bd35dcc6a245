/*
 * Reads and writes 16-bit PCM WAV data held in memory. Reading walks the RIFF chunks, takes the
 * format from "fmt " and stops at the first "data" chunk, whose bytes become samples. Writing
 * emits a fixed 44-byte header and then the samples. Both sides assemble numbers byte by byte in
 * little-endian order, so the host's own byte order does not matter.
 */
#include "audio/pcm/wav.h"

#include <fmt/format.h>

#include <optional>

namespace orvane::audio {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The caller must make sure that two bytes exist at `at`. The unsigned casts stop high bytes from
// being sign-extended: 0x80 0xBB gives 0xBB80, or 48000.
std::uint16_t read_u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(read_u16(bytes, at)) | (static_cast<std::uint32_t>(read_u16(bytes, at + 2)) << 16);
}

void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

Result<WavFormat> parse_format_chunk(std::string_view chunk) {
  if (chunk.size() < 16) return fail(fmt::format("Invalid WAV file: fmt chunk of {} bytes is too short", chunk.size()));
  std::uint16_t tag = read_u16(chunk, 0);
  // The sub-format occupies bytes 24 and 25, hence the minimum of 26; a shorter chunk keeps the
  // extensible tag and is rejected below.
  if (tag == kFormatExtensible && chunk.size() >= 26) tag = read_u16(chunk, 24);  // the sub-format's first field
  if (tag != kFormatPcm && tag != kFormatFloat) return fail(fmt::format("Unsupported WAV format tag {}", tag));
  WavFormat wav_format;
  wav_format.channels = read_u16(chunk, 2);
  wav_format.sample_rate = read_u32(chunk, 4);
  wav_format.bits_per_sample = read_u16(chunk, 14);
  wav_format.is_float = tag == kFormatFloat;
  if (wav_format.channels == 0) return fail("Invalid WAV file: channel count is 0");
  if (wav_format.sample_rate == 0) return fail("Invalid WAV file: sample rate is 0");
  return wav_format;
}

}  // namespace

Result<WavAudio> read_wav_i16(std::string_view bytes) {
  if (bytes.size() < 12) return fail(fmt::format("Invalid WAV file: truncated header ({} bytes)", bytes.size()));
  if (bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    return fail("Invalid WAV file: missing RIFF/WAVE header");
  }
  std::optional<WavFormat> wav_format;
  std::optional<std::string_view> data;
  std::size_t at = 12;
  // Chunks with other ids are skipped, and fewer than 8 bytes left over cannot hold a chunk
  // header, so they end the walk.
  while (!data && at + 8 <= bytes.size()) {
    const std::string_view id = bytes.substr(at, 4);
    const std::uint32_t size = read_u32(bytes, at + 4);
    at += 8;
    // Compares with the bytes left instead of adding to `at`, so a huge size cannot overflow the
    // sum.
    if (size > bytes.size() - at) {
      return fail(fmt::format("Invalid WAV file: {:?} chunk size {} exceeds the {} bytes left", id, size,
                              bytes.size() - at));
    }
    const std::string_view body = bytes.substr(at, size);
    if (id == "fmt ") {
      auto parsed = parse_format_chunk(body);
      if (!parsed) return std::unexpected(parsed.error());
      wav_format = *parsed;
    } else if (id == "data") {
      if (!wav_format) return fail("Invalid WAV file: data chunk before fmt chunk");
      data = body;
    }
    // A 5-byte chunk advances by 6. If the padding byte is absent at the end, `at` passes the end
    // by one and the loop condition stops there.
    at += size + (size & 1);  // chunks are padded to even sizes
  }
  if (!wav_format) return fail("Invalid WAV file: missing fmt chunk");
  if (!data) return fail("Invalid WAV file: missing data chunk");
  // The width is tested first, so a 32-bit float file gets this message rather than the one about
  // the format tag.
  if (wav_format->bits_per_sample != 16) return fail(fmt::format("Expected 16-bit audio, got {}-bit", wav_format->bits_per_sample));
  if (wav_format->is_float) return fail("Unsupported WAV format tag 3");

  WavAudio audio{{}, *wav_format};
  audio.samples.reserve(data->size() / 2);
  for (std::size_t i = 0; i + 1 < data->size(); i += 2) {  // an odd last byte is not a sample
    audio.samples.push_back(static_cast<std::int16_t>(read_u16(*data, i)));
  }
  return audio;
}

// `samples` holds the samples of all channels interleaved, so its size already includes the
// channel count.
std::string write_wav_i16(std::span<const std::int16_t> samples, std::uint32_t sample_rate, std::uint16_t channels) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, 44 - 8 = 36: 16000 mono samples give 32000
  // data bytes and a size of 32036.
  put_u32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, kFormatPcm);
  put_u16(out, channels);
  put_u32(out, sample_rate);
  put_u32(out, sample_rate * channels * 2);  // bytes per second
  put_u16(out, static_cast<std::uint16_t>(channels * 2));  // bytes per frame
  put_u16(out, 16);
  out += "data";
  put_u32(out, data_bytes);
  for (std::int16_t sample : samples) put_u16(out, static_cast<std::uint16_t>(sample));
  return out;
}

}  // namespace orvane::audio
