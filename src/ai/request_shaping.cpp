/*
 * Adapts requests to what single models and services accept. One group of functions edits a JSON
 * body in place, the other derives URLs, limits and option values from a model id or a base URL.
 * No state is kept, so the result depends on the arguments alone. The editors that rename, remove
 * or clamp a field act on what the body already holds, so they must run after the common fields
 * are written.
 */
#include "ai/request_shaping.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/ai/provider_base_urls.h"
#include "core/text.h"

namespace orvane::ai {

namespace {

using nlohmann::json;

constexpr std::string_view kChatCompletionsPath = "/chat/completions";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The base without trailing "/" and one trailing "/chat/completions" (not the whole text).
std::string_view compatible_service_base(std::string_view base) {
  std::string_view stripped = without_trailing_slashes(base);
  // The strict size test keeps a base that is nothing but the path, instead of making it empty.
  if (stripped.size() > kChatCompletionsPath.size() && stripped.ends_with(kChatCompletionsPath))
    stripped.remove_suffix(kChatCompletionsPath.size());
  return stripped;
}

bool is_ark_plan_base(std::string_view stripped) {
  // Compares the whole text, so the caller must strip slashes and the request path first.
  return stripped == config::kArkCodingPlanBaseUrl || stripped == config::kArkAgentPlanBaseUrl;
}

}  // namespace

// Looks at the start of the id only: "GPT-5-mini" and "o3-mini" match, "openai/gpt-5" does not.
bool is_openai_reasoning_model(std::string_view model) {
  const std::string lower = core::ascii_lower(model);
  return lower.starts_with("gpt-5") || lower.starts_with("o1") || lower.starts_with("o3") || lower.starts_with("o4");
}

std::string responses_reasoning_effort_for_model(std::string_view model) {
  const std::string lower = core::ascii_lower(model);
  if (lower.empty()) return "minimal";
  // Has to precede the general answer, as "gpt-5-pro" would otherwise end up with "minimal".
  if (lower.starts_with("gpt-5-pro")) return "high";
  if (lower.size() < 6) return "minimal";
  if (lower.starts_with("gpt-5.")) {
    const char* begin = lower.data() + 6;
    const char* end = lower.data() + lower.size();
    std::uint32_t minor = 0;
    // Reads the digits after the dot and stops at the first other character: "gpt-5.4-mini" gives
    // 4 and so "none", while "gpt-5.0" and "gpt-5.x" fall through to "minimal".
    const auto [stop, error] = std::from_chars(begin, end, minor);
    // No digits, or more than 32 bits of them, count as no number.
    if (error == std::errc{} && stop != begin && minor > 0) return "none";
  }
  return "minimal";
}

void build_responses_options(json& body, std::string_view model, double temperature, std::string_view effort) {
  if (is_openai_reasoning_model(model)) {
    // The temperature may already be in the body, so it is removed rather than just left unset.
    body.erase("temperature");
    body["reasoning"] = {{"effort", effort}};
    body["text"] = {{"verbosity", "low"}};
  } else {
    body["temperature"] = temperature;
  }
}

void apply_reasoning_options(json& body) {
  std::string_view model;
  if (const auto found = body.find("model"); found != body.end() && found->is_string())
    model = found->get_ref<const std::string&>();
  // Drops a variant after the colon, so "x-ai/grok-4.5:free" is looked up as "x-ai/grok-4.5". A
  // missing model leaves an empty name, which gets the effort "none".
  model = core::trim_white_space(model.substr(0, model.find(':')));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEfforts{{
      {"grok-4.5", "low"},
      {"x-ai/grok-4.5", "low"},
      {"google/gemini-3.5-flash", "minimal"},
      {"google/gemini-3.1-pro-preview", "low"},
      {"google/gemini-3.1-pro-preview-customtools", "low"},
  }};
  const auto listed = std::ranges::find(kEfforts, model, &std::pair<std::string_view, std::string_view>::first);
  body["reasoning"] = listed == kEfforts.end() ? json{{"effort", "none"}}
                                               : json{{"effort", listed->second}, {"exclude", true}};
}

void openrouter_provider_routing(json& body, const std::optional<config::OpenRouterRoutePreference>& route) {
  if (!route || !body.is_object()) return;
  // Kept in a local because the trimmed mode below is only a view into it.
  const std::string stored_mode = route->mode.value_or("auto");
  const std::string_view mode = core::trim_white_space(stored_mode);
  // Without a definite mode and a tag the body stays untouched, with no "provider" member added.
  if (mode.empty() || mode == "auto" || !route->provider_tag) return;
  const std::string_view tag = core::trim_white_space(*route->provider_tag);
  if (tag.empty()) return;
  // Indexing creates a null member when there is none, which the next line turns into an object;
  // other keys of an existing object are kept.
  json& provider = body["provider"];
  if (!provider.is_object()) provider = json::object();
  if (mode == "only") {
    // Each mode removes the other's key, so that "only" and "order" never stand together after
    // either branch.
    provider.erase("order");
    provider["only"] = json::array({tag});
    provider["allow_fallbacks"] = false;
  } else if (mode == "prefer") {
    provider.erase("only");
    provider["order"] = json::array({tag});
    provider["allow_fallbacks"] = true;
  }
}

// The match is case-sensitive and may sit anywhere in the id.
bool is_kimi_k2_thinking_model(std::string_view model) { return contains(model, "k2.5") || contains(model, "k2.6"); }

void apply_fast_service_tier(json& body, const std::optional<std::string>& service_tier) {
  if (service_tier && core::trim_white_space(*service_tier) == "fast") body["service_tier"] = "fast";
}

void disable_thinking(json& body) {
  body["thinking"] = {{"type", "disabled"}};
  // Removes the top-level member only; reasoning stored inside the messages stays.
  body.erase("reasoning_content");
}

void apply_minimax_request_params(json& body, std::string_view model) {
  if (const auto found = body.find("max_tokens"); found != body.end()) {
    // The value is moved out first, because erasing the member invalidates the iterator. The limit
    // keeps its number under the new name.
    json limit = std::move(*found);
    body.erase("max_tokens");
    body["max_completion_tokens"] = std::move(limit);
  }
  if (core::ascii_lower(core::trim_white_space(model)) == "minimax-m3") body["thinking"] = {{"type", "disabled"}};
  // A value of 2.5 becomes 2.0, and an integer comes back as a floating-point number.
  if (const auto found = body.find("temperature"); found != body.end() && found->is_number())
    *found = std::clamp(found->get<double>(), 0.0, 2.0);
}

bool is_gemini_3_pro(std::string_view model) {
  const std::string lower = core::ascii_lower(model);
  // Both parts are needed: "gemini-3.1-pro-preview" matches, "gemini-3.5-flash" does not.
  return contains(lower, "gemini-3") && (contains(lower, "-pro") || contains(lower, "pro-latest"));
}

json gemini_thinking_config(std::string_view model) {
  const std::string lower = core::ascii_lower(model);
  // The tests run from the narrowest family to the widest; with the next line first, a Pro model
  // would get "MINIMAL".
  if (is_gemini_3_pro(model)) return {{"includeThoughts", false}, {"thinkingLevel", "LOW"}};
  if (contains(lower, "gemini-3")) return {{"includeThoughts", false}, {"thinkingLevel", "MINIMAL"}};
  // Gemini 2.5 Pro cannot switch its thinking off, so it is sent no budget of 0.
  if (contains(lower, "gemini-2.5-pro")) return {{"includeThoughts", false}};
  return {{"includeThoughts", false}, {"thinkingBudget", 0}};
}

double gemini_temperature_for_model(std::string_view model, double temperature) {
  return is_gemini_3_pro(model) ? 1.0 : temperature;
}

std::uint32_t gemini_min_output_tokens(std::string_view model, std::uint32_t limit) {
  // Raises a limit and never lowers it: 4096 becomes 32768 for a Pro model and 8192 for another
  // Gemini 3 model, while 40000 stays.
  if (is_gemini_3_pro(model)) return std::max<std::uint32_t>(limit, 32768);
  if (contains(core::ascii_lower(model), "gemini-3")) return std::max<std::uint32_t>(limit, 8192);
  return limit;
}

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

std::string join_path_once(std::string_view base, std::string_view path) {
  const std::string_view stripped = without_trailing_slashes(base);
  // A base that already ends in the path is not extended again, so a full URL pasted as the base
  // works too.
  if (stripped.ends_with(path)) return std::string(stripped);
  return std::string(stripped) + std::string(path);
}

std::string chat_completions_url(std::string_view base) { return join_path_once(base, kChatCompletionsPath); }

std::string responses_url(std::string_view base) {
  std::string_view stripped = without_trailing_slashes(base);
  if (stripped.ends_with("/responses")) return std::string(stripped);
  // Turns a Chat Completions URL into its sibling: "base/v1/chat/completions/" becomes
  // "base/v1/responses".
  if (stripped.ends_with(kChatCompletionsPath)) stripped.remove_suffix(kChatCompletionsPath.size());
  return std::string(stripped) + "/responses";
}

std::string normalize_api_base_url(std::string_view base) {
  std::string_view stripped = without_trailing_slashes(core::trim_white_space(base));
  // Has no size test, so a text that is only "/chat/completions" becomes empty here.
  if (stripped.ends_with(kChatCompletionsPath)) stripped.remove_suffix(kChatCompletionsPath.size());
  return std::string(stripped);
}

std::string infer_compatible_provider_kind(std::string_view base) {
  const std::string_view stripped = compatible_service_base(base);
  if (is_ark_plan_base(stripped)) return "ark_coding";
  if (stripped == config::kStepFunBaseUrl) return "stepfun";
  return "openai_compatible";
}

void compatible_reasoning_effort(json& body, std::string_view base, const std::optional<std::string>& effort) {
  // The plan bases take precedence over the configured effort. Elsewhere an absent or empty effort
  // leaves the body as it was.
  if (is_ark_plan_base(compatible_service_base(base))) {
    body["reasoning_effort"] = "minimal";
  } else if (effort && !effort->empty()) {
    body["reasoning_effort"] = *effort;
  }
}

}  // namespace orvane::ai
