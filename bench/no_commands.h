#pragma once
// A command table with nothing in it, for benchmarks of the bridge that
// serve no command.
#include "platform/command_dispatcher.h"

namespace orvane::bench {

class NoCommands final : public platform::CommandDispatcher {
 public:
  platform::CommandTask dispatch(platform::CommandRequest, core::runtime::CancellationToken) override {
    co_return fail("no commands here");
  }
};

}  // namespace orvane::bench
