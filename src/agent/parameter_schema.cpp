#include "agent/parameter_schema.h"

namespace orvane::agent {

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
