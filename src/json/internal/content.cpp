#include "json/internal/content.h"

#include <fmt/format.h>

#include <span>

#include "json/number_format.h"
#include "json/source.h"

namespace orvane::json {

Kind kind_of(const Value& value) {
  switch (value.type()) {
    case Value::value_t::boolean:
      return Kind::boolean;
    case Value::value_t::number_unsigned:
    case Value::value_t::number_integer:
    case Value::value_t::number_float:
      return Kind::number;
    case Value::value_t::string:
      return Kind::string;
    case Value::value_t::array:
      return Kind::array;
    case Value::value_t::object:
      return Kind::object;
    default:
      return Kind::null;
  }
}

Number number_of(const Value& value) {
  Number out;
  switch (value.type()) {
    case Value::value_t::number_unsigned:
      out.u = value.get<std::uint64_t>();
      break;
    case Value::value_t::number_integer: {
      const auto i = value.get<std::int64_t>();
      if (i >= 0) {
        out.u = static_cast<std::uint64_t>(i);
      } else {
        out.type = Number::Type::i64;
        out.i = i;
      }
      break;
    }
    case Value::value_t::number_float:
      out.type = Number::Type::f64;
      out.f = value.get<double>();
      break;
    default:
      break;
  }
  return out;
}

Content content_from_value(const Value& value) {
  Content out;
  out.kind = kind_of(value);
  switch (out.kind) {
    case Kind::null:
      break;
    case Kind::boolean:
      out.boolean = value.get<bool>();
      break;
    case Kind::number:
      out.number = number_of(value);
      break;
    case Kind::string:
      out.text = value.get_ref<const std::string&>();
      break;
    case Kind::array:
      out.items.reserve(value.size());
      for (const auto& item : value) out.items.push_back(content_from_value(item));
      break;
    case Kind::object:
      out.members.reserve(value.size());
      for (const auto& [key, item] : value.items()) out.members.emplace_back(key, content_from_value(item));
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

std::string missing_tag(std::string_view tag_key) { return fmt::format("missing field `{}`", tag_key); }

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
