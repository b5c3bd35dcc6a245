#pragma once
// The reader of read_file's virtual targets, and read_file as the
// application builds it. Config, devices and status read the run's
// application state (ToolContext::app_state); status also asks the recording
// session's status word.
#include <functional>
#include <string>

#include "agent_resources/app_resources.h"
#include "agent_resources/screenshot_resource.h"
#include "agent_resources/web_page_resource.h"
#include "agent_tools/read_file.h"
#include "agent_tools/tool_sets.h"

namespace orvane::agent {

struct VirtualResourceServices {
  ScreenshotServices screenshot{};
  InputDeviceLister list_input_devices{};
  std::function<std::string()> recording_status{};  // empty: "idle"
  WebPageFetchOptions web_pages{};  // no client: the application's system client
};

VirtualResourceReader make_virtual_resource_reader(VirtualResourceServices services);

// read_file with every skill listed, these readers and transcriptions.json
// read through the history store: the factory the composition root sets in
// both tool sets.
ToolFactory app_read_file_factory(VirtualResourceServices services);

}  // namespace orvane::agent
