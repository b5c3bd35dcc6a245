// Stored text as it leaves: masked the same way on every road, and what a
// model copies back masked is the user's own text again.
#include "total_recall/learning/outgoing_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "memory/parser/dictionary_text.h"
#include "ordinary_terms.h"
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

// A dictionary is entries: a term with a credential word in its name
// ("GitHub Token", "iCloud 密码", "PIN码") masks neither itself nor the next
// line, in any order; the secret line among them still loses its value.
TEST(OutgoingText, EveryOrdinaryTermGoesOutWholeInAnyOrderBesideAMaskedSecret) {
  std::vector<std::string_view> lines(fixture::kOrdinaryDictionaryLines.begin(), fixture::kOrdinaryDictionaryLines.end());
  const auto check = [](const std::vector<std::string_view>& order) {
    std::string dictionary = "# 2026-12-01\n\n";
    for (std::size_t i = 0; i < order.size(); ++i) {
      dictionary += std::string(order[i]) + "\n";
      if (i == order.size() / 2) dictionary += std::string(fixture::kSecretDictionaryLine) + "\n";
    }
    const std::string out = outgoing_dictionary(dictionary);
    const std::vector<std::string> hotwords = outgoing_hotwords(dictionary);
    const std::string prompt = memory::format_dictionary_for_prompt(out);
    for (const std::string_view line : order) {
      EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line;
      EXPECT_NE(prompt.find("- " + std::string(line)), std::string::npos) << line;
      EXPECT_NE(std::ranges::find(hotwords, std::string(fixture::term_of(line))), hotwords.end()) << line;
    }
    EXPECT_EQ(out.find(fixture::kSecretDictionaryValue), std::string::npos) << out;
    EXPECT_EQ(prompt.find(fixture::kSecretDictionaryValue), std::string::npos);
    EXPECT_EQ(hotwords.size(), order.size());
  };
  check(lines);
  std::shuffle(lines.begin(), lines.end(), std::mt19937(175));
  check(lines);
}

}  // namespace
}  // namespace orvane::total_recall::learning
