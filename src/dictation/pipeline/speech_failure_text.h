#pragma once
// What a failed cloud recognition tells the user (the error card, the
// history record, a failed retry): the model service's class of failure
// (net/model_failure.h), in the same words as the chat and the provider
// test, for a failure the classes name; otherwise the speech service's own
// text, which names its service, redacted. Never the transport's raw words.
#include <string>
#include <string_view>

namespace orvane::dictation {

std::string speech_failure_text(std::string_view failure);

}  // namespace orvane::dictation
