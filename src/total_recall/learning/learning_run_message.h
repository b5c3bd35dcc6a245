#pragma once
// The user message of a learning run: a header naming the mode, run and
// segment, the fixed instructions, and the episode document whose
// image_evidence numbers the images attached beside the message.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "total_recall/event.h"
#include "total_recall/learning/episode_document.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/voice_drafts.h"

namespace orvane::total_recall::learning {

// `images` in sending order; `read_history` gives the voice drafts' history
// (blocking). Ends with "\n" after the document; never fails.
std::string build_learning_run_message(const std::filesystem::path& config_dir, const ReadEpisodeArgs& request,
                                       const std::vector<TotalRecallEvent>& events,
                                       const std::vector<LearningImage>& images, std::string_view run_id, bool retry,
                                       const DictationHistoryReader& read_history);

}  // namespace orvane::total_recall::learning
