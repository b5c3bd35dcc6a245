#pragma once
// The download of one model file from the model server: a signed URL, a
// partial file that survives pauses, failures and restarts, HTTP ranges,
// bounded retries, a minimum speed, a size check and progress updates.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "asr/local/model_manager.h"

namespace orvane::asr::local {

enum class DownloadInterrupted { Paused, Cancelled };

// A download that ended early: interrupted by the user, or failed with a message.
struct DownloadFailure {
  std::optional<DownloadInterrupted> interrupted;
  std::string message;

  static DownloadFailure of(DownloadInterrupted kind);
  static DownloadFailure error(std::string message) { return {std::nullopt, std::move(message)}; }
};

template <class T>
using DownloadResult = std::expected<T, DownloadFailure>;

// "<server>/sensevoice-small-quant" + path + "?auth_key=<expiry>-0-0-<md5>", valid 24 hours.
std::string signed_model_url(const ModelDownloadSettings& settings, const std::string& path);

struct DownloadJob {
  std::string model_type;
  std::filesystem::path folder;
  std::string file_name;
  std::string url;
  std::uint64_t file_index = 0;
  std::uint64_t file_count = 1;
  std::uint64_t total_bytes = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t expected_size = 0;  // 0: unknown
};

// Returns the size of the finished file.
boost::asio::awaitable<DownloadResult<std::uint64_t>> download_model_file_resumable(ModelManager& manager,
                                                                                    DownloadJob job);

// "404 Not Found": the code and its standard reason phrase.
std::string status_with_reason(int status);

}  // namespace orvane::asr::local
