// Stored text as it leaves: masked the same way on every road, and what a
// model copies back masked is the user's own text again.
#include "total_recall/learning/outgoing_text.h"

#include <gtest/gtest.h>

#include "support/stored_secrets.h"

namespace orvane::total_recall::learning {
namespace {

TEST(OutgoingText, TheStoredSecretsLeaveMaskedAndTheWordsAroundThemStay) {
  for (const std::string_view stored : {test::kDictionaryWithSecrets, test::kNoteWithSecrets}) {
    const std::string out = outgoing_text(stored);
    EXPECT_TRUE(test::holds_no_stored_secret(out));
    EXPECT_NE(out.find("VPN 密码如下："), std::string::npos) << out;
    EXPECT_NE(out.find("| --- | --- | --- |"), std::string::npos) << out;
  }
  EXPECT_TRUE(test::holds_every_ordinary_word(outgoing_text(test::kDictionaryWithSecrets)));
}

TEST(OutgoingText, MaskedLinesCopiedBackAreRestoredAndNewOnesStayAsWritten) {
  const std::string_view stored = test::kNoteWithSecrets;
  const std::string read = outgoing_text(stored);
  // Handed back whole: the stored text again.
  EXPECT_EQ(with_masked_lines_restored(read, stored), stored);
  // Reordered, indented, with a line of the model's own.
  const std::string password_line = "管理后台密码 Tp8866aa";
  const std::string masked_password_line = outgoing_text(password_line);
  ASSERT_NE(masked_password_line, password_line);
  EXPECT_EQ(with_masked_lines_restored("新的一行\n  " + masked_password_line, stored), "新的一行\n" + password_line);
  // Nothing masked in the stored text: nothing to restore.
  EXPECT_EQ(with_masked_lines_restored("a\nb", "a\nc"), "a\nb");
}

}  // namespace
}  // namespace orvane::total_recall::learning
