#pragma once
// Start-up closing of the runs a stopped process left "learning" (or
// "in_progress"): each is rewritten "failed" with steps that ask the user to
// learn again. Call once, before anything can start a run. Blocking.
#include <cstddef>
#include <filesystem>

#include "core/result.h"

namespace orvane::total_recall::learning {

// How many runs were closed; the error only when the runs folder cannot be listed.
Result<std::size_t> recover_interrupted_learning_runs(const std::filesystem::path& config_dir);

}  // namespace orvane::total_recall::learning
