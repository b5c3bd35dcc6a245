// The local Codex runtime serves the voice assistant only; a correction
// through it is refused before anything is sent.
#include "ai/providers/provider_registry.h"

namespace orvane::ai::providers {

extern const LanguageModelProvider codex{
    .id = "local_codex",
    .listed_at = 2,
    .display_name = "本机 Codex",
    .default_model = "gpt-5.5:low",
    .correction_refusal = "本地 Codex 只支持语音助手高级大模型，不支持优化表达",
    .assistant_timeout_secs = 900,
    .codex_home = CodexHome::system,
};

extern const LanguageModelProvider codex_oauth{
    .id = "codex_oauth",
    .listed_at = 3,
    .display_name = "Codex OAuth",
    .corrects_as = &codex,
    .assistant_timeout_secs = 900,
    .codex_home = CodexHome::managed,
};

// The earlier name of the local runtime.
extern const LanguageModelProvider codex_alias{
    .id = "codex",
    .display_name = "本机 Codex",
    .earlier_name_of = &codex,
    .corrects_as = &codex,
    .assistant_timeout_secs = 900,
    .codex_home = CodexHome::system,
};

}  // namespace orvane::ai::providers
