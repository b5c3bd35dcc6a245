/*
 * Turns an attachment ref into an image the model can look at. The ref is resolved against the
 * run's ledger and screened on the kind and size recorded there; then the file itself is checked
 * again and read in a blocking step. The result carries two things: a JSON text of metadata, and
 * the image bytes as Base64 in the result's data. A failure at one stage ends the call with an
 * error, so later stages can rely on the earlier ones.
 */
#include "agent_tools/inspect_knowledge_asset.h"

#include <fmt/format.h>

#include <utility>

#include "agent/attachments/attachment_images.h"
#include "agent/attachments/attachment_limits.h"
#include "agent/parameter_schema.h"
#include "agent/reply_checks/attachment_ledger.h"
#include "agent_tools/blocking_step.h"
#include "core/base64.h"
#include "core/text.h"

namespace orvane::agent {

namespace inspect_knowledge_asset {

// The ledger access is a local, so it is given up on return and is not held while the caller is
// suspended on the file read. A run without a ledger and a failed lock each give their own error.
Result<ResolvedAttachment> look_up(const ToolContext& context, std::string_view ref) {
  if (!context.attachment_ledger) return fail(std::string(kAttachmentLedgerUnavailable));
  auto access = context.attachment_ledger->lock();
  if (!access) return fail(access.error());
  return lookup_attachment_ref(access->entries(), ref);
}

class InspectKnowledgeAssetTool final : public AgentTool {
 public:
  std::string name() const override { return "inspect_knowledge_asset"; }
  ToolDefinition definition() const override { return inspect_knowledge_asset_tool_definition(); }
  ToolExecution execute(json::Value arguments, std::shared_ptr<ToolContext> context) const override;
};

ToolExecution InspectKnowledgeAssetTool::execute(json::Value arguments, std::shared_ptr<ToolContext> context) const {
  const std::string* raw = json::find_string(arguments, "attachment_ref");
  const std::string ref = raw != nullptr ? core::trimmed(*raw) : std::string();
  if (ref.empty()) co_return std::unexpected("inspect_knowledge_asset requires attachment_ref");
  auto selected = look_up(*context, ref);
  if (!selected) co_return std::unexpected(selected.error());
  // One sign is enough: an entry of kind "image" passes whatever its media type, and an entry of
  // another kind passes if its type starts with "image/".
  if (selected->kind != "image" && !selected->media_type.starts_with("image/")) {
    co_return std::unexpected("This version can inspect images only; the attachment can still be sent as a file.");
  }
  // This tests the recorded size, so an oversized image is refused before its file is read. A size
  // equal to the limit passes.
  if (selected->size_bytes > kMaxInspectedImageBytes) {
    co_return std::unexpected(fmt::format("Image is too large to inspect ({} bytes; max {} bytes). It can still be sent as a file.",
                                          selected->size_bytes, kMaxInspectedImageBytes));
  }

  // The values go in by position, so their order must match the struct's fields.
  ImageInspectionRequest request{selected->reference, selected->path,          selected->media_type,
                                 selected->size_bytes, selected->modified_time, selected->file_id,
                                 context->data_dir};
  auto read_image = [request = std::move(request)] { return revalidate_attachment_image(request); };
  auto image = co_await run_blocking_step(std::move(read_image), "image inspection");
  // Two layers can fail: the outer result belongs to the blocking step, the inner one to the image
  // check that ran in it.
  if (!image) co_return std::unexpected(image.error());
  if (!*image) co_return std::unexpected((*image).error());
  const InspectedImage& inspected = **image;

  std::string output;
  try {
    // Type and size come from the image just checked, not from the ledger entry; only the display
    // name is the ledger's.
    output = json::Value{{"attachment_ref", ref},
                         {"display_name", selected->display_name},
                         {"media_type", inspected.media_type},
                         {"message", "Image attached to this tool result for visual inspection."},
                         {"size_bytes", inspected.size_bytes}}
                 .dump();
  } catch (const json::Value::exception& failure) {
    co_return std::unexpected(std::string("Failed to serialize image metadata: ") + failure.what());
  }
  json::Value images = json::Value::array();
  // Base64 makes 4 characters of every 3 bytes, so a 3,000,000-byte image adds 4,000,000
  // characters here. It stays out of the output text.
  images.push_back({{"image_base64", core::base64_encode(inspected.bytes)}, {"mime", inspected.media_type}});
  co_return ToolResult{.title = "Knowledge image",
                       .output = std::move(output),
                       .preview = "Inspect image: " + selected->display_name,
                       .data = json::Value{{"images", std::move(images)}}};
}

}  // namespace inspect_knowledge_asset

ToolDefinition inspect_knowledge_asset_tool_definition() {
  return {"inspect_knowledge_asset",
          "Inspect a previously discovered FAQ image only when its visual contents are needed. Sending a known "
          "attachment does not require inspection.",
          schema_object({{"attachment_ref",
                          schema_string("Opaque attachment_ref prepared by the runtime or returned by "
                                        "read_knowledge_note in this run")}},
                        {"attachment_ref"})};
}

std::shared_ptr<const AgentTool> make_inspect_knowledge_asset_tool() {
  return std::make_shared<inspect_knowledge_asset::InspectKnowledgeAssetTool>();
}

}  // namespace orvane::agent
