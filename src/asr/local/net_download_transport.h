#pragma once
// The model download over the shared HTTP client: a new client per request,
// no proxy, the model server's Referer, our User-Agent, 10 redirects, 30 s
// to connect and 60 s of silence at most while reading.
#include <memory>
#include <string>

#include "asr/local/download_transport.h"

namespace orvane::asr::local {

// `server`: scheme and host of the model server.
std::shared_ptr<DownloadTransport> make_download_transport(std::string server);

}  // namespace orvane::asr::local
