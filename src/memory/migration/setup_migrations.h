#pragma once
// Conversions of older memory layouts that run once per process on the setup
// thread, before the application state loads what they convert.
namespace orvane::memory {

void run_setup_memory_migrations();

}  // namespace orvane::memory
