#pragma once
// The JSON form of ReplyAttachment, compiled once in attachment_ledger.cpp:
// {attachment_ref, label, display_name, media_type, kind, size_bytes}.
#include "agent/reply_checks/attachment_ledger.h"
#include "json/read_write.h"
#include "json/record_codec.h"

namespace orvane::json {

template <>
struct Codec<agent::ReplyAttachment> : RecordCodec<agent::ReplyAttachment> {};
extern template struct RecordCodec<agent::ReplyAttachment>;

}  // namespace orvane::json
