#pragma once
// The knowledge attachment commands: preview and existence of a note's
// attachment, and the chunked upload (begin, raw-body chunks, commit, abort).
// The file work runs on the blocking pool.
#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

platform::CommandTask get_knowledge_asset_preview_data_url(CommandCall call);
platform::CommandTask knowledge_asset_exists(CommandCall call);
platform::CommandTask begin_knowledge_asset_upload(CommandCall call);
platform::CommandTask append_knowledge_asset_upload_chunk(CommandCall call);
platform::CommandTask commit_knowledge_asset_upload(CommandCall call);
platform::CommandTask abort_knowledge_asset_upload(CommandCall call);

}  // namespace orvane::app::ipc
