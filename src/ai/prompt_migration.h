#pragma once
// Earlier versions let the user replace the correction prompts; the request
// now always carries the built-in ones. At start-up, customised prompts (and
// the tuning parameters that differ from their defaults) are kept in a
// knowledge note, and only once the note is safely written are the old
// fields cleared.
#include <functional>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "core/result.h"

namespace orvane::ai {

// Creates a knowledge note with this title (its file name made unique) and
// body in one step, so that a failure leaves no note behind; the note's id.
using KnowledgeNoteWriter = std::function<Result<std::string>(std::string_view title, std::string_view body)>;

// True when the configuration changed (the caller saves it).
bool migrate_custom_prompts_to_note(config::AppConfig& config, const KnowledgeNoteWriter& write_note);

}  // namespace orvane::ai
