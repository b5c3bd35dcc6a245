// Until the learning store lands, no run has been stored: the totals are zero
// and a segment has no learning files.
#include "total_recall/learning_hooks.h"

namespace orvane::total_recall {

Result<LearningTokenTotals> sum_learning_run_usage(const std::filesystem::path&) { return LearningTokenTotals{}; }

void delete_session_learning_file(const std::filesystem::path&, std::string_view) {}

}  // namespace orvane::total_recall
