#include "dictation/assistant/run_failure.h"

#include <variant>

#include "agent/run_support.h"
#include "ai/providers/provider_registry.h"
#include "net/model_failure.h"

namespace orvane::dictation {

AssistantNotice classify_assistant_failure(std::string_view provider, std::string_view failure) {
  const ai::LanguageModelProvider* entry = ai::find_language_model_provider(provider);
  if (entry && entry->member_service) {
    if (auto classified = agent::classify_account_service_error(failure)) {
      if (const auto* service = std::get_if<agent::AccountServiceFailure>(&*classified))
        return {service->code, service->message};
    }
  }
  return {"llm-error", net::classify_model_failure(failure).message};
}

}  // namespace orvane::dictation
