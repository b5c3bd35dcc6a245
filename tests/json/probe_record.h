#pragma once
// A small record shared by the reader tests: one field of each common kind.
#include "json/record.h"

namespace orvane::json::test {

enum class Color { red, green, blue };

struct Probe {
  std::string name;
  std::uint32_t count = 0;
  std::optional<bool> flag;
  Color color = Color::red;
};

}  // namespace orvane::json::test

template <>
struct orvane::json::EnumTraits<orvane::json::test::Color> {
  using Color = orvane::json::test::Color;
  static constexpr std::pair<Color, std::string_view> variants[] = {
      {Color::red, "red"}, {Color::green, "green"}, {Color::blue, "blue"}};
};

template <>
struct orvane::json::RecordTraits<orvane::json::test::Probe> {
  using Probe = orvane::json::test::Probe;
  static constexpr std::string_view name = "Probe";
  static constexpr auto fields = std::tuple{field("name", &Probe::name), field("count", &Probe::count, defaulted),
                                            field("flag", &Probe::flag), field("color", &Probe::color, defaulted)};
};
