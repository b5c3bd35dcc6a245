#pragma once
// Whole config.json fixtures of tests/fixtures/config/root.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace orvane::config::test {

inline std::string root_fixture(const std::string& name) {
  const char* dir = std::getenv("ORVANE_TEST_FIXTURES");
  EXPECT_NE(dir, nullptr) << "ORVANE_TEST_FIXTURES is not set";
  std::ifstream file(std::string(dir ? dir : ".") + "/config/root/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace orvane::config::test
