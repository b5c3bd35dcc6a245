#pragma once
// The memory center's commands: core memory files, knowledge notes, the
// listing, the user dictionary list, the memory folders and learning history.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask get_core_memory(CommandCall call);
platform::CommandTask save_core_memory_content(CommandCall call);
platform::CommandTask get_note(CommandCall call);
platform::CommandTask list_notes(CommandCall call);
platform::CommandTask create_note(CommandCall call);
platform::CommandTask save_note_content(CommandCall call);
platform::CommandTask save_note_with_metadata(CommandCall call);
platform::CommandTask save_knowledge_note_snapshot(CommandCall call);
platform::CommandTask delete_note(CommandCall call);
platform::CommandTask get_user_dictionary(CommandCall call);
platform::CommandTask save_user_dictionary(CommandCall call);
platform::CommandTask open_memory_dir(CommandCall call);
platform::CommandTask list_memory_learning_history(CommandCall call);

}  // namespace orvane::app::ipc
