/*
 * Builds the text that opens a learning run from the recorded events and images. Voice draft
 * evidence is collected first, because the episode document takes it in together with the request,
 * the events and the image evidence; that document, as pretty JSON, then fills the last slot of a
 * fixed template.
 */
#include "total_recall/learning/learning_run_message.h"

#include <fmt/format.h>

#include "json/read_write.h"

namespace orvane::total_recall::learning {

namespace learning_run_message {

// Eight slots filled by position: mode, run id, segment id, start, end, event count, image count,
// document. Adding or moving one means changing the fmt::format call in the same order.
constexpr std::string_view kTemplate =
    "学习模式：{}\n"
    "run_id：{}\n"
    "segment_id：{}\n"
    "时间范围：{} - {}\n"
    "事件数量：{}\n"
    "图片数量：{}\n"
    "\n"
    "请基于以下 episode 数据做记忆沉淀。截图作为多模态证据已附在本轮上下文里；图片顺序与下方 image_evidence 的 "
    "image_index 对齐。"
    "\n"
    "\n"
    "按系统提示词的执行规则进行：write_episode_summary 必调；只有出现合格候选时，才调用 learn_dictionary / "
    "update_knowledge_note。词典候选先 read_memory_document 再 learn_dictionary；知识库候选先 read_knowledge_note 再 "
    "update_knowledge_note → 结束本轮。"
    "\n"
    "\n"
    "# Episode\n"
    "\n"
    "{}\n";

}  // namespace learning_run_message

std::string build_learning_run_message(const std::filesystem::path& config_dir, const ReadEpisodeArgs& request,
                                       const std::vector<TotalRecallEvent>& events,
                                       const std::vector<LearningImage>& images, std::string_view run_id, bool retry,
                                       const DictationHistoryReader& read_history) {
  const auto drafts = collect_voice_draft_evidence(events, read_history(config_dir));
  // The free-value writer cannot fail on a value built from read text, so the
  // "{}" fallback of a failed write never arises here.
  const std::string document =
      json::write_pretty(episode_document(request, events, images_to_image_evidence(images), drafts));
  // The document goes in as an argument, so the braces of its JSON are not taken for slots.
  return fmt::format(learning_run_message::kTemplate, retry ? "重试学习" : "直接学习", run_id, request.segment_id,
                     request.start_ms, request.end_ms, events.size(), images.size(), document);
}

}  // namespace orvane::total_recall::learning
