#pragma once
// What one learning run's tools wrote, taken as each write lands, so the run
// knows its summary was written without reading the file back. Any thread.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace orvane::total_recall::learning {

class LearningRunWrites {
 public:
  void summary_written(std::string uri);
  // The address of the summary this run wrote; none before it wrote one.
  std::optional<std::string> summary_uri() const;
  // A summary of the run's was refused for holding a secret.
  void summary_refused();
  bool was_summary_refused() const;
  // Values a tool of the run masked in what it wrote.
  void values_masked(std::size_t count);
  std::size_t masked_values() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> summary_uri_;
  bool summary_refused_ = false;
  std::size_t masked_values_ = 0;
};

}  // namespace orvane::total_recall::learning
