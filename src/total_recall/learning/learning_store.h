#pragma once
// Lookups over the stored runs: the status of one key here, the token totals
// of all in learning_hooks.h, beside the removal of one key's files.
// Blocking file work; no locks.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "total_recall/learning_hooks.h"

namespace orvane::total_recall::learning {

// The status of the key's stored run; nothing when there is none or it
// cannot be read or parsed. Auto-learning starts a run only on nothing.
std::optional<std::string> stored_learning_run_status(const std::filesystem::path& config_dir, std::string_view key);

// The token totals of every stored run and the removal of a segment's files,
// which the event store calls, are declared with it: total_recall/learning_hooks.h.

}  // namespace orvane::total_recall::learning
