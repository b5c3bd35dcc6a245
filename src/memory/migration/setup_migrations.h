#pragma once
// Conversions of older memory layouts that run once per process on the setup
// thread, before the application state loads what they convert. The built-in
// notes are not seeded here: the start-up maintenance seeds them after it has
// brought legacy notes into the knowledge folder, whose names they would take.
namespace orvane::memory {

void run_setup_memory_migrations();

}  // namespace orvane::memory
