// The five progress steps of a learning run at the moments the run writes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "total_recall/learning/learning_records_json.h"
#include "total_recall/learning/learning_steps.h"

namespace orvane::total_recall::learning {
namespace learning_steps_test {

TEST(LearningSteps, FirstWriteOfARun) {
  const auto steps = vision_memory_learning_steps(
      {.frames_total = 12, .frames_used = 5, .submitted_images = 0, .vision_status = "pending", .artifacts_status = "pending"});
  EXPECT_EQ(json::write_compact(steps),
            R"([{"title":"构建 Episode","status":"completed","detail":"12 张截图，去重后 5 张有效图","tool":"episode_builder"},)"
            R"({"title":"直接学习","status":"completed","detail":"用户在全面回忆详情中触发学习执行"},)"
            R"({"title":"调用记忆学习模型","status":"pending","detail":"向视觉模型提交 0 张图片","tool":"vision_memory_learning"},)"
            R"({"title":"写入总结与长期记忆候选","status":"pending","tool":"write_learning_artifacts"},)"
            R"({"title":"写入长期记忆","status":"pending","detail":"等待合格候选写入长期记忆","tool":"memory_signal_engine"}])");
}

TEST(LearningSteps, FailureTextLandsOnTheFailedSteps) {
  const struct {
    std::string name;
    LearningStepsState state;
    std::optional<std::string> vision_detail;
    std::optional<std::string> artifacts_detail;
  } cases[] = {
      {"vision failed with text", {.submitted_images = 3, .vision_status = "failed", .artifacts_status = "pending", .failure_text = "模型失败"},
       "模型失败", std::nullopt},
      {"vision failed without text", {.submitted_images = 3, .vision_status = "failed", .artifacts_status = "pending"},
       "向视觉模型提交 3 张图片", std::nullopt},
      {"artifacts failed", {.submitted_images = 3, .vision_status = "completed", .artifacts_status = "failed", .failure_text = "没有总结"},
       "向视觉模型提交 3 张图片", "没有总结"},
      {"both failed", {.vision_status = "failed", .artifacts_status = "failed", .failure_text = "x"}, "x", "x"},
      {"status compared exactly", {.vision_status = "Failed", .artifacts_status = "pending", .failure_text = "x"},
       "向视觉模型提交 0 张图片", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto steps = vision_memory_learning_steps(c.state);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[2].detail, c.vision_detail) << c.name;
    EXPECT_EQ(steps[3].detail, c.artifacts_detail) << c.name;
  }
  EXPECT_EQ(vision_memory_learning_steps({.vision_status = "in_progress", .artifacts_status = "pending", .retry = true})[1].title,
            "重试学习");
}

}  // namespace learning_steps_test
}  // namespace orvane::total_recall::learning
