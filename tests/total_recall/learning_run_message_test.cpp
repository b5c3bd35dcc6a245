// The user message of a learning run against its agreed text: the mode by
// the retry flag, counts beside the document, and image evidence numbered
// by the images actually attached.
#include "total_recall/learning/learning_run_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/read_write.h"
#include "store_fixture.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace orvane::total_recall::learning {
namespace learning_run_message_test {

class LearningRunMessage : public ::testing::Test {
 protected:
  LearningRunMessage() {
    TotalRecallEvent first = fixture::make_event("tr_1", 1000);
    first.trigger = CaptureTrigger::app_switch;
    first.conversation_key = "chat:A";
    TotalRecallEvent second = fixture::make_event("tr_2", 2000);
    second.window = "周报";
    events_ = {first, second};
  }
  std::string message(const std::vector<LearningImage>& images, bool retry) const {
    return build_learning_run_message(config_.path(), request_, events_, images, "run-7", retry,
                                      [](const std::filesystem::path&) { return DictationHistory(); });
  }

  test::TempDir config_;
  ReadEpisodeArgs request_{"seg-1", -1000, 5000, {}};
  std::vector<TotalRecallEvent> events_;
};

TEST_F(LearningRunMessage, DirectRunNumbersTheImagesInSendingOrder) {
  const std::vector<LearningImage> images = {{events_[1], "AAAA"}, {events_[0], "BBBB"}};
  const std::string text = message(images, false);
  EXPECT_EQ(text, test::read_fixture("total_recall/learning_run_message_direct.txt"));
  EXPECT_EQ(text.find("AAAA"), std::string::npos);  // no image data in the text
}

TEST_F(LearningRunMessage, RetryWithoutImagesStillListsEveryEvent) {
  const std::string text = message({}, true);
  EXPECT_EQ(text, test::read_fixture("total_recall/learning_run_message_retry_without_images.txt"));
  const auto document = json::parse(text.substr(text.find("\n{") + 1));
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(document->at("image_evidence"), json::Value::array());
  EXPECT_EQ(document->at("events").size(), 2u);
}

TEST_F(LearningRunMessage, VoiceDraftsComeFromTheHistoryGiven) {
  events_[1].trigger = CaptureTrigger::voice_input_paste;
  events_[1].timestamp_ms = 1714550400000;
  const std::string text = build_learning_run_message(
      config_.path(), request_, events_, {}, "run-7", false, [](const std::filesystem::path&) -> DictationHistory {
        return std::vector<DictationRecord>{{"rec-1", "本周完成了登录页", "success", "voice_input", 1714550400, {}}};
      });
  const auto document = json::parse(text.substr(text.find("\n{") + 1));
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(document->at("voice_drafts").at(0).at("record_id"), "rec-1");
}

}  // namespace learning_run_message_test
}  // namespace orvane::total_recall::learning
