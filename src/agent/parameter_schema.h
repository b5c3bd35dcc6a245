#pragma once
// The JSON-schema node that describes a tool's arguments in the tool
// definitions sent to models. Nodes are built once per definition and then
// only read; any thread may read them.
#include <map>
#include <memory>
#include <optional>
#include <string>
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

// The node as a JSON object (keys sorted); fields without a value are left out.
json::Value serialize_json_schema(const ParameterSchema& node);

}  // namespace orvane::agent
