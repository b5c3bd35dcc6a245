#pragma once
// Whole-file reads whose error keeps its kind, so that callers can tell a
// missing file (std::errc::no_such_file_or_directory) from any other failure.
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace orvane::core {

std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);
// The rest of an open file, from its current offset; the descriptor stays open.
std::expected<std::string, std::error_code> read_fd_bytes(int fd);

inline bool is_not_found(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

}  // namespace orvane::core
