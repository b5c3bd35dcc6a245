#include "total_recall/learning/learning_run_writes.h"

#include <utility>

namespace orvane::total_recall::learning {

void LearningRunWrites::summary_written(std::string uri) {
  const std::scoped_lock lock(mutex_);
  summary_uri_ = std::move(uri);
}

std::optional<std::string> LearningRunWrites::summary_uri() const {
  const std::scoped_lock lock(mutex_);
  return summary_uri_;
}

}  // namespace orvane::total_recall::learning
