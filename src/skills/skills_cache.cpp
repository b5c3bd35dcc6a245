#include "skills/skills_cache.h"

namespace orvane::skills {

SkillsCache::SkillsCache(std::vector<SkillEntry> skills) : entries_(shared(std::move(skills))) {}

SkillsCache::Entries SkillsCache::shared(std::vector<SkillEntry> skills) {
  Entries entries;
  entries.reserve(skills.size());
  for (SkillEntry& skill : skills) entries.push_back(std::make_shared<const SkillEntry>(std::move(skill)));
  return entries;
}

std::vector<SkillEntry> SkillsCache::get() const {
  const Entries cached = entries_.get();
  std::vector<SkillEntry> copy;
  copy.reserve(cached.size());
  for (const auto& skill : cached) copy.push_back(*skill);
  return copy;
}

void SkillsCache::replace(std::vector<SkillEntry> skills) { entries_.set(shared(std::move(skills))); }

}  // namespace orvane::skills
