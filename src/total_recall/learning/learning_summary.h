#pragma once
// The episode summary of a key: a short front matter naming the key and the
// run, then the summary text. Blocking.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane::total_recall::learning {

// Longest summary kept, in characters: five times the 400 the model is asked for.
inline constexpr std::size_t kLongestLearningSummary = 2000;

// The answer to a summary that holds nothing but secret values: it quotes
// none of them.
inline constexpr std::string_view kSecretSummaryRefusal = "summary 含有疑似密码或密钥的内容，请去掉后重写";

struct WrittenSummary {
  std::string uri;          // "recall://summary/<stem>.md"
  std::size_t masked = 0;   // values replaced by the mark
};

// Replaces the key's summary, its secret values masked
// (`masked_secret_values`). Refused, with any earlier file kept: a blank
// summary ("summary 不能为空"), a longer one, and one with nothing left
// after masking (`kSecretSummaryRefusal`).
Result<WrittenSummary> write_learning_summary(const std::filesystem::path& config_dir, std::string_view key,
                                              std::string_view run_id, std::string_view summary);

// The trimmed body after the front matter; nothing when there is no file.
Result<std::optional<std::string>> read_learning_summary(const std::filesystem::path& path);

struct EpisodeSummary {
  std::string body;    // trimmed
  std::string run_id;  // of the run that wrote it, from the front matter ("" when it names none)
};

// The summary of `stem` in the store; a file that is a link leading out of
// the store is refused.
Result<std::optional<EpisodeSummary>> read_episode_summary(const std::filesystem::path& config_dir,
                                                           std::string_view stem);

}  // namespace orvane::total_recall::learning
