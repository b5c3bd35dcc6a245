#pragma once
// inspect_knowledge_asset: an image the run selected under a ref, checked to
// be still the selected file and a raster image within the limits, handed to
// the model as Base64 beside the call's result.
#include <memory>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

ToolDefinition inspect_knowledge_asset_tool_definition();
std::shared_ptr<const AgentTool> make_inspect_knowledge_asset_tool();

}  // namespace orvane::agent
