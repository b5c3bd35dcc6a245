#pragma once
// Named points between the durable steps of history changes. Tests install a
// hook that ends the process at a chosen point to show that every interrupted
// change is repaired at the next start; without a hook they do nothing.
#include <string_view>

namespace orvane::history {

using FaultHook = void (*)(std::string_view point);

void set_fault_hook(FaultHook hook);
void fault_point(std::string_view point);

}  // namespace orvane::history
