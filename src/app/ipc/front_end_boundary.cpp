/*
 * Collects the name and both describe functions of each table entry that has describe_args, then
 * lets boundary::typescript_module write the module from that list.
 */
#include "app/ipc/front_end_boundary.h"

#include <vector>

#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

boundary::TypeScriptModule front_end_boundary_module() {
  std::vector<boundary::CommandTypes> commands;
  for (const CommandEntry& entry : command_table()) {
    if (entry.describe_args) commands.push_back({entry.name, entry.describe_args, entry.describe_result});
  }
  return boundary::typescript_module(commands);
}

}  // namespace orvane::app::ipc
