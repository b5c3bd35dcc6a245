#pragma once
// What the sandbox hides of the home's visible part, found by one walk of
// it before each run: the files that other names share (a hard link of a
// file in a private place looks like any other, and the walk that would
// tell them apart is too long for every command), projects' environment
// files (their values are the user's secrets) and files that hold a private
// key block. The walk is bounded: the folders it does not reach are hidden
// whole. Runs in the sandbox runner, on its one thread.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace orvane::sandbox {

// Entries the walk looks at, and the largest file it reads for a key block (bytes).
inline constexpr std::size_t kHomeScanEntryLimit = 20'000;
inline constexpr std::size_t kKeyScanFileBytes = 16 * 1024;

struct HomeScan {
  std::vector<std::filesystem::path> files;  // shown empty
  std::vector<std::filesystem::path> dirs;   // not reached: shown empty
};

// Walks `home` (canonical) breadth first without following links, passing
// over `skipped` (canonical folders and files the sandbox treats on its own:
// the private places, the data folder, the workspace), looking at `limit` entries at most.
HomeScan scan_visible_home(const std::filesystem::path& home, const std::vector<std::filesystem::path>& skipped,
                           std::size_t limit = kHomeScanEntryLimit);

}  // namespace orvane::sandbox
