#pragma once
// The front end's generated boundary module (web/src/bridge/native.generated.ts):
// the interfaces of the records that cross it, the `Commands` map from each
// command name to its arguments and result, and the `Events` map from each
// event name to its payload.
#include <string>

namespace orvane::boundary {

std::string typescript_module();

}  // namespace orvane::boundary
