#pragma once
// Whole config.json fixtures of tests/fixtures/config/root.
#include <string>

#include "support/files.h"

namespace orvane::config::test {

inline std::string root_fixture(const std::string& name) { return orvane::test::read_fixture("config/root/" + name); }

}  // namespace orvane::config::test
