#include "agent/parameter_schema.h"

namespace orvane::agent {
namespace parameter_schema {

ParameterSchema described(std::string type, std::string_view description) {
  return ParameterSchema{.type = std::move(type), .description = std::string(description)};
}

}  // namespace parameter_schema

ParameterSchema schema_boolean(std::string_view description) { return parameter_schema::described("boolean", description); }
ParameterSchema schema_string(std::string_view description) { return parameter_schema::described("string", description); }
ParameterSchema schema_integer(std::string_view description) { return parameter_schema::described("integer", description); }
ParameterSchema schema_number(std::string_view description) { return parameter_schema::described("number", description); }

ParameterSchema schema_integer_with_default(std::string_view description, std::uint64_t default_value) {
  ParameterSchema node = parameter_schema::described("integer", description);
  node.default_value = json::Value(default_value);
  return node;
}

ParameterSchema schema_string_enum(std::string_view description, std::vector<std::string> values) {
  ParameterSchema node = parameter_schema::described("string", description);
  node.enum_values = std::move(values);
  return node;
}

ParameterSchema schema_array(std::string_view description, const ParameterSchema& items) {
  ParameterSchema node = parameter_schema::described("array", description);
  node.items = std::make_shared<const ParameterSchema>(items);
  return node;
}

ParameterSchema schema_object(std::vector<std::pair<std::string, ParameterSchema>> properties,
                              std::vector<std::string> required) {
  ParameterSchema node{.type = "object"};
  node.properties.emplace();
  for (auto& [name, property] : properties) node.properties->insert_or_assign(std::move(name), std::move(property));
  node.required = std::move(required);
  return node;
}

json::Value serialize_json_schema(const ParameterSchema& node) {
  json::Value out = json::Value::object();
  out["type"] = node.type;
  if (node.description) out["description"] = *node.description;
  if (node.properties) {
    json::Value properties = json::Value::object();
    for (const auto& [name, property] : *node.properties) properties[name] = serialize_json_schema(property);
    out["properties"] = std::move(properties);
  }
  if (node.required) out["required"] = *node.required;
  if (node.enum_values) out["enum"] = *node.enum_values;
  if (node.default_value) out["default"] = *node.default_value;
  if (node.items) out["items"] = serialize_json_schema(*node.items);
  return out;
}

}  // namespace orvane::agent
