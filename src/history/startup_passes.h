#pragma once
// The history's repairs at start-up, in their order: stale voice-assistant
// records, staged voice inputs, stale voice inputs, then the output-history
// sweep. Runs synchronously on the setup thread before the application
// state exists; each failure is logged and the next pass still runs.
namespace orvane::history {

void run_history_startup_passes();

}  // namespace orvane::history
