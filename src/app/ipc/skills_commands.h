#pragma once
// The skills page's commands: list the skills, save, delete or switch one
// (each success refreshes the list AppState caches for the dictation paths),
// and open a scope's folder in the file manager.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/ipc/command_call.h"

namespace orvane::app::ipc {

boost::asio::awaitable<Result<nlohmann::json>> get_skills(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> save_skill(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> delete_skill(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> toggle_skill(CommandCall call);
boost::asio::awaitable<Result<nlohmann::json>> open_skills_dir(CommandCall call);

}  // namespace orvane::app::ipc
