#pragma once
// The checks a reply bundle passes before anything of it is pasted: its text
// is the run's own final text, each file is still exactly the file that was
// selected (opened again, links refused), no file goes twice, and the body is
// content, not a report about the work. Opens files: the blocking pool.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "agent/reply_checks/attachment_ledger.h"
#include "core/result.h"

namespace orvane::agent {

struct ReplyBundle {
  std::string text{};  // empty when the run typed its text into the field already
  std::vector<ResolvedAttachment> attachments{};
  std::string reply_text{};     // what the run says it answered: the text, or the typed text's label
  bool text_prefilled = false;  // the run already typed its text into the field
  bool operator==(const ReplyBundle&) const = default;
};

struct DeliveryAttachment {
  std::filesystem::path path;  // as opened or resolved again by the checks
  std::string display_name;
  bool operator==(const DeliveryAttachment&) const = default;
};

struct ValidatedReplyBundle {
  std::string body;
  std::vector<DeliveryAttachment> attachments;  // in the bundle's order
};

// `config_dir`: the configuration directory, or the message of its failed lookup.
Result<ValidatedReplyBundle> validate_reply_bundle(const Result<std::filesystem::path>& config_dir,
                                                   std::string_view final_text, const ReplyBundle& bundle);

}  // namespace orvane::agent
