#pragma once
// The local recogniser behind AsrStream: a batch recogniser that buffers the
// audio and recognises all of it when the final text is asked for. Sessions
// and token tables are cached per model id and shared by every stream.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "asr/asr_stream.h"
#include "asr/local/local_asr_request.h"
#include "asr/local/model_manager.h"
#include "core/result.h"

namespace orvane::asr::local {

// Opens a stream for the request's model; fails with
// "本地语音模型未下载，请在「模型」页下载后使用" when the model is incomplete.
boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> load_local_recognizer(LocalModelState& state,
                                                                                LocalAsrRequest request);

// Empties both caches; sessions live on in the streams that hold them.
boost::asio::awaitable<void> unload_model_caches(LocalModelState& state);

}  // namespace orvane::asr::local
