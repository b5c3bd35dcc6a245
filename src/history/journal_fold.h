#pragma once
// transcriptions.json on disk kept close to the history: readers outside the
// app (the user's scripts, file tools) open the file, not the journal beside
// it. Saving a dictation still appends to the journal; the journal is folded
// into the file once the history has had no change for a few seconds, and at
// a clean exit.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>

namespace orvane::history {

inline constexpr std::chrono::seconds kJournalFoldIdle{3};

// A task for the runtime's lifetime: after each burst of journaled changes,
// once `idle` has passed without another, folds the journal on the blocking
// pool. A fold that fails is logged and tried again after the next change.
boost::asio::awaitable<void> fold_journal_when_idle(std::filesystem::path config_dir, std::chrono::nanoseconds idle);

// At a clean exit, once nothing can change the history any more (the runtime
// has ended): folds what the journal holds. Blocks; the main thread after its
// event loop.
void fold_journal_at_exit(const std::filesystem::path& config_dir);

}  // namespace orvane::history
