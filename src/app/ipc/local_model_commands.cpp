#include "app/ipc/local_model_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "asr/local/model_commands.h"
#include "asr/local/warmup.h"
#include "asr/provider_queries.h"
#include "core/runtime/blocking.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

namespace {

using nlohmann::json;
namespace local = asr::local;

Result<std::shared_ptr<state::AppState>> app_state(const CommandCall& call) {
  return call.app_state();
}

// The local model state, kept alive by the caller for the whole command.
Result<std::shared_ptr<local::LocalModelState>> model_state(const CommandCall& call) {
  auto state = app_state(call);
  if (!state) return fail(state.error());
  if (!(*state)->model_manager) return fail("Local speech recognition is not available in this build");
  return (*state)->model_manager;
}

// Answers keep their declared key order only as far as the dispatcher's JSON does.
json plain(const nlohmann::ordered_json& value) { return json::parse(value.dump()); }

}  // namespace

platform::CommandTask check_model_status(CommandCall call) {
  auto type = call.optional_arg<std::string>("modelType");
  if (!type) co_return fail(type.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  auto status = co_await local::check_model_status(**state, *type);
  if (!status) co_return fail(status.error());
  co_return plain(*status);
}

platform::CommandTask check_language_model_status(CommandCall call) {
  auto language = call.arg<std::string>("language");
  if (!language) co_return fail(language.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  const nlohmann::ordered_json status = co_await local::check_language_model_status(**state, *language);
  co_return plain(status);
}

platform::CommandTask get_model_download_state(CommandCall call) {
  auto state = app_state(call);
  if (!state) co_return fail(state.error());
  std::shared_ptr<state::ModelDownloadCell> cell = (*state)->model_download;
  const nlohmann::ordered_json answer = co_await local::get_model_download_state(*cell);
  co_return plain(answer);
}

platform::CommandTask recheck_model_files(CommandCall call) {
  auto type = call.optional_arg<std::string>("modelType");
  if (!type) co_return fail(type.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  auto complete = co_await local::recheck_model_files(**state, *type);
  if (!complete) co_return fail(complete.error());
  co_return json(*complete);
}

platform::CommandTask start_model_download(CommandCall call) {
  auto type = call.optional_arg<std::string>("modelType");
  if (!type) co_return fail(type.error());
  auto force = call.optional_arg<bool>("force");
  if (!force) co_return fail(force.error());
  auto language = call.optional_arg<std::string>("language");
  if (!language) co_return fail(language.error());
  auto source = call.optional_arg<std::string>("source");
  if (!source) co_return fail(source.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  auto started = co_await local::start_model_download(**state, *type, *force, *language, *source);
  co_return null_or_error(started);
}

platform::CommandTask pause_model_download(CommandCall call) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_await local::pause_model_download(**state);
  co_return json(nullptr);
}

platform::CommandTask cancel_model_download(CommandCall call) {
  auto type = call.optional_arg<std::string>("modelType");
  if (!type) co_return fail(type.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  auto cancelled = co_await local::cancel_model_download(**state, *type);
  co_return null_or_error(cancelled);
}

platform::CommandTask delete_model(CommandCall call) {
  auto type = call.optional_arg<std::string>("modelType");
  if (!type) co_return fail(type.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  auto deleted = co_await local::delete_model(**state, *type);
  co_return null_or_error(deleted);
}

platform::CommandTask open_model_directory(CommandCall call) {
  auto type = call.optional_arg<std::string>("modelType");
  if (!type) co_return fail(type.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  // Creating the folder and starting the file manager block: the blocking pool does both.
  auto open = [manager = (*state)->manager, &opener = call.app().opener, type = *type] {
    return local::open_model_directory(*manager, opener, type);
  };
  co_return null_or_error(co_await core::runtime::spawn_blocking(std::move(open)));
}

platform::CommandTask unload_models(CommandCall call) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_await local::unload_models(**state);
  co_return json(nullptr);
}

platform::CommandTask warmup_model(CommandCall call) {
  auto language = call.optional_arg<std::string>("language");
  if (!language) co_return fail(language.error());
  auto app = app_state(call);
  if (!app) co_return fail(app.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_await local::warmup_model(**state, state::current_app_config(**app), *language);
  co_return json(nullptr);
}

Result<json> get_model_directory(CommandCall& call) {
  auto type = call.optional_arg<std::string>("modelType");
  if (!type) return fail(type.error());
  return json(local::get_model_directory(*type));
}

Result<json> get_model_for_language(CommandCall& call) {
  auto language = call.arg<std::string>("language");
  if (!language) return fail(language.error());
  return plain(local::get_model_for_language(*language));
}

Result<json> get_available_recognition_languages(CommandCall&) { return asr::get_available_recognition_languages(); }
Result<json> get_available_asr_providers(CommandCall&) { return asr::get_available_asr_providers(); }
Result<json> get_available_ai_providers(CommandCall&) { return asr::get_available_ai_providers(); }

}  // namespace orvane::app::ipc
