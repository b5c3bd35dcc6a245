#pragma once
// The model's vocabulary: token id to text piece. Read-only once loaded and
// shared by every stream of the model.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"

namespace orvane::asr::local {

class TokenTable {
 public:
  void insert(std::uint64_t id, std::string piece);
  const std::string* find(std::uint64_t id) const;
  // The largest id present; an empty table allows ids up to 25054.
  std::uint64_t max_id() const;
  std::size_t size() const { return pieces_.size(); }
  const std::unordered_map<std::uint64_t, std::string>& entries() const { return pieces_; }

 private:
  std::unordered_map<std::uint64_t, std::string> pieces_;
  std::optional<std::uint64_t> max_id_;
};

// "tokens.json": an object of text → non-negative id, or an array of texts.
Result<TokenTable> parse_tokens_json(std::string_view text);
// "tokens.txt": one token per line; the line number is the id.
Result<TokenTable> parse_tokens_txt(std::string_view text);
// Chooses the form by the file's extension ("json" or "txt").
Result<TokenTable> load_token_table(const std::filesystem::path& path);

}  // namespace orvane::asr::local
