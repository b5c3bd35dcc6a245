/*
 * Gives tests byte-exact file reading and writing, large trees of empty files, and access to
 * fixtures below a folder fixed at build time.
 */
#include "support/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <stdexcept>
#include <sstream>

namespace orvane::test {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

void write_empty_files(const std::filesystem::path& folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // File 1234 becomes album-001/img-0234.jpg. An album folder is created only at its first file,
    // when `i % 1000` is 0.
    const std::filesystem::path album = folder / fmt::format("album-{:03}", i / 1000);
    if (i % 1000 == 0) std::filesystem::create_directories(album);
    const int fd = ::open((album / fmt::format("img-{:04}.jpg", i % 1000)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot make a file in " + album.string());
    ::close(fd);
  }
}

std::filesystem::path fixture_path(const std::filesystem::path& relative) {
  return std::filesystem::path(ORVANE_TEST_FIXTURES_DIR) / relative;
}

std::string read_fixture(const std::filesystem::path& relative) { return read_file(fixture_path(relative)); }

}  // namespace orvane::test
