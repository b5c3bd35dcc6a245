#include "total_recall/learning/candidates_lock.h"

#include <map>
#include <memory>
#include <string>

namespace orvane::total_recall::learning {

std::unique_lock<std::mutex> lock_candidates_file(std::string_view stem) {
  // A mutex per stem, kept for the process: there is one per learned segment.
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> locks;
  std::mutex* lock = nullptr;
  {
    std::lock_guard guard(registry_mutex);
    auto found = locks.find(stem);
    if (found == locks.end()) found = locks.emplace(std::string(stem), std::make_unique<std::mutex>()).first;
    lock = found->second.get();
  }
  return std::unique_lock(*lock);
}

}  // namespace orvane::total_recall::learning
