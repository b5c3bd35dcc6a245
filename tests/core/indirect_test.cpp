#include "core/indirect.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvane::core {
namespace {

// A holder whose header sees only a declaration of its section, as
// config/app_config.h sees AsrConfig: this compiles only while Indirect
// needs the complete type in nothing but the special members defined below.
struct Section;
struct Holder {
  Holder();
  Holder(const Holder&);
  Holder(Holder&&) noexcept;
  Holder& operator=(const Holder&);
  Holder& operator=(Holder&&) noexcept;
  ~Holder();
  bool operator==(const Holder&) const;

  int version = 0;
  Indirect<Section> section;
};

struct Section {
  std::string provider = "local";
  std::vector<std::string> models;
  bool operator==(const Section&) const = default;
};

Holder::Holder() = default;
Holder::Holder(const Holder&) = default;
Holder::Holder(Holder&&) noexcept = default;
Holder& Holder::operator=(const Holder&) = default;
Holder& Holder::operator=(Holder&&) noexcept = default;
Holder::~Holder() = default;
bool Holder::operator==(const Holder&) const = default;

Holder filled() {
  Holder holder;
  holder.version = 3;
  holder.section->provider = "soniox";
  holder.section->models = {"stt-rt-v3", "stt-async-v3"};
  return holder;
}

TEST(Indirect, StartsWithAValueInitialisedSection) {
  const Holder holder;
  ASSERT_FALSE(holder.section.valueless_after_move());
  EXPECT_EQ(*holder.section, Section{});
}

TEST(Indirect, CopiesAreDeepAndIndependent) {
  Holder original = filled();
  Holder copy = original;
  EXPECT_NE(&*copy.section, &*original.section);
  EXPECT_EQ(copy, original);

  copy.section->models.push_back("third");
  EXPECT_EQ(original.section->models.size(), 2u);
  EXPECT_NE(copy, original);

  Holder assigned;
  const Section* kept = &*assigned.section;
  assigned = original;
  EXPECT_EQ(&*assigned.section, kept) << "assigning into a held value reuses its allocation";
  EXPECT_EQ(assigned, original);
  original.section->provider = "mimo";
  EXPECT_EQ(assigned.section->provider, "soniox");
}

TEST(Indirect, EqualityComparesTheValuesNotTheAddresses) {
  struct Case {
    const char* name;
    Holder a;
    Holder b;
    bool equal;
  };
  Holder other_provider = filled();
  other_provider.section->provider = "mimo";
  Holder other_version = filled();
  other_version.version = 4;
  const Case cases[] = {
      {"two separate equal sections", filled(), filled(), true},
      {"a section differs", filled(), other_provider, false},
      {"a field beside it differs", filled(), other_version, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    EXPECT_EQ(c.b == c.a, c.equal) << c.name;
  }
}

TEST(Indirect, MoveHandsTheAllocationOverAndLeavesASoundSource) {
  Holder source = filled();
  const Section* held = &*source.section;
  Holder moved = std::move(source);
  EXPECT_EQ(&*moved.section, held);
  ASSERT_TRUE(source.section.valueless_after_move());

  // A valueless one copies as valueless, equals only another valueless one,
  // and takes a value again when assigned.
  Holder copy_of_moved = source;
  EXPECT_TRUE(copy_of_moved.section.valueless_after_move());
  EXPECT_EQ(copy_of_moved, source);
  EXPECT_NE(source, Holder{});
  EXPECT_NE(Holder{}, source);

  source = moved;
  EXPECT_EQ(source, moved);
  source.section = Section{"volcengine", {}};
  EXPECT_EQ(source.section->provider, "volcengine");
  copy_of_moved = std::move(moved);
  EXPECT_EQ(copy_of_moved.section->provider, "soniox");

  Holder self = filled();
  Holder& alias = self;
  self = alias;
  self = std::move(alias);
  EXPECT_FALSE(self.section.valueless_after_move()) << "self-assignment keeps the value";
}

TEST(Indirect, ConstReachesThroughToTheSection) {
  const Holder holder = filled();
  static_assert(std::is_same_v<decltype(*holder.section), const Section&>);
  static_assert(std::is_same_v<decltype(holder.section.operator->()), const Section*>);
  EXPECT_EQ(holder.section->provider, "soniox");
}

}  // namespace
}  // namespace orvane::core
