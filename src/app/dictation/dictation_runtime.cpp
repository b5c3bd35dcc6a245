#include "app/dictation/dictation_runtime.h"

#include "account/telemetry/analytics.h"
#include "app/audio_system.h"
#include "app/dictation/assistant_services.h"
#include "app/dictation/member_correction_context.h"
#include "total_recall/learning/outgoing_text.h"
#include "app/log_target.h"
#include "app/total_recall/total_recall_system.h"
#include "app/windows/shell_recording_ui.h"
#include "dictation/correction/language_model_corrector.h"
#include "dictation/output/text_output.h"
#include "dictation/pipeline/dictation_pipeline.h"
#include "dictation/pipeline/recognizers.h"
#include "dictation/text_field/text_field_access.h"
#include "log/log.h"
#include "memory/dictation_memory.h"
#include "recording/session/session_helpers.h"
#include "skills/prompt/voice_input_skills.h"
#include "skills/skills_cache.h"

namespace orvane::app {

namespace {

// The correction prompt carries the user's dictionary and style notes, read
// fresh for every dictation, and the skills section from the cached list, for
// the organise level of the correction's configuration; the account
// provider's organiser gets the same texts and the login token.
dictation::CorrectionPromptSources correction_prompt_sources(const SharedStates& states) {
  dictation::CorrectionPromptSources sources;
  sources.dictionary_text = total_recall::learning::outgoing_dictionary_prompt_lines;
  sources.style_memory = memory::style_text;
  sources.skills = [skills = states.skills] { return skills->get(); };
  sources.dictionary_document = total_recall::learning::outgoing_dictionary_text;
  sources.member_skills = [skills = states.skills](const config::AppConfig& config) {
    return skills::member_voice_input_skills(skills->get(),
                                             config::parse_organize_level(config.voice_input_organize_level));
  };
  sources.login_token = [state = states.app] { return state->auth_token->get_restored(); };
  return sources;
}

}  // namespace

struct DictationRuntime::Parts {
  DictationDesktop desktop;
  std::unique_ptr<dictation::TextOutput> output;
  std::shared_ptr<dictation::TextFieldAccess> text_field;
  std::unique_ptr<windows::ShellRecordingUi> windows;
  std::unique_ptr<dictation::LanguageModelCorrector> corrector;
  std::unique_ptr<dictation::LocalSpeechRecognizers> recognizers;
  std::unique_ptr<dictation::DictationServices> services;
  std::unique_ptr<dictation::DictationPipeline> pipeline;
};

std::shared_ptr<DictationRuntime> DictationRuntime::start(AppHandle& app, const SharedStates& states,
                                                          DictationDesktop desktop) {
  const std::shared_ptr<state::AppState>& state = states.app;
  auto parts = std::make_unique<Parts>();
  parts->desktop = std::move(desktop);
  DictationDesktop& output = parts->desktop;
  parts->output = std::make_unique<dictation::TextOutput>(dictation::TextOutputServices{
      *output.clipboard, output.input->synthetic_keyboard(), *output.typing, core::system_clock(), {}});
  parts->text_field = std::make_shared<dictation::TextFieldAccess>(
      dictation::TextFieldServices{*output.clipboard, output.input->synthetic_keyboard(), *parts->output});
  parts->windows = std::make_unique<windows::ShellRecordingUi>(app);
  parts->corrector = std::make_unique<dictation::LanguageModelCorrector>(app.events, correction_prompt_sources(states));
  auto member_correction = [skills = states.skills](const config::AppConfig& config, std::string_view trigger_source) {
    return build_correction_context(config, skills->get(), trigger_source);
  };
  parts->recognizers =
      std::make_unique<dictation::LocalSpeechRecognizers>(app.states.local_models.get(), state->auth_token,
                                                        member_correction);
  auto audio = app.states.audio.get();  // started before the dictation
  parts->services = std::make_unique<dictation::DictationServices>(dictation::DictationServices{
      state, states.recording, states.dictation,
      audio ? audio->services->audio_thread : std::make_shared<audio::AudioThreadSlot>(), app.events,
      *parts->windows, *parts->output, *parts->corrector, *parts->recognizers,
      core::system_clock(), audio ? audio->system_mute : nullptr,
      [&app](const std::string& model, std::uint64_t latency_ms) {
        account::track_analytics_event({&app.events, &app.runtime}, "ai_correction_success",
                                       json::Value{{"latency_ms", latency_ms}, {"model", model}});
      },
      {},
      {},
      total_recall_paste_hook(app)});
  parts->services->assistant = make_assistant_run_services(app, states, parts->desktop, parts->text_field);
  parts->pipeline = std::make_unique<dictation::DictationPipeline>(*parts->services);
  return std::shared_ptr<DictationRuntime>(new DictationRuntime(std::move(parts)));
}

DictationRuntime::DictationRuntime(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
DictationRuntime::~DictationRuntime() = default;

dictation::DictationServices& DictationRuntime::services() { return *parts_->services; }
recording::ProcessingPipeline& DictationRuntime::pipeline() { return *parts_->pipeline; }
std::shared_ptr<dictation::TextFieldAccess> DictationRuntime::text_field_access() { return parts_->text_field; }

std::shared_ptr<platform::Clipboard> desktop_clipboard(const std::shared_ptr<DictationRuntime>& runtime) {
  if (!runtime) return nullptr;
  return {runtime, runtime->parts_->desktop.clipboard.get()};
}

void start_dictation(AppHandle& app, const SharedStates& states,
                     const std::function<Result<DictationDesktop>()>& open_output) {
  auto output = open_output();
  if (!output) {
    log::warn(kLogTarget, "[Setup] Dictation output is unavailable: {}", output.error());
    return;
  }
  app.states.dictation.manage(DictationRuntime::start(app, states, std::move(*output)));
}

}  // namespace orvane::app
