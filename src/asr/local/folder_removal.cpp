#include "asr/local/folder_removal.h"

#include "core/runtime/blocking.h"

namespace orvane::asr::local {

boost::asio::awaitable<std::error_code> remove_folder(std::filesystem::path folder) {
  auto job = [folder] {
    std::error_code error;
    if (std::filesystem::exists(folder, error)) std::filesystem::remove_all(folder, error);
    return error;
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

}  // namespace orvane::asr::local
