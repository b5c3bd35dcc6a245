#pragma once
// Local recognition of long recordings: chunks of 60 s (a tail under 15 s
// joins the chunk before it), each on its own local stream, at most three
// at a time, joined back in recording order. A failed chunk leaves a
// placeholder in the text instead of failing the recording.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "config/app_config.h"
#include "dictation/dictation_services.h"

namespace orvane::dictation {

inline constexpr std::size_t kMaxRunningChunks = 3;

struct LocalChunksInput {
  const config::AppConfig& config;       // each chunk task takes its own copy
  std::span<const std::int16_t> samples;  // mono 48 kHz
  std::uint32_t audio_secs;
};

struct JoinedTranscript {
  std::string text;
  std::chrono::steady_clock::time_point started;  // just before the split
};

boost::asio::awaitable<JoinedTranscript> recognize_local_chunks(DictationServices& services, LocalChunksInput input);

}  // namespace orvane::dictation
