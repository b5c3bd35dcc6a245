#pragma once
// Passwords handed to a command-line tool: by a password flag ("-pS3cret",
// "sshpass -p …", "curl -u user:…", "--password …") or by the environment
// variable the tool reads ("PGPASSWORD=… psql"). One table of the tools'
// forms: add a tool as a row. Pure.
#include <string_view>

namespace orvane::total_recall::learning::secret_commands {

bool holds_command_password(std::string_view text);

}  // namespace orvane::total_recall::learning::secret_commands
