#pragma once
// Codecs of the learning records, compiled once in learning_records_json.cpp
// beside their field tables: the pretty file forms, the compact forms of the
// detail and tool results, and the strict readers.
#include "json/read_write.h"
#include "json/record_codec.h"
#include "total_recall/learning/candidate_records.h"
#include "total_recall/learning/learning_detail_record.h"
#include "total_recall/learning/learning_records.h"

namespace orvane::json {

#define ORVANE_LEARNING_RECORD_CODEC(T)                                   \
  template <>                                                             \
  struct Codec<total_recall::learning::T> : RecordCodec<total_recall::learning::T> {}; \
  extern template struct RecordCodec<total_recall::learning::T>;
ORVANE_LEARNING_RECORD_CODEC(TotalRecallLearningUsage)
ORVANE_LEARNING_RECORD_CODEC(TotalRecallLearningInputStats)
ORVANE_LEARNING_RECORD_CODEC(TotalRecallLearningStep)
ORVANE_LEARNING_RECORD_CODEC(TotalRecallLearningMemoryWrite)
ORVANE_LEARNING_RECORD_CODEC(StoredLearningRun)
ORVANE_LEARNING_RECORD_CODEC(LegacyLearningInputStats)
ORVANE_LEARNING_RECORD_CODEC(LegacyLearningRun)
ORVANE_LEARNING_RECORD_CODEC(TotalRecallLearningCandidate)
ORVANE_LEARNING_RECORD_CODEC(CandidateDraft)
ORVANE_LEARNING_RECORD_CODEC(TotalRecallLearningDetail)
#undef ORVANE_LEARNING_RECORD_CODEC

}  // namespace orvane::json
