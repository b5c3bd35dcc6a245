#pragma once
// The memory center's commands: core memory files, knowledge notes, the
// listing, the user dictionary list, the memory folders and learning history.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/ipc/command_call.h"

namespace orvane::app::ipc {

boost::asio::awaitable<Result<nlohmann::json>> get_core_memory(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> save_core_memory_content(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_note(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> list_notes(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> create_note(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> save_note_content(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> save_note_with_metadata(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> save_knowledge_note_snapshot(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> delete_note(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> get_user_dictionary(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> save_user_dictionary(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> open_memory_dir(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> list_memory_learning_history(CommandCall call);

}  // namespace orvane::app::ipc
