#pragma once
// The body of a correction request in each wire format: the system prompt,
// the user message, temperature, output limit and, with the function-call
// switch on, return_correction as a tool. A provider's entry shapes it
// further (CorrectionShape::shape_body).
#include <nlohmann/json_fwd.hpp>

#include "ai/providers/provider_registry.h"

namespace orvane::ai {

// The body of `entry`'s wire format, then its shape hook and, when the entry
// sends it, the fast service tier.
nlohmann::json correction_body(const LanguageModelProvider& entry, const ProviderCall& call);

// The Chat Completions body: model, the two messages, temperature and
// max_tokens; with the function-call switch on also the tool and the choice.
nlohmann::json chat_completions_body(const ProviderCall& call, MessageForm form, ToolChoice choice);

}  // namespace orvane::ai
