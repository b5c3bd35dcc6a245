#include "skills/skill_entry_json.h"

#include <tuple>

namespace orvane::json {

template <>
struct RecordTraits<skills::SkillEntry> {
  using R = skills::SkillEntry;
  static constexpr std::string_view name = "SkillEntry";
  static constexpr auto fields = std::tuple{
      field("name", &R::name),       field("description", &R::description), field("content", &R::content),
      field("scope", &R::scope),     field("enabled", &R::enabled),          field("source", &R::source),
  };
};

template <>
struct RecordTraits<skills::SkillState> {
  using R = skills::SkillState;
  static constexpr std::string_view name = "SkillState";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled),
      field("created_at", &R::created_at, defaulted),
  };
};

template struct RecordCodec<skills::SkillEntry>;
template struct RecordCodec<skills::SkillState>;

}  // namespace orvane::json
