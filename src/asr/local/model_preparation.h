#pragma once
// Makes sure a complete model of one type is on disk, downloading what is
// missing, and reports every stage through the download state and its events.
#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "asr/local/model_download.h"
#include "asr/local/model_manager.h"

namespace orvane::asr::local {

// The path of "model.onnx" of the ready model. `language` and `source` are accepted and not used.
boost::asio::awaitable<DownloadResult<std::filesystem::path>> ensure_local_model(
    std::shared_ptr<ModelManager> manager, std::string model_type, std::optional<std::string> language,
    std::optional<std::string> source);

}  // namespace orvane::asr::local
