// The user's git settings as the sandbox's git reads them: identity,
// aliases and settings of the system and the user, as the host's git lists
// them, with what signs in left out and the repository's own settings left
// to the repository.
#include "sandbox/git_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::sandbox {
namespace {

std::string listing(std::initializer_list<std::pair<const char*, std::string>> entries) {
  std::string listed;
  for (const auto& [scope, entry] : entries) listed += std::string(scope) + '\0' + entry + '\0';
  return listed;
}

TEST(GitSettings, KeepsIdentityAliasesAndSettingsAndLeavesOutWhatSignsIn) {
  const std::string listed = listing({
      {"system", "credential.https://source.example.com.helper\ngcloud.sh"},
      {"system", "core.autocrlf\ninput"},
      {"global", "user.name\nClosed \"Q\" Person"},
      {"global", "user.email\nclosed@example.com"},
      {"global", "alias.hist\nlog --format=%s\t%an"},
      {"global", "alias.st\nstatus"},
      {"global", "credential.helper\nstore"},
      {"global", "credential.https://example.com.username\nme"},
      {"global", "url.https://me:tok-secret@example.com/.insteadof\nhttps://example.com/"},
      {"global", "url.git@github.com:.insteadof\nhttps://github.com/"},
      {"global", "http.https://example.com/.extraheader\nAuthorization: Bearer tok-secret"},
      {"global", "sendemail.smtppass\ntok-secret"},
      {"global", "github.token\ntok-secret"},
      {"global", "core.askpass\n/usr/bin/ask"},
      {"global", "remote.backup.url\nhttps://me:tok-secret@backup.example.com/r.git"},
      {"global", "include.path\n~/dotfiles/gitconfig.local"},
      {"global", "core.quotepath"},
      {"local", "core.bare\nfalse"},
  });
  EXPECT_EQ(git_settings_without_sign_ins(listed),
            "[core]\n\tautocrlf = \"input\"\n"
            "[user]\n\tname = \"Closed \\\"Q\\\" Person\"\n\temail = \"closed@example.com\"\n"
            "[alias]\n\thist = \"log --format=%s\\t%an\"\n\tst = \"status\"\n"
            "[url \"git@github.com:\"]\n\tinsteadof = \"https://github.com/\"\n"
            "[core]\n\tquotepath\n");
  EXPECT_EQ(git_settings_without_sign_ins(""), "");
}

}  // namespace
}  // namespace orvane::sandbox
