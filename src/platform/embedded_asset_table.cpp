/*
 * Serves files from a table of Brotli-compressed entries. resolve_asset cleans a request path,
 * turns it into a key and tries a few candidates in order; get looks each one up and unpacks it,
 * and content_type_for names its type by extension. The unpacked bytes are not kept, so each
 * request decompresses again.
 */
#include "platform/embedded_asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orvane::platform {

// The binary search needs entries_ sorted by key in the byte order of string_view; an entry out of
// order may not be found.
const AssetEntry* EmbeddedAssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& entry, std::string_view wanted) { return entry.key < wanted; });
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

std::optional<std::string> EmbeddedAssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;

  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  size_t available_in = entry->brotli.size();
  const uint8_t* next_in = entry->brotli.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<uint8_t, 64 * 1024> chunk;
  // Each pass empties the decoder into the 64 KiB chunk and appends only the part written. The
  // loop ends on success, on an error, or when the decoder wants more input, which here means a
  // stream cut short because all input was given at the start.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = chunk.size();
    uint8_t* next_out = chunk.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // A stream that ends early or carries trailing bytes counts as broken.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A malformed escape such as "%4" or "%zz" is kept as it stands. Output is not decoded again,
    // so "%2541" becomes "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Replaces each invalid UTF-8 sequence by U+FFFD, the way a lossy decoder does.
std::string valid_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The lead byte's high bits give the length; 0 marks a byte that cannot start a character.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = length > 0 && i + length <= bytes.size();
    for (size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    if (ok && length > 1) {
      // Reject overlong forms, surrogates and values above U+10FFFF.
      uint32_t cp = c & (0xFF >> (length + 1));
      // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and 3 * 64 + 0x29 is
      // 0xE9.
      for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      // Indexed by length. C0 AF would decode to 0x2F, below the two-byte minimum 0x80, and is
      // rejected as overlong.
      static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMinimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += kReplacement;
      // Moves on by a single byte, so a valid character right after a broken lead byte is still
      // read.
      ++i;
    }
  }
  return out;
}

}  // namespace

std::optional<ResolvedAsset> resolve_asset(const EmbeddedAssetTable& table, std::string_view path) {
  // One slash goes before decoding, so "/" ends up empty and becomes index.html, and "/settings/"
  // is looked up like "/settings".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = valid_utf8(percent_decode(path));
  if (decoded.empty()) {
    decoded = "index.html";
  } else if (decoded.starts_with('/')) {
    decoded.erase(0, 1);
  }
  std::replace(decoded.begin(), decoded.end(), '\\', '/');
  const std::string key = "/" + decoded;

  // For "/settings" the order is "/settings", "/settings.html", "/settings/index.html", then
  // "/index.html". An unknown path therefore gets the start page, and nothing is returned only
  // when that cannot be read either. A broken entry counts as absent.
  for (std::string candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (auto bytes = table.get(candidate)) {
      // The type follows the candidate found, not the path asked for, and must be worked out
      // before the candidate is moved away.
      std::string content_type = content_type_for(candidate);
      return ResolvedAsset{std::move(candidate), std::move(*bytes), std::move(content_type)};
    }
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},       {".js", "text/javascript"},
      {".mjs", "text/javascript"},  {".css", "text/css"},
      {".svg", "image/svg+xml"},    {".png", "image/png"},
      {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},        {".webp", "image/webp"},
      {".ico", "image/x-icon"},     {".woff", "application/font-woff"},
      {".woff2", "application/font-woff"}, {".ttf", "application/font-sfnt"},
      {".json", "application/json"}, {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  };
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // The dot must belong to the last path segment: "/v1.2/readme" has no extension and gets the
  // default type. The comparison is case-sensitive, so ".PNG" does too.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = path.substr(dot);
    for (const auto& [suffix, type] : kTypes) {
      if (extension == suffix) return std::string(type);
    }
  }
  return "application/octet-stream";
}

}  // namespace orvane::platform
