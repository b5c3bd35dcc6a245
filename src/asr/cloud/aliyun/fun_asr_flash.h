#pragma once
// Fun-ASR Flash: a finished recording transcribed in one synchronous request
// to DashScope's multimodal-generation API. The WAV travels inline as a
// Base64 data URL, after a short conversation that hands the model the
// user-dictionary context; the answer's text is looked for at several places.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asr/cloud/aliyun/fun_asr_vocabulary.h"
#include "core/result.h"

namespace orvane::asr::cloud {

// The trimmed model, or "fun-asr-flash-2026-06-15" when blank.
std::string fun_asr_flash_model(std::string_view model);
// "阿里云语音识别模型 <model>" for the normalised model.
std::string fun_asr_flash_model_label(std::string_view model);
// The label + " 请求失败: HTTP <status>".
std::string fun_asr_flash_failure_message(std::string_view model, unsigned status);

// The body: the context turns only when terms were selected (trimmed,
// unique, at most 500 and a cost of 8000 characters plus 2 per term), then
// the audio as "data:audio/wav;base64,...".
nlohmann::json build_fun_asr_flash_request(std::string_view wav, std::string_view model,
                                           const std::vector<std::string>& terms);

// Whole seconds: the WAV's duration rounded up plus 20, at least 30.
std::uint64_t fun_asr_flash_timeout_secs(std::string_view wav);

// An object's `text`, `content` or `output_text` (the first that is a
// string decides), trimmed; none when blank or absent.
std::optional<std::string> json_object_text(const nlohmann::json& value);
// The first text at the answer's known places, or "阿里云 Fun-ASR Flash 未返回有效文本".
Result<std::string> extract_fun_asr_flash_text(const nlohmann::json& answer);

// The transcript (trimmed, never empty) or the user's message.
boost::asio::awaitable<Result<std::string>> transcribe_fun_asr_flash(DashScopeRest rest, std::string api_key,
                                                                     std::string model, std::string wav,
                                                                     std::vector<std::string> terms);

}  // namespace orvane::asr::cloud
