#pragma once
// The output-history commands of the history page: the output detail of a
// record, an image preview (at most two rendered at a time), and showing an
// attachment's file in its folder. File work runs on the blocking pool.
#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/result.h"
#include "history/output/attachments.h"
#include "platform/opener.h"

namespace orvane::history {

boost::asio::awaitable<Result<std::string>> get_transcription_output_detail(std::string record_id,
                                                                            KnowledgeInspector inspect_knowledge);
boost::asio::awaitable<Result<std::string>> get_transcription_output_asset(std::string record_id,
                                                                           std::string asset_id, std::string variant,
                                                                           KnowledgeInspector inspect_knowledge);
boost::asio::awaitable<Result<std::string>> reveal_transcription_output_asset(std::string record_id,
                                                                              std::string asset_id,
                                                                              platform::Opener& opener,
                                                                              KnowledgeInspector inspect_knowledge);

}  // namespace orvane::history
