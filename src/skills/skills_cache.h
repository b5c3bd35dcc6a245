#pragma once
// The skills list the application caches for the dictation paths: filled at
// start-up, replaced whole by the skills commands, copied by its readers.
// Any thread; the lock is held only to swap or copy the list.
#include <memory>
#include <vector>

#include "config/state/shared_cells.h"
#include "skills/skill_entry.h"

namespace orvane::skills {

class SkillsCache {
 public:
  explicit SkillsCache(std::vector<SkillEntry> skills = {});

  // A copy of the cached list.
  std::vector<SkillEntry> get() const;
  void replace(std::vector<SkillEntry> skills);

 private:
  using Entries = std::vector<std::shared_ptr<const SkillEntry>>;
  static Entries shared(std::vector<SkillEntry> skills);

  config::Locked<Entries> entries_;
};

}  // namespace orvane::skills
