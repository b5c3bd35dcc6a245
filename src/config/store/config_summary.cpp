/*
 * Reduces a configuration to short labels and yes/no facts that can be logged without credential
 * values, and logs loads and changes with them. Configurations are serialised to JSON and walked
 * into a map from dotted path to "has content"; prefix queries on that map answer whether a
 * provider has credentials. build_config_summary joins these answers with the provider rules, and
 * both format_config_summary and audit_config_change build on it. Ids in the queries and in the
 * walk have to be cleaned by the same sanitize_log_label, or lookups miss.
 */
#include "config/store/config_summary.h"

#include <array>
#include <chrono>
#include <system_error>
#include <vector>

#include <fmt/ranges.h>

#include "config/ai/provider_ids.h"
#include "config/ai/provider_settings.h"
#include "config/ai/provider_settings_rules.h"
#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/speech_section_parts.h"
#include "config/asr/speech_settings_rules.h"
#include "config/config_writer.h"
#include "config/store/config_file_state.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::config {

namespace {

std::string trimmed(const std::optional<std::string>& text) {
  return text ? std::string(core::trim_white_space(*text)) : std::string();
}

// A missing, blank or literally "unknown" id reads as "none", because sanitize_log_label returns
// "unknown" for blank text.
std::string summary_provider_label(const std::optional<std::string>& id) {
  if (!id) return "none";
  std::string label = sanitize_log_label(*id);
  return label == "unknown" ? "none" : label;
}

bool is_model_label_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'+' ||
         c == U'-' || c == U'.' || c == U'/' || c == U':' || c == U'@' || c == U'_';
}

// Works like sanitize_log_label but keeps "/", "@" and "+" as well and allows 160 characters: "
// org/model x " becomes "org/model_x". Blank text and the literal "unknown" become "unset".
std::string summary_model_label(const std::optional<std::string>& model) {
  if (!model) return "unset";
  const std::u32string chars = core::decode_chars(core::trim_white_space(*model));
  std::string label;
  for (std::size_t i = 0; i < chars.size() && i < 160; ++i)
    label += is_model_label_char(chars[i]) ? static_cast<char>(chars[i]) : '_';
  return label.empty() || label == "unknown" ? "unset" : label;
}

std::string switch_label(const std::optional<bool>& on) {
  if (!on) return "missing";
  return *on ? "enabled" : "disabled";
}

// A rule without an enabled accessor, a custom id with no matching entry and an id that is neither
// kind all give "missing".
std::string asr_enabled_label(const AppConfig& config) {
  const std::string& id = asr_provider_id(config);
  if (const SpeechSettingsRule* rule = find_speech_settings_rule(id))
    return rule->enabled ? switch_label(rule->enabled(*config.asr)) : "missing";
  if (id.starts_with(kCustomSpeechProviderIdPrefix))
    for (const CustomAsrProviderConfig& custom : custom_speech_providers(*config.asr))
      if (custom.id == id) return switch_label(custom.enabled);
  return "missing";
}

// Decides in order: a custom provider by its own entry, another id without a rule by "asr." plus
// the id, and a known one by the rule's credential kind. A rule outranks the custom prefix, since
// the prefix counts only when no rule was found.
bool asr_credential(const AppConfig& config, const CredentialPaths& paths) {
  const std::string& id = asr_provider_id(config);
  const SpeechSettingsRule* rule = find_speech_settings_rule(id);
  if (!rule && id.starts_with(kCustomSpeechProviderIdPrefix))
    return has_credentials_under(paths, "asr.custom_providers." + sanitize_log_label(id));
  if (!rule) return has_credentials_under(paths, "asr." + sanitize_log_label(id));
  switch (rule->credential) {
    case SpeechCredential::none:
      return true;
    case SpeechCredential::login_token:
      return signed_in(config);
    case SpeechCredential::settings:
      break;
  }
  if (!rule->section.empty()) return has_credentials_under(paths, std::string(rule->section));
  return has_credentials_under(paths, "asr." + sanitize_log_label(id));
}

// `paths` with endpoints, `key_paths` without. A built-in provider's slot
// carries its default endpoint, so only a key shows its credentials; a
// custom provider may need nothing but its own endpoint.
bool provider_credentials_in(const AppConfig& config, const CredentialPaths& paths, const CredentialPaths& key_paths,
                             std::string_view raw_id) {
  const std::string id(core::trim_white_space(raw_id));
  if (id.empty() || id == "none") return false;
  if (id.starts_with(custom_provider_id_prefix))
    return has_credentials_under(paths, "ai.providers.custom_providers." + sanitize_log_label(id));
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  if (rule && rule->credential == ProviderCredential::none) return true;
  if (rule && rule->credential == ProviderCredential::login_token) return signed_in(config);
  // The slot key, where the rule has one, replaces the id in the path, because the JSON member may
  // be named differently from the provider.
  const std::string_view key = rule && !rule->slot_key.empty() ? rule->slot_key : std::string_view(id);
  return has_credentials_under(key_paths, "ai.providers." + sanitize_log_label(key));
}

// The configured model, else the one the rule names for `use`.
std::string rule_model_label(std::optional<std::string> model, const std::string& id,
                             std::string_view ProviderSettingsRule::* use) {
  // "none" means that no provider is chosen; a chosen provider with no known model ends as "unset"
  // in summary_model_label.
  if (id.empty() || id == "none") return "none";
  const ProviderSettingsRule* rule = find_provider_settings_rule(id);
  if (!model && rule && !((*rule).*use).empty()) model = std::string((*rule).*use);
  return summary_model_label(model);
}

// Device names stay out of the log: any other text, such as a microphone's name, becomes "fixed",
// so moving between two named devices leaves the label the same.
std::string audio_label(const std::optional<std::string>& device) {
  const std::string value = trimmed(device);
  if (value.empty()) return "none";
  if (value == "auto" || value == "system") return "system";
  if (value == "follow_system") return "follow_system";
  return "fixed";
}

// Matches whole names only and folds just the key's ASCII capitals, so entries in the tables must
// be lower case: "API_KEY" matches, "my_api_key" does not.
bool is_credential_key(std::string_view key, bool include_endpoints) {
  static constexpr std::array<std::string_view, 5> kKeys{"api_key", "access_token", "token_plan_api_key",
                                                         "agent_plan_api_key", "coding_plan_api_key"};
  static constexpr std::array<std::string_view, 3> kEndpointKeys{"app_id", "endpoint", "base_url"};
  const auto equal_ignoring_case = [&](std::string_view name) {
    if (name.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
      char c = key[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != name[i]) return false;
    }
    return true;
  };
  for (std::string_view name : kKeys)
    if (equal_ignoring_case(name)) return true;
  if (include_endpoints)
    for (std::string_view name : kEndpointKeys)
      if (equal_ignoring_case(name)) return true;
  return false;
}

// Numbers count as content, even 0, while false, null and blank strings do not. A list or object
// counts once something nested in it does: {"a":" ","b":[0]} has content through the 0.
bool has_content(const json::Value& value) {
  switch (value.type()) {
    case json::Value::value_t::string:
      return !core::trim_white_space(value.get_ref<const std::string&>()).empty();
    case json::Value::value_t::boolean:
      return value.get<bool>();
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned:
    case json::Value::value_t::number_float:
      return true;
    case json::Value::value_t::array:
    case json::Value::value_t::object:
      for (const auto& member : value)
        if (has_content(member)) return true;
      return false;
    default:
      return false;
  }
}

// Records each matching key under its dotted path and descends into its value as well. A duplicate
// path, possible when two keys or ids clean to the same label, keeps the last one written.
void walk_credentials(const json::Value& value, const std::string& path, bool include_endpoints,
                      CredentialPaths& out) {
  const auto join = [&](const std::string& segment) { return path.empty() ? segment : path + "." + segment; };
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      const std::string member_path = join(sanitize_log_label(key));
      if (is_credential_key(key, include_endpoints)) out[member_path] = has_content(member);
      walk_credentials(member, member_path, include_endpoints, out);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const json::Value& element = value[i];
      const auto id = element.is_object() ? element.find("id") : element.end();
      // An element with a string id is named by it, so its path survives reordering; others use
      // their index. {"custom_providers":[{"id":"my asr","api_key":"k"}]} yields
      // "custom_providers.my_asr.api_key" = true.
      const std::string segment = (element.is_object() && id != element.end() && id->is_string())
                                      ? sanitize_log_label(id->get_ref<const std::string&>())
                                      : std::to_string(i);
      walk_credentials(element, join(segment), include_endpoints, out);
    }
  }
}

std::string hotkey_mode_label(const HotkeyConfig& hotkeys) {
  if (!hotkeys.unified_hotkey_mode) return "None";
  return "Some(" + std::string(press_mode_name(*hotkeys.unified_hotkey_mode)) + ")";
}

const char* yes_no(bool value) { return value ? "true" : "false"; }

// Inferred from the rule: a speech provider that needs no credential is taken to run locally, and
// an id without a rule is not.
bool recognises_on_device(std::string_view speech_provider) {
  const SpeechSettingsRule* rule = find_speech_settings_rule(speech_provider);
  return rule && rule->credential == SpeechCredential::none;
}

bool slots_unconfigured(const ConfigSummary& summary) {
  return recognises_on_device(summary.asr) && summary.correction == "none" && summary.assistant == "none";
}

}  // namespace

// Relies on the map's sorted keys: matches start at lower_bound, and the first path without the
// prefix ends the scan. The next character must be a dot or the path's end, so "asr.a" does not
// claim "asr.ab.api_key".
bool has_credentials_under(const CredentialPaths& paths, std::string_view prefix) {
  for (auto it = paths.lower_bound(std::string(prefix)); it != paths.end(); ++it) {
    const std::string& path = it->first;
    if (!path.starts_with(prefix)) break;
    // Skipped rather than ended, because "-" sorts before ".": "asr.a-b.api_key" comes ahead of
    // "asr.a.api_key", which still has to be reached.
    if (path.size() != prefix.size() && path[prefix.size()] != '.') continue;
    if (it->second) return true;
  }
  return false;
}

CredentialPaths collect_credential_paths(const AppConfig& config, bool include_endpoints) {
  CredentialPaths paths;
  walk_credentials(serialize_app_config_value(config), "", include_endpoints, paths);
  return paths;
}

// Serialises and walks the whole configuration twice per call; build_config_summary collects both
// maps once and shares them between its lookups.
bool provider_credentials_present(const AppConfig& config, std::string_view provider_id) {
  return provider_credentials_in(config, collect_credential_paths(config, true), collect_credential_paths(config, false),
                                 provider_id);
}

ConfigSummary build_config_summary(const AppConfig& config) {
  const CredentialPaths paths = collect_credential_paths(config, true);
  const CredentialPaths key_paths = collect_credential_paths(config, false);
  const AiCorrectionSettings* correction = config.ai && config.ai->correction ? &*config.ai->correction : nullptr;
  const InputAssistantSettings* assistant =
      config.ai && config.ai->input_assistant ? &*config.ai->input_assistant : nullptr;
  const std::optional<std::string> correction_id = correction ? correction->provider : std::nullopt;
  const std::optional<std::string> assistant_id = assistant ? assistant->provider : std::nullopt;

  ConfigSummary summary;
  summary.asr = sanitize_log_label(asr_provider_id(config));
  summary.asr_enabled = asr_enabled_label(config);
  summary.asr_credential = asr_credential(config, paths);
  summary.correction = summary_provider_label(correction_id);
  const std::string correction_provider = trimmed(correction_id);
  summary.correction_model = rule_model_label(provider_model_from_config(config, correction_provider),
                                              correction_provider, &ProviderSettingsRule::correction_model);
  summary.correction_credential = provider_credentials_in(config, paths, key_paths, correction_id.value_or(""));
  summary.assistant = summary_provider_label(assistant_id);
  const std::string assistant_provider = trimmed(assistant_id);
  summary.assistant_model = rule_model_label(input_assistant_model(config, assistant_provider), assistant_provider,
                                             &ProviderSettingsRule::assistant_model);
  // Tells a model stored in the settings from the rule's default, which assistant_model alone
  // cannot show.
  summary.assistant_model_set = assistant && !trimmed(assistant->model).empty();
  summary.assistant_credential = provider_credentials_in(config, paths, key_paths, assistant_id.value_or(""));
  summary.audio = audio_label(config.audio_device);
  summary.hotkey_mode = hotkey_mode_label(config.hotkeys);
  return summary;
}

std::string format_config_summary(const AppConfig& config) {
  const ConfigSummary s = build_config_summary(config);
  return fmt::format(
      "version={} asr={} asr_enabled={} asr_cred={} correction={} correction_model={} correction_cred={} "
      "assistant={} assistant_model={} assistant_model_set={} assistant_cred={} audio={} hotkey_mode={}",
      config.config_version, s.asr, s.asr_enabled, yes_no(s.asr_credential), s.correction, s.correction_model,
      yes_no(s.correction_credential), s.assistant, s.assistant_model, yes_no(s.assistant_model_set),
      yes_no(s.assistant_credential), s.audio, s.hotkey_mode);
}

// Marks the state before the file is queried, so a failure to read size or time cannot undo the
// load; the log then shows size=0 and modified_unix=0.
void record_config_loaded(std::string_view source, const std::filesystem::path& path, const AppConfig& config) {
  mark_config_loaded();
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  std::int64_t modified = 0;
  if (error) {
    size = 0;
  } else {
    const auto written = std::filesystem::last_write_time(path, error);
    if (!error) {
      const auto system = std::chrono::file_clock::to_sys(written);
      modified = std::max<std::int64_t>(0, std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count());
    } else {
      size = 0;
    }
  }
  const std::string label = sanitize_log_label(source);
  log::info(kConfigLogTarget, "[ConfigFile] source={} file=config.json exists=true size={} modified_unix={}", label,
            size, modified);
  // Building the summary serialises the configuration twice, so it is skipped when the line would
  // not be written.
  if (log::enabled(log::Level::info, kConfigLogTarget))
    log::info(kConfigLogTarget, "[ConfigSummary] source={} {}", label, format_config_summary(config));
}

// Compares labels, not raw values: replacing one key with another leaves the credential label true
// on both sides and, with nothing else changed, logs nothing. Without a previous configuration
// there is nothing to compare, so the change is "created" and no risk is raised.
void audit_config_change(std::string_view source, const AppConfig* previous, const AppConfig& config) {
  const std::string label = sanitize_log_label(source);
  std::vector<std::string> changes;
  std::vector<std::string> risks;
  if (!previous) {
    changes.push_back("created");
  } else {
    const ConfigSummary before = build_config_summary(*previous);
    const ConfigSummary after = build_config_summary(config);
    const std::array<std::pair<const char*, bool>, 11> compared{{
        {"asr.provider", before.asr != after.asr},
        {"asr.enabled", before.asr_enabled != after.asr_enabled},
        {"asr.credential", before.asr_credential != after.asr_credential},
        {"correction.provider", before.correction != after.correction},
        {"correction.model", before.correction_model != after.correction_model},
        {"correction.credential", before.correction_credential != after.correction_credential},
        {"assistant.provider", before.assistant != after.assistant},
        {"assistant.model", before.assistant_model != after.assistant_model},
        {"assistant.credential", before.assistant_credential != after.assistant_credential},
        {"audio.mode", before.audio != after.audio},
        {"hotkey.mode", before.hotkey_mode != after.hotkey_mode},
    }};
    for (const auto& [name, differs] : compared)
      if (differs) changes.emplace_back(name);

    // Endpoints are left out, so clearing a base_url is no removed credential. Going through the
    // old paths catches both a key that is now blank and one whose whole entry is gone; only paths
    // are logged, not values.
    const CredentialPaths old_paths = collect_credential_paths(*previous, false);
    const CredentialPaths new_paths = collect_credential_paths(config, false);
    std::string removed;
    for (const auto& [path, present] : old_paths) {
      if (!present) continue;
      const auto now = new_paths.find(path);
      if (now != new_paths.end() && now->second) continue;
      if (!removed.empty()) removed += ",";
      removed += path;
    }
    if (!removed.empty()) risks.push_back("credential_removed fields=" + removed);
    // Raised on the transition only, so a setup that was already on-device with both slots at
    // "none" does not warn at each save.
    if (slots_unconfigured(after) && !slots_unconfigured(before)) risks.push_back("model_slots_unconfigured");

    if (changes.empty() && risks.empty()) return;
    // Risks without a label change still need the audit line, for example when one of a provider's
    // two stored keys is removed.
    if (changes.empty()) changes.push_back("none");
  }
  log::info(kConfigLogTarget, "[ConfigAudit] source={} outcome=success changes={} {}", label,
            fmt::join(changes, ","), format_config_summary(config));
  for (const std::string& risk : risks) log::warn(kConfigLogTarget, "[ConfigAudit] source={} risk={}", label, risk);
}

}  // namespace orvane::config
