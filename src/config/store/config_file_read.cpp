/*
 * Loads a file whole and hands its text on only after the UTF-8 check passes.
 */
#include "config/store/config_file_read.h"

#include "core/read_file.h"
#include "core/system_error.h"
#include "json/read_write.h"

namespace orvane::config {

std::expected<std::string, ConfigReadError> read_config_text(const std::filesystem::path& path) {
  auto bytes = core::read_file_bytes(path);
  // not_found sets a missing file apart from one that exists but cannot be read.
  if (!bytes)
    return std::unexpected(ConfigReadError{core::is_not_found(bytes.error()), core::system_error_text(bytes.error())});
  if (!json::is_valid_utf8(*bytes))
    return std::unexpected(ConfigReadError{false, "stream did not contain valid UTF-8"});
  return std::move(*bytes);
}

}  // namespace orvane::config
