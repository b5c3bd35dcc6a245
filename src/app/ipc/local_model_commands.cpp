#include "app/ipc/local_model_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "ai/providers/provider_registry.h"
#include "asr/local/model_commands.h"
#include "asr/local/warmup.h"
#include "asr/provider_queries.h"
#include "core/runtime/blocking.h"
#include "state/app_state.h"

namespace orvane::app::ipc {

namespace {

namespace local = asr::local;

Result<std::shared_ptr<state::AppState>> app_state(const CommandCall& call) {
  return call.app_state();
}

// The local model state, kept alive by the caller for the whole command.
Result<std::shared_ptr<local::LocalModelState>> model_state(const CommandCall& call) {
  auto state = app_state(call);
  if (!state) return fail(state.error());
  auto models = call.app().states.local_models.get();
  if (!models) return fail("Local speech recognition is not available in this build");
  return models;
}

// Answers keep their declared key order only as far as the dispatcher's JSON does.
json::Value plain(const nlohmann::ordered_json& value) { return json::Value::parse(value.dump()); }

}  // namespace

Task<Answer<ModelStatus>> check_model_status(CommandCall call, ModelTypeArgs args) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  auto status = co_await local::check_model_status(**state, args.model_type);
  if (!status) co_return fail(status.error());
  co_return plain(*status);
}

Task<Answer<ModelStatus>> check_language_model_status(CommandCall call, LanguageArgs args) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  const nlohmann::ordered_json status = co_await local::check_language_model_status(**state, args.language);
  co_return plain(status);
}

Task<Answer<ModelDownloadState>> get_model_download_state(CommandCall call) {
  auto state = app_state(call);
  if (!state) co_return fail(state.error());
  // Without the local recogniser nothing ever downloads: its state is idle.
  auto models = call.app().states.local_models.get();
  std::shared_ptr<state::ModelDownloadCell> cell =
      models ? models->manager->download_state : std::make_shared<state::ModelDownloadCell>();
  const nlohmann::ordered_json answer = co_await local::get_model_download_state(*cell);
  co_return plain(answer);
}

Task<bool> recheck_model_files(CommandCall call, ModelTypeArgs args) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_return co_await local::recheck_model_files(**state, args.model_type);
}

Task<void> start_model_download(CommandCall call, ModelDownloadArgs args) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_return co_await local::start_model_download(**state, std::move(args.model_type), args.force,
                                                 std::move(args.language), std::move(args.source));
}

Task<void> pause_model_download(CommandCall call) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_await local::pause_model_download(**state);
  co_return Result<void>();
}

Task<void> cancel_model_download(CommandCall call, ModelTypeArgs args) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_return co_await local::cancel_model_download(**state, std::move(args.model_type));
}

Task<void> delete_model(CommandCall call, ModelTypeArgs args) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_return co_await local::delete_model(**state, std::move(args.model_type));
}

Task<void> open_model_directory(CommandCall call, ModelTypeArgs args) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  // Creating the folder and starting the file manager block: the blocking pool does both.
  auto open = [manager = (*state)->manager, &opener = call.app().opener, type = std::move(args.model_type)] {
    return local::open_model_directory(*manager, opener, type);
  };
  co_return co_await core::runtime::spawn_blocking(std::move(open));
}

Task<void> unload_models(CommandCall call) {
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_await local::unload_models(**state);
  co_return Result<void>();
}

Task<void> warmup_model(CommandCall call, OptionalLanguageArgs args) {
  auto app = app_state(call);
  if (!app) co_return fail(app.error());
  auto state = model_state(call);
  if (!state) co_return fail(state.error());
  co_await local::warmup_model(**state, state::current_app_config(**app), args.language);
  co_return Result<void>();
}

Result<std::string> get_model_directory(CommandCall&, const ModelTypeArgs& args) {
  return local::get_model_directory(args.model_type);
}

Result<Answer<LanguageModel>> get_model_for_language(CommandCall&, const LanguageArgs& args) {
  return plain(local::get_model_for_language(args.language));
}

Result<std::vector<std::string>> get_available_recognition_languages(CommandCall&) {
  return asr::get_available_recognition_languages().get<std::vector<std::string>>();
}
Result<std::vector<std::string>> get_available_asr_providers(CommandCall&) {
  return asr::get_available_asr_providers().get<std::vector<std::string>>();
}
Result<std::vector<std::string>> get_available_ai_providers(CommandCall&) {
  return ai::get_available_ai_providers().get<std::vector<std::string>>();
}

boundary::Shape model_status_shape() {
  using boundary::or_null;
  using boundary::shape;
  return boundary::object({{"downloaded", shape<bool>()},
                           {"size_bytes", shape<std::uint64_t>()},
                           {"path", or_null(shape<std::string>())},
                           {"download_progress", or_null(shape<double>())},
                           {"partial_progress", shape<double>(), true}});
}

boundary::Shape model_download_state_shape() {
  using boundary::shape;
  return boundary::object({{"in_progress", shape<bool>()},
                           {"model_type", boundary::or_null(shape<std::string>())},
                           {"stage", shape<std::string>()},
                           {"progress", shape<double>()},
                           {"message", shape<std::string>(), true},
                           {"last_error", shape<std::string>(), true}});
}

boundary::Shape language_model_shape() {
  return boundary::object({{"dir_name", boundary::shape<std::string>()}, {"model_type", boundary::shape<std::string>()}});
}

}  // namespace orvane::app::ipc
