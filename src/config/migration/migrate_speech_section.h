#pragma once
// The speech section's part of migration, compiled apart from the rest so
// that a change to the section's layout rebuilds this part alone.
namespace orvane::config {

struct AsrConfig;

// Fills in what an older file's section lacks from `defaults` (a fresh
// configuration's section); a service without a switch is switched on when
// the section selects it.
void migrate_speech_section(AsrConfig& asr, const AsrConfig& defaults);

}  // namespace orvane::config
