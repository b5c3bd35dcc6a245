#include "state/app_state.h"

#include <cstdio>
#include <cstdlib>

#include "config/dictionary/user_dictionary.h"
#include "log/log.h"

namespace orvane::state {

namespace {

constexpr std::string_view kLogTarget = "orvane_desktop_lib::state";

// The registered state; set once at start-up, read from any thread.
std::mutex registry_mutex;
std::shared_ptr<AppState> registered_state;

template <class Cell, class... Args>
std::shared_ptr<Cell> cell(Args&&... initial) {
  return std::make_shared<Cell>(std::forward<Args>(initial)...);
}

}  // namespace

std::shared_ptr<AppState> new_app_state() {
  std::vector<config::DictionaryEntry> dictionary;
  if (auto loaded = config::load_user_dictionary()) {
    dictionary = std::move(*loaded);
  } else {
    log::warn(kLogTarget, "Failed to load dictionary from disk: {}", loaded.error());
  }

  auto state = std::make_shared<AppState>();
  state->config = cell<config::Locked<config::AppConfig>>(config::default_app_config());
  state->auth_token = cell<account::SessionToken>();
  state->dictionary = cell<config::Locked<std::vector<config::DictionaryEntry>>>(std::move(dictionary));
  return state;
}

void manage_app_state(std::shared_ptr<AppState> state) {
  std::lock_guard lock(registry_mutex);
  registered_state = std::move(state);
}

std::shared_ptr<AppState> try_app_state() {
  std::lock_guard lock(registry_mutex);
  return registered_state;
}

AppState& managed_app_state() {
  std::shared_ptr<AppState> state = try_app_state();
  if (!state) {
    std::fprintf(stderr, "state() called before manage() for orvane::state::AppState\n");
    std::abort();
  }
  return *state;  // registered states live until the process ends
}

config::AppConfig current_app_config(const AppState& state) { return state.config->get(); }

}  // namespace orvane::state
