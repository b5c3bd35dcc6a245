#pragma once
// The records held by the slots of the language-model provider table: the
// common per-provider record with its three inner records, the user's own
// providers and the maker's two services. Readers keep every member exactly as
// stored; the users trim and treat a blank text as unset.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::config {

// Which Volcengine Ark plan the `ark_coding` slot uses, and the key of each plan.
struct ArkPlanAccessConfig {
  std::optional<std::string> access_method;  // "agent_plan" or "coding_plan", compared exactly
  std::optional<std::string> agent_plan_api_key;
  std::optional<std::string> coding_plan_api_key;
  bool operator==(const ArkPlanAccessConfig&) const = default;
};

// OpenRouter routing choice for one model id.
struct OpenRouterRoutePreference {
  std::optional<std::string> mode;  // "auto", "only" or "prefer"
  std::optional<std::string> provider_tag;
  bool operator==(const OpenRouterRoutePreference&) const = default;
};

// Route preferences keyed by model id. The stored map has no meaningful order;
// a sorted map keeps the written form stable from run to run.
using OpenRouterRoutes = std::map<std::string, OpenRouterRoutePreference>;

// A saved Codex model choice of the Codex slots.
struct LocalCodexSavedProfile {
  std::string id;
  std::string model;
  std::string reasoning_effort;
  std::optional<std::string> service_tier;
  bool operator==(const LocalCodexSavedProfile&) const = default;
};

// Stored settings of one built-in language-model provider.
struct AiProviderConfig {
  std::optional<bool> enabled;
  std::optional<std::string> endpoint;
  std::optional<std::string> api_key;
  std::optional<ArkPlanAccessConfig> ark_plan;
  std::optional<std::string> model;
  std::optional<std::vector<std::string>> custom_models;
  std::optional<std::vector<LocalCodexSavedProfile>> local_codex_profiles;
  std::optional<std::string> api_version;
  std::optional<std::string> service_tier;
  std::optional<std::string> codex_auth_mode;
  std::optional<OpenRouterRoutes> openrouter_routes;
  bool operator==(const AiProviderConfig&) const = default;
};

// A provider the user defined; its id begins "custom_provider_" when the
// settings screens create it (not checked on reading).
struct CustomProvider {
  std::string id;
  std::string name;
  std::optional<bool> enabled;
  std::optional<std::string> endpoint;
  std::optional<std::string> api_key;
  std::optional<std::string> model;
  std::vector<std::string> models;
  std::optional<std::string> reasoning_effort;
  bool operator==(const CustomProvider&) const = default;
};

// The `orvane` slot: the maker's model service used with an API key.
struct OrvaneProviderConfig {
  std::optional<bool> enabled;
  std::optional<std::string> api_key;
  bool operator==(const OrvaneProviderConfig&) const = default;
};

// The `orvane_member` and `kestova_member` slots: the maker's member service,
// reached with the login token.
struct OrvaneMemberProviderConfig {
  std::optional<bool> enabled;
  std::optional<std::string> model;
  bool operator==(const OrvaneMemberProviderConfig&) const = default;
};

}  // namespace orvane::config
