#pragma once
// The checked file operations as tasks: each runs on the runtime's blocking
// pool with owned arguments. The outer error is the pool's own failure
// ("Internal error (join): {}"); the inner result is the operation's.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "agent/files/safe_file.h"

namespace orvane::agent {

inline constexpr std::uint64_t kReadTextCapBytes = 5'242'880;  // 5 MiB

template <class T>
using SafeFileJob = boost::asio::awaitable<std::expected<SafeFileResult<T>, std::string>>;

// read_file_text_checked with the 5 MiB cap.
SafeFileJob<std::string> read_text_file_capped(SafeFilePath path);
// read_file_text_for_replace with the 5 MiB cap.
SafeFileJob<SafeFileText> read_text_file_for_replace_job(SafeFilePath path);
SafeFileJob<std::filesystem::path> write_file_checked_job(SafeFilePath path, std::string bytes,
                                                          std::optional<SafeFileMetadata> expected_identity = std::nullopt);
SafeFileJob<std::filesystem::path> delete_file_checked_job(SafeFilePath path);
// open_file_checked without a limit, closed at once; the canonical path.
SafeFileJob<std::filesystem::path> verify_file_checked_job(std::filesystem::path path);

}  // namespace orvane::agent
