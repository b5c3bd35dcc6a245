#pragma once
// One lock per candidates file: the two writing tools of a run load, change
// and save the same file, and the agent may call both in one turn.
#include <mutex>
#include <string_view>

namespace orvane::total_recall::learning {

// Held for the whole load, change and save of the file of `stem`.
std::unique_lock<std::mutex> lock_candidates_file(std::string_view stem);

}  // namespace orvane::total_recall::learning
