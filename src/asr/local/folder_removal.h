#pragma once
// Removing a folder with everything in it, on the blocking pool.
#include <filesystem>
#include <system_error>

#include <boost/asio/awaitable.hpp>

namespace orvane::asr::local {

// A folder that does not exist counts as removed.
boost::asio::awaitable<std::error_code> remove_folder(std::filesystem::path folder);

}  // namespace orvane::asr::local
