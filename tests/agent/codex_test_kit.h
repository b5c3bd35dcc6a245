#pragma once
// Shared bits of the Codex bridge tests: fake Codex programs written as shell
// scripts into a test folder, and a runtime that runs one coroutine to its end.
#include <sys/stat.h>

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/runtime/runtime.h"

namespace orvane::agent::codex::testing {

// Writes an executable `/bin/sh` script `name` into `folder`.
inline std::filesystem::path write_script(const std::filesystem::path& folder, const std::string& name,
                                          const std::string& body) {
  const auto path = folder / name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}

// Runs `make()`'s coroutine on a runtime with real time and two workers.
template <class Make>
auto run_task(Make make) {
  core::runtime::RuntimeOptions options;
  options.worker_threads = 2;
  core::runtime::Runtime runtime(options);
  auto task = runtime.spawn(std::move(make));
  return std::move(task).join().value();
}

}  // namespace orvane::agent::codex::testing
