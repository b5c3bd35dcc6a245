#include "agent_tools/total_recall_learning/tool_arguments.h"

namespace orvane::agent {

std::string invalid_tool_arguments(std::string_view tool, std::string_view reason) {
  return "Invalid " + std::string(tool) + " arguments: " + std::string(reason);
}

}  // namespace orvane::agent
