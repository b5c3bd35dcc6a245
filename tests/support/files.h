#pragma once
// Files in tests: whole files as bytes, and the committed fixtures.
#include <cstddef>
#include <filesystem>
#include <string>

namespace orvane::test {

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Writes `bytes` as the whole file, creating its missing parent folders.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// `count` empty files in `folder`, a thousand to a folder of their own
// ("album-000/img-0000.jpg", ...): a large tree as homes hold them.
void write_empty_files(const std::filesystem::path& folder, std::size_t count);

// `relative` below tests/fixtures of the source tree.
std::filesystem::path fixture_path(const std::filesystem::path& relative);
std::string read_fixture(const std::filesystem::path& relative);

}  // namespace orvane::test
