#include "support/speech_section.h"

#include <gtest/gtest.h>

#include <string>

#include "config/app_config.h"
#include "config/asr/asr_config.h"
#include "config/asr/asr_config_json.h"

namespace orvane::test {
namespace {

config::AsrConfig patched(const config::AsrConfig& section, const nlohmann::json& patch) {
  // Anything but an object would replace the whole section (an empty brace list is null).
  if (!patch.is_object()) {
    ADD_FAILURE() << "a speech section patch is a JSON object, not " << patch.dump();
    return section;
  }
  const std::string written = json::write_compact(section);
  // A section its JSON form does not carry whole would change in more than the patch.
  const Result<config::AsrConfig> reread = json::read_text<config::AsrConfig>(written);
  if (!reread || !(*reread == section)) {
    ADD_FAILURE() << "the speech section does not survive its JSON form: " << written;
    return section;
  }
  nlohmann::json value = nlohmann::json::parse(written);
  value.merge_patch(patch);
  Result<config::AsrConfig> read = json::read_text<config::AsrConfig>(value.dump());
  if (!read) {
    ADD_FAILURE() << "speech section patch " << patch.dump() << " refused: " << read.error();
    return section;
  }
  return std::move(*read);
}

}  // namespace

void patch_speech_section(config::AppConfig& config, const nlohmann::json& patch) {
  *config.asr = patched(*config.asr, patch);
}

std::shared_ptr<const config::AsrConfig> speech_section(const nlohmann::json& patch) {
  return std::make_shared<const config::AsrConfig>(patched(config::default_asr_config(), patch));
}

}  // namespace orvane::test
