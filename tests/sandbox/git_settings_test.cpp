// One file of the user's git settings as the sandbox's git reads it:
// identity, aliases, settings and includes, as the host's git lists them,
// with what signs in left out.
#include "sandbox/git_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::sandbox {
namespace {

std::string listing(std::initializer_list<std::string> entries) {
  std::string listed;
  for (const std::string& entry : entries) listed += entry + '\0';
  return listed;
}

TEST(GitSettings, KeepsIdentityAliasesAndSettingsAndLeavesOutWhatSignsIn) {
  const std::string listed = listing({
      "credential.https://source.example.com.helper\ngcloud.sh",
      "core.autocrlf\ninput",
      "user.name\nClosed \"Q\" Person",
      "user.email\nclosed@example.com",
      "alias.hist\nlog --format=%s\t%an",
      "alias.st\nstatus",
      "credential.helper\nstore",
      "credential.https://example.com.username\nme",
      "url.https://me:tok-secret@example.com/.insteadof\nhttps://example.com/",
      "url.git@github.com:.insteadof\nhttps://github.com/",
      "http.https://example.com/.extraheader\nAuthorization: Bearer tok-secret",
      "sendemail.smtppass\ntok-secret",
      "github.token\ntok-secret",
      "core.askpass\n/usr/bin/ask",
      "remote.backup.url\nhttps://me:tok-secret@backup.example.com/r.git",
      "include.path\n~/dotfiles/gitconfig.local",
      "includeif.gitdir:~/work/.path\nwork.gitconfig",
      "core.quotepath",
  });
  EXPECT_EQ(git_file_without_sign_ins(listed),
            "[core]\n\tautocrlf = \"input\"\n"
            "[user]\n\tname = \"Closed \\\"Q\\\" Person\"\n\temail = \"closed@example.com\"\n"
            "[alias]\n\thist = \"log --format=%s\\t%an\"\n\tst = \"status\"\n"
            "[url \"git@github.com:\"]\n\tinsteadof = \"https://github.com/\"\n"
            "[include]\n\tpath = \"~/dotfiles/gitconfig.local\"\n"
            "[includeif \"gitdir:~/work/\"]\n\tpath = \"work.gitconfig\"\n"
            "[core]\n\tquotepath\n");
  EXPECT_EQ(git_file_without_sign_ins(""), "");
}

}  // namespace
}  // namespace orvane::sandbox
