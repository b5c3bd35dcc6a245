/*
 * Searches a text for a password typed into a shell command, trying one regular expression per row
 * of a table. A row's pattern is written in shorthand, which expanded turns into full RE2 syntax
 * before tool_form compiles it. Each match gives up its password word, which loses its quotes and
 * is then judged by secret_labels, so the shape of a command alone is not enough.
 */
#include "total_recall/learning/secret_commands.h"

#include <re2/re2.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "total_recall/learning/secret_labels.h"
#include "total_recall/learning/secret_scan.h"

namespace orvane::total_recall::learning::secret_commands {

namespace {

// The code reads only the pattern; tool tells a reader what the row covers. A pattern needs one
// <word> and no other capturing group before it, or group 1 is no longer the password.
struct ToolForm {
  std::string_view tool;
  std::string_view pattern;  // group 1: the password
};

// Written with two stand-ins: <rest> for the rest of the command up to a
// blank (within the line and the pipeline step), <word> for the password as
// a shell word, bare or quoted.
constexpr std::array<ToolForm, 13> kToolForms = {{
    {"any tool's long password flag",
     R"((?:^|[ \t])--(?:[a-z]+-)*(?:password|passwd|pass|pwd|passphrase|token|secret|api-key|apikey)(?:=|[ \t]+)<word>)"},
    {"MySQL and MariaDB clients", R"(\b(?:mysql|mariadb|mysqladmin|mysqldump|mysqlimport|mysqlsh)\b<rest>-p<word>)"},
    {"sshpass", R"(\bsshpass[ \t]+-p[ \t]*<word>)"},
    {"redis-cli", R"(\bredis-cli\b<rest>-a[ \t]+<word>)"},
    {"HTTP clients' user:password", R"(\b(?:curl|wget|http|https)\b<rest>(?:-u|--user)(?:[ \t]+|=)?['"]?[^\s:'"]+:<word>)"},
    {"registry and cloud logins", R"(\b(?:docker|podman|nerdctl|helm|oc|az|cf)\b[^\n|;&]*?\blogin\b<rest>(?:-p|--password)(?:[ \t]+|=)<word>)"},
    {"MongoDB tools", R"(\b(?:mongo|mongosh|mongodump|mongorestore|mongoexport|mongoimport)\b<rest>-p[ \t]+<word>)"},
    {"smbclient", R"(\bsmbclient\b<rest>-U[ \t]+[^\s%]+%<word>)"},
    {"htpasswd in batch mode", R"(\bhtpasswd\b<rest>-[a-zA-Z]*b[a-zA-Z]*[ \t]+\S+[ \t]+\S+[ \t]+<word>)"},
    {"OpenSSL's pass phrases", R"(-pass(?:in|out)?[ \t]+pass:<word>)"},
    {"keytool's store and key passwords", R"([ \t]-(?:src|dest)?(?:store|key)pass[ \t]+<word>)"},
    {"archivers' and sqlcmd's passwords", R"(\b(?:zip|7z|7za|unrar|rar|sqlcmd)\b<rest>-(?:P[ \t]+|p)<word>)"},
    {"variables the tools read their password from",
     R"(\b(?:PGPASSWORD|MYSQL_PWD|REDISCLI_AUTH|SSHPASS|SMBPASSWD|RSYNC_PASSWORD|LFTP_PASSWORD)=<word>)"},
}};

std::string expanded(std::string_view form) {
  std::string pattern(form);
  for (const auto& [stand_in, meaning] : {std::pair<std::string_view, std::string_view>{"<rest>", R"([^\n|;&]*?[ \t])"},
                                          {"<word>", R"(('[^'\n]+'|"[^"\n]+"|[^\s'"]\S*))"}}) {
    for (std::size_t at = pattern.find(stand_in); at != std::string::npos; at = pattern.find(stand_in, at))
      pattern.replace(at, stand_in.size(), meaning);
  }
  return pattern;
}

const RE2& tool_form(std::size_t row) {
  // Compiled on the first call and kept for the life of the program, so the returned reference
  // stays valid. The row is not range-checked and must be below the size of kToolForms.
  static const std::vector<std::unique_ptr<RE2>> patterns = [] {
    std::vector<std::unique_ptr<RE2>> compiled;
    for (const ToolForm& form : kToolForms) compiled.push_back(std::make_unique<RE2>(expanded(form.pattern)));
    return compiled;
  }();
  return *patterns[row];
}

// Takes off one matching pair of quotes: 'S3cret' in quotes is 8 characters and yields the 6
// inside. The length check keeps a lone quote from counting as both ends.
std::string_view unquoted(std::string_view word) {
  if (word.size() >= 2 && (word.front() == '\'' || word.front() == '"') && word.back() == word.front())
    return word.substr(1, word.size() - 2);
  return word;
}

}  // namespace

bool holds_command_password(std::string_view text) {
  for (std::size_t row = 0; row < kToolForms.size(); ++row) {
    const bool found = secret_scan::any_match(text, tool_form(row), [](const re2::StringPiece* groups) {
      const std::string_view value = unquoted(secret_scan::view(groups[1]));
      // In "--password --host db" the captured word is "--host", the next flag, so a leading
      // hyphen rules it out. Returning false lets the search go on to later matches.
      return !value.starts_with('-') && secret_labels::is_given_password(value);
    });
    if (found) return true;
  }
  return false;
}

}  // namespace orvane::total_recall::learning::secret_commands
