#pragma once
// The arguments and result of every command the front end may call, one entry
// per name of the command table (app/ipc/command_table.h; a test keeps the two
// name lists equal). Argument keys are camelCase, as the front end sends them.
// A command whose body has not landed yet is `untyped` until it does: any
// arguments, an unknown result.
#include <string_view>
#include <vector>

#include "boundary/shapes.h"

namespace orvane::boundary {

struct CommandSignature {
  std::string_view name;
  std::vector<Member> args;
  Shape result;
  bool typed = true;
  bool raw_body = false;  // takes the bytes of its body instead of an argument object
};

// Sorted by name.
const std::vector<CommandSignature>& command_signatures();

}  // namespace orvane::boundary
