#pragma once
// The factory values of the provider table: what a new configuration starts
// with, and what the load completion merges into each stored slot.
#include "config/ai/ai_providers.h"

namespace orvane::config {

// A new, independent table on every call: each slot as its provider's
// settings rule presets it (endpoint and model; the two Codex slots switched
// off with service tier "priority"), the maker's slots with every member
// unset, and no key, plan, route or list anywhere. `azure_openai`,
// `custom_api` and `custom_providers` stay absent.
AiProviders ai_provider_presets();

}  // namespace orvane::config
