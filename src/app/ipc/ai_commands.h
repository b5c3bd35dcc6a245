#pragma once
// The settings pages' language-model commands: the correction and assistant
// tests with the configuration being edited, and the upstream providers of an
// OpenRouter model.
#include <optional>
#include <string>

#include "app/ipc/config_argument.h"
#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

struct CorrectionTestArgs {
  ConfigArgument config;
  std::optional<std::string> test_text;
  static constexpr auto fields() {
    return std::tuple{arg_field("config", &CorrectionTestArgs::config),
                      arg_field("testText", &CorrectionTestArgs::test_text)};
  }
};
struct ChatTestArgs {
  ConfigArgument config;
  std::string context;
  std::string question;
  static constexpr auto fields() {
    return std::tuple{arg_field("config", &ChatTestArgs::config), arg_field("context", &ChatTestArgs::context),
                      arg_field("question", &ChatTestArgs::question)};
  }
};
struct ModelArgs {
  std::string model;
  static constexpr auto fields() { return std::tuple{arg_field("model", &ModelArgs::model)}; }
};

boundary::Shape openrouter_endpoints_shape();
using OpenRouterEndpoints = Shaped<openrouter_endpoints_shape>;

// The tests answer their report's JSON text, which the page parses.
Task<std::string> test_ai_correction(CommandCall call, CorrectionTestArgs args);
Task<std::string> test_ai_chat(CommandCall call, ChatTestArgs args);
// The endpoints with their keys in the record's order.
Task<Answer<OpenRouterEndpoints>> list_openrouter_model_endpoints(CommandCall call, ModelArgs args);

}  // namespace orvane::app::ipc
