#include "asr/local/token_table.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "asr/local/debug_onnx.h"
#include "core/system_error.h"
#include "core/text.h"

namespace orvane::asr::local {
namespace {

constexpr std::uint64_t kDefaultMaxId = 25054;

bool is_numeric_token_char(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::optional<TokenTable> parse_object_form(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  TokenTable table;
  for (const auto& [piece, id] : value.items()) {
    if (!id.is_number_unsigned() && !(id.is_number_integer() && id.get<std::int64_t>() >= 0)) return std::nullopt;
    table.insert(id.get<std::uint64_t>(), piece);
  }
  return table;
}

std::optional<TokenTable> parse_array_form(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  TokenTable table;
  std::uint64_t position = 0;
  for (const auto& piece : value) {
    if (!piece.is_string()) return std::nullopt;
    table.insert(position++, piece.get<std::string>());
  }
  return table;
}

// For checking a vocabulary against the model by eye: where the Chinese numerals are.
void print_key_characters(const TokenTable& table) {
  debug_line("[SenseVoice DEBUG] Key character token IDs:");
  for (const char* character : {"千", "百", "万", "亿", "零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"}) {
    const std::string marked = std::string("\u2581") + character;
    for (const auto& [id, piece] : table.entries()) {
      if (piece == character || piece == marked) debug_line("  '{}' -> Token ID: {}", piece, id);
    }
  }
}

Result<std::string> read_utf8_file(const std::filesystem::path& path, std::string_view prefix) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::string(prefix) + core::system_error_text(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return fail(std::string(prefix) + core::system_error_text(errno));
  auto text = core::checked_utf8(bytes.str());
  if (!text) return fail(std::string(prefix) + text.error());
  return text;
}

}  // namespace

void TokenTable::insert(std::uint64_t id, std::string piece) {
  pieces_[id] = std::move(piece);
  max_id_ = std::max(max_id_.value_or(0), id);
}

const std::string* TokenTable::find(std::uint64_t id) const {
  const auto found = pieces_.find(id);
  return found == pieces_.end() ? nullptr : &found->second;
}

std::uint64_t TokenTable::max_id() const { return max_id_.value_or(kDefaultMaxId); }

Result<TokenTable> parse_tokens_json(std::string_view text) {
  // nlohmann accepts trailing white space and rejects anything else after the value.
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_discarded()) {
    if (auto table = parse_object_form(value)) return std::move(*table);
    if (auto table = parse_array_form(value)) {
      if (debug_onnx_enabled()) print_key_characters(*table);
      return std::move(*table);
    }
  }
  return fail("Failed to parse tokens.json: unsupported format");
}

Result<TokenTable> parse_tokens_txt(std::string_view text) {
  TokenTable table;
  std::uint64_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    std::string_view token = line;
    if (const std::size_t space = line.find(' '); space != std::string_view::npos) {
      const std::u32string rest = core::decode_chars(core::trim_white_space(line.substr(space + 1)));
      if (std::all_of(rest.begin(), rest.end(), is_numeric_token_char)) token = line.substr(0, space);
    }
    table.insert(line_number++, std::string(token));
    start = next;
  }
  if (table.size() == 0) return fail("Token file is empty");
  if (debug_onnx_enabled()) print_key_characters(table);
  return table;
}

Result<TokenTable> load_token_table(const std::filesystem::path& path) {
  if (path.extension() == ".txt") {
    auto text = read_utf8_file(path, "Failed to read tokens.txt: ");
    if (!text) return std::unexpected(text.error());
    return parse_tokens_txt(*text);
  }
  auto text = read_utf8_file(path, "Failed to read tokens.json: ");
  if (!text) return std::unexpected(text.error());
  return parse_tokens_json(*text);
}

}  // namespace orvane::asr::local
