// The local Codex runtime serves the voice assistant only; a correction
// through it is refused before anything is sent.
#include "ai/providers/provider_entries.h"

namespace orvane::ai::providers {

namespace {

boost::asio::awaitable<ProviderResult> refuse_correction(const ProviderCall&) {
  co_return fail("本地 Codex 只支持语音助手高级大模型，不支持优化表达");
}

}  // namespace

const LanguageModelProvider codex{
    .kind = CorrectorProvider::Codex,
    .id = "local_codex",
    .default_endpoint = {},
    .default_model = "gpt-5.5:low",
    .credential = CredentialRule::none,
    .correct = refuse_correction,
};

}  // namespace orvane::ai::providers
