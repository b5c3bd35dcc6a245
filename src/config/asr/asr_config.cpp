#include "config/asr/asr_config.h"

#include "config/asr/services/custom_asr_provider_config.h"
#include "config/asr/services/member_asr_config.h"
#include "config/asr/services/mimo_asr_config.h"
#include "config/asr/services/volcengine_asr_config.h"

namespace orvane::config {

AsrConfig::AsrConfig() = default;
AsrConfig::AsrConfig(const AsrConfig&) = default;
AsrConfig::AsrConfig(AsrConfig&&) noexcept = default;
AsrConfig& AsrConfig::operator=(const AsrConfig&) = default;
AsrConfig& AsrConfig::operator=(AsrConfig&&) noexcept = default;
AsrConfig::~AsrConfig() = default;
bool AsrConfig::operator==(const AsrConfig&) const = default;

}  // namespace orvane::config
