#include "asr/local/local_stream.h"

#include <utility>
#include <vector>

#include "asr/local/features.h"
#include "asr/local/log_target.h"
#include "asr/local/model_files.h"
#include "asr/local/sensevoice_session.h"
#include "asr/local/token_table.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::local {

namespace {

class LocalOnnxStream final : public AsrStream {
 public:
  LocalOnnxStream(LocalAsrRequest request, std::shared_ptr<SessionHandle> session,
                  std::shared_ptr<const TokenTable> tokens)
      : request_(std::move(request)), session_(std::move(session)), tokens_(std::move(tokens)) {}

  boost::asio::awaitable<Result<void>> send_audio(std::span<const std::int16_t> samples) override {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    co_return Result<void>{};
  }

  boost::asio::awaitable<Result<void>> finish_audio() override { co_return Result<void>{}; }

  // Nothing changes before the final step, so an abandoned call loses
  // nothing. The front end and the model run on the blocking pool; each job
  // owns what it reads, so it may outlive an abandoned call and its stream.
  boost::asio::awaitable<AsrOutcome> receive_final_text() override {
    if (samples_.empty()) co_return AsrFinal{};
    auto compute = [samples = samples_, rate = request_.input_rate] { return sensevoice_features(samples, rate); };
    auto features = co_await core::runtime::spawn_blocking(std::move(compute));
    if (!features) co_return AsrError{features.error()};
    Result<std::string> text;
    {
      auto guard = co_await session_->run_lock.lock();
      auto run = [session = session_, tokens = tokens_, request = request_, features = std::move(*features)] {
        return session->session->recognise(features, request, *tokens);
      };
      text = co_await core::runtime::spawn_blocking(std::move(run));
    }
    if (!text) co_return AsrError{text.error()};
    samples_.clear();  // keeps the storage for the next recording
    co_return AsrFinal{std::move(*text)};
  }

  boost::asio::awaitable<Result<void>> close() override {
    samples_.clear();
    co_return Result<void>{};
  }

 private:
  LocalAsrRequest request_;
  std::vector<std::int16_t> samples_;
  std::shared_ptr<SessionHandle> session_;
  std::shared_ptr<const TokenTable> tokens_;
};

// The token file: "tokens.json", else "tokens.txt", chosen before any cache is touched.
Result<std::filesystem::path> token_file_in(const std::filesystem::path& folder) {
  for (const char* name : {"tokens.json", "tokens.txt"}) {
    std::error_code error;
    if (std::filesystem::exists(folder / name, error)) return folder / name;
  }
  return fail("Neither tokens.json nor tokens.txt found in " + core::debug_quoted(path_text(folder)));
}

boost::asio::awaitable<Result<std::shared_ptr<SessionHandle>>> cached_session(SessionCache& cache,
                                                                             const std::string& model_id,
                                                                             const std::filesystem::path& model_file,
                                                                             const LocalAsrRequest& request) {
  auto guard = co_await cache.lock.lock();
  if (auto found = cache.sessions.find(model_id); found != cache.sessions.end()) co_return found->second;
  // Creation reads the whole model file and builds the graph: blocking-pool work.
  auto create = [model_file, request] { return SenseVoiceSession::create(model_file, request); };
  auto session = co_await core::runtime::spawn_blocking(std::move(create));
  if (!session) co_return std::unexpected(session.error());
  auto handle = std::make_shared<SessionHandle>();
  handle->session = std::move(*session);
  cache.sessions[model_id] = handle;
  co_return handle;
}

boost::asio::awaitable<Result<std::shared_ptr<const TokenTable>>> cached_tokens(TokenTableCache& cache,
                                                                               const std::string& model_id,
                                                                               const std::filesystem::path& file) {
  auto guard = co_await cache.lock.lock();
  if (auto found = cache.tables.find(model_id); found != cache.tables.end()) co_return found->second;
  auto load = [file] { return load_token_table(file); };
  auto table = co_await core::runtime::spawn_blocking(std::move(load));
  if (!table) co_return std::unexpected(table.error());
  auto shared = std::make_shared<const TokenTable>(std::move(*table));
  cache.tables[model_id] = shared;
  co_return shared;
}

boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> open_sensevoice_stream(
    const std::string& model_id, const std::filesystem::path& model_folder, const std::filesystem::path& model_file,
    LocalModelState& state, LocalAsrRequest request) {
  auto token_file = token_file_in(model_folder);
  if (!token_file) co_return std::unexpected(token_file.error());
  auto session = co_await cached_session(*state.session_cache, model_id, model_file, request);
  if (!session) co_return std::unexpected(session.error());
  auto tokens = co_await cached_tokens(*state.token_table_cache, model_id, *token_file);
  if (!tokens) co_return std::unexpected(tokens.error());
  co_return std::make_unique<LocalOnnxStream>(std::move(request), std::move(*session), std::move(*tokens));
}

}  // namespace

boost::asio::awaitable<Result<std::unique_ptr<AsrStream>>> load_local_recognizer(LocalModelState& state,
                                                                                LocalAsrRequest request) {
  const std::string model_id = model_id_of(request);
  const auto model_file = local_model_file_path(state.manager->models_dir, model_id);
  if (!model_file) co_return fail("本地语音模型未下载，请在「模型」页下载后使用");
  co_return co_await open_sensevoice_stream(model_id, model_file->parent_path(), *model_file, state,
                                            std::move(request));
}

boost::asio::awaitable<void> unload_model_caches(LocalModelState& state) {
  {
    auto guard = co_await state.session_cache->lock.lock();
    state.session_cache->sessions.clear();
  }
  {
    auto guard = co_await state.token_table_cache->lock.lock();
    state.token_table_cache->tables.clear();
  }
  log::info(kLogTarget, "[ASR] Unloaded all model caches");
}

}  // namespace orvane::asr::local
