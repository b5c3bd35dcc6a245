/*
 * Replaces retired model ids and carries a user's own model into a custom list. The Grok and Qwen
 * functions share one rewriter and differ only in their table, while Gemini has a single id and
 * compares directly. An absent model stays absent in all three.
 */
#include "config/model_id_migrations.h"

#include <algorithm>
#include <span>

#include "log/log.h"

namespace orvane::config {
namespace {

constexpr std::string_view kLogTarget = "orvane_desktop_lib::config";

struct ModelIdRewrite {
  std::string_view retired;
  std::string_view successor;
};

constexpr ModelIdRewrite kGrokRewrites[] = {
    {"grok-4.20-non-reasoning", "grok-4.5"},
    {"grok-4.3", "grok-4.5"},
};

constexpr ModelIdRewrite kQwenRewrites[] = {
    {"qwen-plus", "qwen3.6-flash"},   {"qwen-turbo", "qwen3.6-flash"}, {"qwen3.5-plus", "qwen3.6-flash"},
    {"qwen3.5-flash", "qwen3.6-flash"}, {"qwen3.5-max", "qwen3.7-max"},
};

// Whole-id, case-sensitive match; no successor is itself retired.
void rewrite_model_id(std::optional<std::string>& model, std::span<const ModelIdRewrite> rewrites) {
  if (!model) return;
  for (const ModelIdRewrite& rewrite : rewrites) {
    if (*model == rewrite.retired) {
      *model = rewrite.successor;
      // One rewrite per call: if a successor were also listed as retired, it would move on only at
      // the next load, and migration would no longer settle in one run.
      return;
    }
  }
}

}  // namespace

void migrate_grok_model_id(std::optional<std::string>& model) { rewrite_model_id(model, kGrokRewrites); }
void migrate_qwen_model_id(std::optional<std::string>& model) { rewrite_model_id(model, kQwenRewrites); }

void migrate_gemini_model_id(std::optional<std::string>& model) {
  if (model == "gemini-3.1-flash-lite-preview") model = "gemini-3.1-flash-lite";
}

std::optional<std::vector<std::string>> add_user_model_to_provider(
    const std::optional<std::string>& model, std::optional<std::vector<std::string>> custom_models,
    std::string_view default_model) {
  std::vector<std::string> list = custom_models ? std::move(*custom_models) : std::vector<std::string>{};
  // With default "c" and list "a", model "b" gives "b", "a"; model "c" or "a" leaves the list as
  // it is.
  if (model && *model != default_model && std::ranges::find(list, *model) == list.end()) {
    log::info(kLogTarget, "[Config Migration] Adding user model '{}' to custom_models (default: '{}')", *model,
              default_model);
    list.insert(list.begin(), *model);
  }
  // A list that was passed in empty also comes back absent.
  if (list.empty()) return std::nullopt;
  return list;
}

}  // namespace orvane::config
