/*
 * Keeps a run's write results behind one mutex, so that one thread can report them while another
 * asks. A later summary replaces the address, the refused flag is never reset, even by a summary
 * written afterwards, and the masked count adds up over calls. The getters return copies, so no
 * caller holds a reference past the lock.
 */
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

void LearningRunWrites::summary_refused() {
  const std::scoped_lock lock(mutex_);
  summary_refused_ = true;
}

bool LearningRunWrites::was_summary_refused() const {
  const std::scoped_lock lock(mutex_);
  return summary_refused_;
}

void LearningRunWrites::values_masked(std::size_t count) {
  const std::scoped_lock lock(mutex_);
  masked_values_ += count;
}

std::size_t LearningRunWrites::masked_values() const {
  const std::scoped_lock lock(mutex_);
  return masked_values_;
}

}  // namespace orvane::total_recall::learning
