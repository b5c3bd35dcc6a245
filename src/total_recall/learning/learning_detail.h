#pragma once
// The learning detail of a segment or episode, assembled from its events and
// the learning store; reads only, so it may be built while a run writes.
// The commands send it as json::write_compact (learning_records_json.h).
#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "total_recall/learning/learning_detail_record.h"
#include "total_recall/learning/learning_input.h"

namespace orvane::total_recall::learning {

// "待学习", "已请求学习", "学习中", "已学习", "学习失败"; "未知" for any other status.
std::string_view learning_status_label(std::string_view status);

// Fails with the first failing read's text. Without files of its own, a
// segment shows the learning whose candidates cite the most of its events.
Result<TotalRecallLearningDetail> build_learning_detail(const std::filesystem::path& config_dir,
                                                        const ReadEpisodeArgs& request);

}  // namespace orvane::total_recall::learning
