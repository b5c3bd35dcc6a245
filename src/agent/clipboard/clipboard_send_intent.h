#pragma once
// Whether the user's spoken command explicitly asks to copy or send a
// file-like object: a send word and an object word, and neither a negation
// nor a how-to question. The clipboard tool asks it before putting a file on
// the clipboard in a run whose host access is locked. Pure; any thread.
#include <string_view>

namespace orvane::agent {

bool clipboard_send_intent(std::string_view command);

}  // namespace orvane::agent
