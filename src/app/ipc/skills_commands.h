#pragma once
// The skills page's commands: list the skills, save, delete or switch one
// (each success refreshes the list AppState caches for the dictation paths),
// and open a scope's folder in the file manager.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask get_skills(CommandCall call);
platform::CommandTask save_skill(CommandCall call);
platform::CommandTask delete_skill(CommandCall call);
platform::CommandTask toggle_skill(CommandCall call);
platform::CommandTask open_skills_dir(CommandCall call);

}  // namespace orvane::app::ipc
