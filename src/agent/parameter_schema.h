#pragma once
// The JSON-schema node that describes a tool's arguments in the tool
// definitions sent to models. Nodes are built once per definition and then
// only read; any thread may read them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.h"

namespace orvane::agent {

struct ParameterSchema {
  std::string type{};
  std::optional<std::string> description{};
  std::optional<std::map<std::string, ParameterSchema>> properties{};  // present but empty is written {}
  std::optional<std::vector<std::string>> required{};
  std::optional<std::vector<std::string>> enum_values{};  // "enum"
  std::optional<json::Value> default_value{};             // "default"
  std::shared_ptr<const ParameterSchema> items{};         // the element node of an array; none when null
};

// The property builders; each node owns copies of its texts.
ParameterSchema schema_boolean(std::string_view description);
ParameterSchema schema_string(std::string_view description);
ParameterSchema schema_integer(std::string_view description);
ParameterSchema schema_integer_with_default(std::string_view description, std::uint64_t default_value);
ParameterSchema schema_number(std::string_view description);
ParameterSchema schema_string_enum(std::string_view description, std::vector<std::string> values);
ParameterSchema schema_array(std::string_view description, const ParameterSchema& items);
// No description; "required" is written even when empty; a name given twice keeps its last node.
ParameterSchema schema_object(std::vector<std::pair<std::string, ParameterSchema>> properties,
                              std::vector<std::string> required);

// The node as a JSON object (keys sorted); fields without a value are left out.
json::Value serialize_json_schema(const ParameterSchema& node);

}  // namespace orvane::agent
