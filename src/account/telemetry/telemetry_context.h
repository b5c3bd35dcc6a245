#pragma once
// What the telemetry reports need: the event bus that tells the windows how
// an analytics event went, and the runtime its background sends run on. Both
// outlive every task. Any thread.
namespace orvane::core {
class EventBus;
namespace runtime {
class Runtime;
}
}  // namespace orvane::core

namespace orvane::account {

struct TelemetryContext {
  core::EventBus* events = nullptr;
  core::runtime::Runtime* runtime = nullptr;
};

}  // namespace orvane::account
