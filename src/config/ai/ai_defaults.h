#pragma once
// Default records of the AI section, used for a new configuration and by the
// load completion for a missing record.
#include "config/ai/ai_settings.h"
#include "config/ai/memory_learning.h"

namespace orvane::config {

// `enabled` true, `use_function_call` false, everything else unset.
AiCorrectionSettings default_ai_correction_settings();

// Capture off and unconfirmed, scope "wechat", only "wechat" enabled, no custom
// applications, `recall_homepage_visible` unset.
MemoryLearningSettings default_memory_learning_settings();

// "auto", the local proxy at port 7897, and the loopback address and name.
CodexNetworkSettings default_codex_network_settings();

}  // namespace orvane::config
