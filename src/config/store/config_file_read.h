#pragma once
// Reading config.json. Its text must be well-formed UTF-8: a file that is not
// fails to read like any other unreadable file ("read_failed"), never as a
// configuration that does not parse.
#include <expected>
#include <filesystem>
#include <string>

namespace orvane::config {

struct ConfigReadError {
  bool not_found = false;
  std::string text;  // "No such file or directory (os error 2)", "stream did not contain valid UTF-8"
};

std::expected<std::string, ConfigReadError> read_config_text(const std::filesystem::path& path);

}  // namespace orvane::config
