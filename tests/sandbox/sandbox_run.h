#pragma once
// Runs the application's side of a sandboxed command to its end on a runtime
// of its own, for tests.
#include "core/runtime/runtime.h"
#include "sandbox/shell_sandbox.h"

namespace orvane::sandbox::testing {

inline Result<SandboxOutput> run_to_end(std::vector<std::string> argv, const std::filesystem::path& workspace,
                                        SandboxEnvironment environment,
                                        std::filesystem::path runner = ORVANE_SANDBOX_RUNNER) {
  core::runtime::Runtime runtime;
  auto joined = runtime.spawn(run_assistant_shell_sandboxed(std::move(argv), workspace, workspace,
                                                            std::move(environment), std::move(runner)))
                    .join();
  if (!joined) return fail("the run was aborted");
  return std::move(*joined);
}

inline const SandboxEnvironment kPlainEnvironment = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};

}  // namespace orvane::sandbox::testing
