#pragma once
// A test configuration's speech section set through its JSON form (the keys of
// config.json's "asr"), for tests that only need one configured: the section's
// header stays out of them, so a change to it rebuilds its readers rather than
// every test that picks a recogniser.
#include <memory>
#include <nlohmann/json.hpp>

namespace orvane::config {
struct AppConfig;
struct AsrConfig;
}  // namespace orvane::config

namespace orvane::test {

// Merges `patch` into the section as a JSON merge patch (null removes a key):
// {"provider": "soniox", "soniox": {"api_key": "k"}}. A patch the section's
// reader refuses fails the test and leaves the section as it was.
void patch_speech_section(config::AppConfig& config, const nlohmann::json& patch);

// A fresh configuration's section with `patch` merged in, shared as the
// speech clients hold it.
std::shared_ptr<const config::AsrConfig> speech_section(const nlohmann::json& patch);

}  // namespace orvane::test
