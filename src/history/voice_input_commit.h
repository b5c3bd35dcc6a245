#pragma once
// Moving a finished dictation from its recovery sidecar into
// transcriptions.json, and the start-up passes that repair what an
// interrupted run left behind. All of them block and hold the history store
// lock for their whole run.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "history/records.h"
#include "history/store.h"

namespace orvane::history {

inline constexpr std::string_view kNoTextNotice = "未生成文字，可重新转写";
inline constexpr std::string_view kAssistantInterruptedNotice = "zov处理中断，请重试";

// The committed record; none when the record was already final (nothing
// written); or the error (transcriptions.json unchanged).
Result<std::optional<TranscriptionRecord>> commit_voice_input_record(const std::filesystem::path& config_dir,
                                                                     std::string_view id, const CommitUpdate& update);

// Start-up passes; each resolves the configuration directory itself.
Result<std::size_t> recover_staged_voice_inputs();
Result<std::size_t> finalize_stale_voice_input_records();
Result<std::size_t> reconcile_stale_voice_assistant_records();

}  // namespace orvane::history
