#include "json/internal/content.h"

#include <fmt/format.h>

#include <span>

#include "json/number_format.h"
#include "json/source.h"

namespace orvane::json {

Content content_from_value(const Value& value) {
  Content out;
  switch (value.type()) {
    case Value::value_t::boolean:
      out.kind = Kind::boolean;
      out.boolean = value.get<bool>();
      break;
    case Value::value_t::number_unsigned:
      out.kind = Kind::number;
      out.number.u = value.get<std::uint64_t>();
      break;
    case Value::value_t::number_integer: {
      out.kind = Kind::number;
      const auto i = value.get<std::int64_t>();
      if (i >= 0) {
        out.number.u = static_cast<std::uint64_t>(i);
      } else {
        out.number.type = Number::Type::i64;
        out.number.i = i;
      }
      break;
    }
    case Value::value_t::number_float:
      out.kind = Kind::number;
      out.number.type = Number::Type::f64;
      out.number.f = value.get<double>();
      break;
    case Value::value_t::string:
      out.kind = Kind::string;
      out.text = value.get_ref<const std::string&>();
      break;
    case Value::value_t::array:
      out.kind = Kind::array;
      out.items.reserve(value.size());
      for (const auto& item : value) out.items.push_back(content_from_value(item));
      break;
    case Value::value_t::object:
      out.kind = Kind::object;
      out.members.reserve(value.size());
      for (const auto& [key, item] : value.items()) out.members.emplace_back(key, content_from_value(item));
      break;
    default:
      break;
  }
  return out;
}

Value value_from_content(Content&& content) {
  switch (content.kind) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return content.boolean;
    case Kind::number:
      switch (content.number.type) {
        case Number::Type::u64:
          return content.number.u;
        case Number::Type::i64:
          return content.number.i;
        case Number::Type::f64:
          return content.number.f;
      }
      return nullptr;
    case Kind::string:
      return std::move(content.text);
    case Kind::array: {
      Value out = Value::array();
      for (auto& item : content.items) out.push_back(value_from_content(std::move(item)));
      return out;
    }
    case Kind::object: {
      Value out = Value::object();
      for (auto& [key, item] : content.members) out[key] = value_from_content(std::move(item));
      return out;
    }
  }
  return nullptr;
}

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names) {
  std::string out = fmt::format("unknown variant `{}`, expected ", name);
  if (names.empty()) return out + "there are no variants";
  if (names.size() == 1) return out + fmt::format("`{}`", names[0]);
  if (names.size() == 2) return out + fmt::format("`{}` or `{}`", names[0], names[1]);
  out += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

std::string describe_integer(const Number& number) {
  return number.type == Number::Type::i64 ? fmt::format("integer `{}`", number.i)
                                          : fmt::format("integer `{}`", number.u);
}

std::string describe_number(const Number& number) {
  if (number.type != Number::Type::f64) return describe_integer(number);
  return "floating point `" + format_double(number.f) + "`";
}

}  // namespace orvane::json
