#pragma once
// The dictation history as Total Recall learning reads it for its voice
// drafts: the live history (the file and the journal beside it), reduced to
// plain records, since learning cannot include the history's headers.
// Blocking: call it on the blocking pool.
#include <filesystem>

#include "total_recall/learning/voice_drafts.h"

namespace orvane::history {

// No records when there is no history; a history that cannot be read or
// parsed comes back as which of the two it was, with the history's message.
total_recall::learning::DictationHistory read_dictations_for_learning(const std::filesystem::path& config_dir);

}  // namespace orvane::history
