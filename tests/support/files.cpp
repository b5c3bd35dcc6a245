#include "support/files.h"

#include <fstream>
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
  std::ofstream(path, std::ios::binary) << bytes;
}

std::filesystem::path fixture_path(const std::filesystem::path& relative) {
  return std::filesystem::path(ORVANE_TEST_FIXTURES_DIR) / relative;
}

std::string read_fixture(const std::filesystem::path& relative) { return read_file(fixture_path(relative)); }

}  // namespace orvane::test
