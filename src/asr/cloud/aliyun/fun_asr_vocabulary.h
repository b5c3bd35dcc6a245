#pragma once
// The temporary hotword vocabulary of a Fun-ASR realtime task: the entries
// made from the user's hotwords, and the create and delete requests of
// DashScope's customization API. A created vocabulary is held by a
// FunAsrVocabulary, which deletes it exactly once: when released, or, when
// its holder is dropped first (a cancelled dictation, an error path), by a
// task of its own, so no path leaves it on the service.
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asr/cloud/aliyun/aliyun_endpoints.h"
#include "core/result.h"

namespace orvane::net {
class HttpClientSets;
}

namespace orvane::asr::cloud {

struct FunAsrHotwordEntry {
  std::string text;
  int weight = 4;
};

// Trimmed, non-blank terms of at most 7 words (ASCII) or under 16
// characters (any other), each once, at most 500 (the 500th logs the cut).
std::vector<FunAsrHotwordEntry> fun_asr_hotword_entries(const std::vector<std::string>& hotwords);

// Where the REST requests go: the DashScope host, through the "qwen" client.
struct DashScopeRest {
  std::string base = std::string(kDashScopeRestBase);
  const net::HttpClientSets* clients = nullptr;  // null: the process's set
};

// The new vocabulary's id, or "HTTP {}", "Failed to parse vocabulary
// response: {}", "Vocabulary response missing vocabulary_id" or the
// transport's error text.
boost::asio::awaitable<Result<std::string>> create_fun_asr_vocabulary(DashScopeRest rest, std::string api_key,
                                                                      std::string model,
                                                                      std::vector<FunAsrHotwordEntry> entries);
// One delete request; a blank id sends nothing.
boost::asio::awaitable<Result<void>> delete_fun_asr_vocabulary(DashScopeRest rest, std::string api_key,
                                                               std::string vocabulary_id);

class FunAsrVocabulary {
 public:
  FunAsrVocabulary() = default;
  FunAsrVocabulary(DashScopeRest rest, std::string api_key, std::string id);
  FunAsrVocabulary(FunAsrVocabulary&& other) noexcept;
  // A vocabulary held before is deleted as if dropped.
  FunAsrVocabulary& operator=(FunAsrVocabulary&& other) noexcept;
  ~FunAsrVocabulary();

  bool held() const { return id_.has_value(); }

  // Takes the id out and deletes it; a failure is logged after
  // `failure_prefix` ("[AliyunFunASR] failed to ... hotword vocabulary: ").
  boost::asio::awaitable<void> release(std::string_view failure_prefix);

 private:
  DashScopeRest rest_;
  std::string api_key_;
  std::optional<std::string> id_;
};

inline constexpr std::string_view kVocabularyCleanupFailed = "[AliyunFunASR] failed to cleanup hotword vocabulary: ";
inline constexpr std::string_view kVocabularyDeleteFailed = "[AliyunFunASR] failed to delete hotword vocabulary: ";

}  // namespace orvane::asr::cloud
