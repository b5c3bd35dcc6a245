#pragma once
// What a Total Recall learning run reaches of this application: the
// configuration folder, the learning model from the live configuration and
// login, a tool context built as the voice road builds it, the windows'
// events and the dictation history. Built once at set-up.
#include <memory>

#include "app/app_handle.h"
#include "total_recall_learning_run/learning_run.h"

namespace orvane::state {
struct AppState;
}

namespace orvane::app {

std::shared_ptr<total_recall::learning_run::LearningRunServices> make_learning_run_services(
    AppHandle& app, std::shared_ptr<state::AppState> state);

// Whether the live configuration has Total Recall switched on.
bool total_recall_switched_on(const state::AppState& state);

}  // namespace orvane::app
