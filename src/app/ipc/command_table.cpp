#include "app/ipc/command_table.h"

#include <algorithm>
#include <array>

#include "app/ipc/account_commands.h"
#include "app/ipc/ai_commands.h"
#include "app/ipc/audio_commands.h"
#include "app/ipc/chat_commands.h"
#include "app/ipc/config_commands.h"
#include "app/ipc/dictation_commands.h"
#include "app/ipc/history_commands.h"
#include "app/ipc/input_commands.h"
#include "app/ipc/knowledge_asset_commands.h"
#include "app/ipc/local_model_commands.h"
#include "app/ipc/memory_commands.h"
#include "app/ipc/recording_commands.h"
#include "app/ipc/shell_commands.h"
#include "app/ipc/skills_commands.h"
#include "app/ipc/speech_commands.h"
#include "app/ipc/total_recall_commands.h"
#include "app/ipc/update_commands.h"

namespace orvane::app::ipc {

namespace {

constexpr CommandKind sync = CommandKind::sync;
constexpr CommandKind async = CommandKind::async;
constexpr CommandKind async_no_args = CommandKind::async_no_args;

// Grouped by the area of the front end that calls them: name, kind, then the
// sync or async body once the owning subsystem provides it.
constexpr auto kDeclared = std::to_array<CommandEntry>({
    // Recording and dictation
    {"start_recording", async, nullptr, start_recording},
    {"toggle_recording", async, nullptr, toggle_recording},
    {"stop_recording", async, nullptr, stop_recording},
    {"finish_recording", async, nullptr, finish_recording},
    {"cancel_recording", async, nullptr, cancel_recording},
    {"cancel_agent", async, nullptr, cancel_agent},
    {"undo_cancel_task", async, nullptr, undo_cancel_task},
    {"start_test_recording", async, nullptr, start_test_recording},
    {"toggle_test_recording", async, nullptr, toggle_test_recording},
    {"get_recording_status", async, nullptr, get_recording_status},
    {"get_current_recording_mode", async, nullptr, get_current_recording_mode},
    {"get_last_trigger_source", sync, get_last_trigger_source},
    {"test_text_normalization", async, nullptr, test_text_normalization},
    {"retry_transcription", async, nullptr, retry_transcription},
    // Audio devices and volume
    {"list_audio_devices", async_no_args, nullptr, list_audio_devices},
    {"set_audio_device", async, nullptr, set_audio_device},
    {"start_device_monitoring", sync, start_device_monitoring},
    {"stop_device_monitoring", sync, stop_device_monitoring},
    {"start_volume_monitoring", async, nullptr, start_volume_monitoring},
    {"stop_volume_monitoring", async, nullptr, stop_volume_monitoring},
    // Keyboard, hotkeys and mouse
    {"init_keyboard_monitor", async, nullptr, init_keyboard_monitor},
    {"restart_keyboard_monitor", async, nullptr, restart_keyboard_monitor},
    {"pause_global_hotkeys", async, nullptr, pause_global_hotkeys},
    {"resume_global_hotkeys", async, nullptr, resume_global_hotkeys},
    {"start_hotkey_recording", async_no_args, nullptr, start_hotkey_recording},
    {"stop_hotkey_recording", async_no_args, nullptr, stop_hotkey_recording},
    {"init_mouse_monitor", async, nullptr, init_mouse_monitor},
    {"update_mouse_config", async, nullptr, update_mouse_config},
    {"stop_mouse_monitor", async, nullptr, stop_mouse_monitor},
    // Windows, shell and platform
    {"quit_app", async, nullptr, quit_app},
    {"show_main_window", async, nullptr, show_main_window},
    {"show_notification_window", async, nullptr, show_notification_window},
    {"hide_notification_window", async, nullptr, hide_notification_window},
    {"hide_agent_log_window", async, nullptr, hide_agent_log_window},
    {"set_app_theme", async, nullptr, set_app_theme},
    {"set_window_chrome_dim", async, nullptr, set_window_chrome_dim},
    {"set_dock_visibility", async, nullptr, set_dock_visibility},
    {"is_autostart", sync, is_autostart},
    {"get_edition_info", sync, get_edition_info},
    {"check_accessibility_permission", async_no_args, nullptr, answer_true},
    {"request_accessibility_permission", async_no_args, nullptr, answer_true},
    {"open_accessibility_settings", async_no_args, nullptr, answer_null},
    {"get_microphone_permission_status", async_no_args, nullptr, get_microphone_permission_status},
    {"request_microphone_permission", async_no_args, nullptr, answer_true},
    {"open_microphone_settings", async_no_args, nullptr, answer_null},
    {"check_screen_recording_permission", async_no_args, nullptr, answer_true},
    {"request_screen_recording_permission", async_no_args, nullptr, answer_null},
    {"trigger_screenshot_permission_request", async_no_args, nullptr, answer_true},
    // Folders
    {"open_log_dir", async, nullptr, open_log_dir},
    {"open_recordings_dir", async, nullptr, open_recordings_dir},
    {"open_recordings_parent_dir", async, nullptr, open_recordings_parent_dir},
    {"open_screenshots_dir", async, nullptr, open_screenshots_dir},
    {"open_memory_dir", async, nullptr, open_memory_dir},
    {"open_skills_dir", async, nullptr, open_skills_dir},
    {"open_total_recall_dir", async},
    {"open_model_directory", async, nullptr, open_model_directory},
    // Configuration and network
    {"get_config", async, nullptr, get_config},
    {"get_bootstrap_config", async, nullptr, get_bootstrap_config},
    {"save_config", async, nullptr, save_config},
    {"repair_config", async, nullptr, repair_config},
    {"log_frontend_config_event", async, nullptr, log_frontend_config_event},
    {"validate_hotkey_config", async},
    {"check_ai_correction_status", async, nullptr, check_ai_correction_status},
    {"refresh_http_client", sync, refresh_http_client},
    // Local speech model
    {"check_model_status", async, nullptr, check_model_status},
    {"get_model_download_state", async, nullptr, get_model_download_state},
    {"recheck_model_files", async, nullptr, recheck_model_files},
    {"start_model_download", async, nullptr, start_model_download},
    {"pause_model_download", async, nullptr, pause_model_download},
    {"cancel_model_download", async, nullptr, cancel_model_download},
    {"delete_model", async, nullptr, delete_model},
    {"unload_models", async, nullptr, unload_models},
    {"warmup_model", async, nullptr, warmup_model},
    {"check_language_model_status", async, nullptr, check_language_model_status},
    {"get_model_directory", sync, get_model_directory},
    {"get_model_for_language", sync, get_model_for_language},
    {"get_available_recognition_languages", sync, get_available_recognition_languages},
    // Providers and tests
    {"get_available_asr_providers", sync, get_available_asr_providers},
    {"get_available_ai_providers", sync, get_available_ai_providers},
    {"get_test_audio", sync},
    {"test_asr_performance", async, nullptr, test_asr_performance},
    {"test_ai_correction", async, nullptr, test_ai_correction},
    {"test_ai_chat", async, nullptr, test_ai_chat},
    {"list_openrouter_model_endpoints", async, nullptr, list_openrouter_model_endpoints},
    // History
    {"get_transcriptions", async_no_args, nullptr, get_transcriptions},
    {"save_transcription", async, nullptr, save_transcription},
    {"delete_transcription", async, nullptr, delete_transcription},
    {"clear_transcriptions", async, nullptr, clear_transcriptions},
    {"get_recording_audio", async, nullptr, get_recording_audio},
    {"get_screenshot_image", async, nullptr, get_screenshot_image},
    {"get_transcription_output_detail", async, nullptr, get_transcription_output_detail},
    {"get_transcription_output_asset", async, nullptr, get_transcription_output_asset},
    {"reveal_transcription_output_asset", async, nullptr, reveal_transcription_output_asset},
    // Updates
    {"check_for_update", async_no_args, nullptr, check_for_update},
    {"download_and_install_update", async_no_args, nullptr, download_and_install_update},
    // Memory and knowledge
    {"get_core_memory", async, nullptr, get_core_memory},
    {"save_core_memory_content", async, nullptr, save_core_memory_content},
    {"get_user_dictionary", async, nullptr, get_user_dictionary},
    {"save_user_dictionary", async, nullptr, save_user_dictionary},
    {"list_notes", async_no_args, nullptr, list_notes},
    {"get_note", async, nullptr, get_note},
    {"create_note", async, nullptr, create_note},
    {"save_note_content", async, nullptr, save_note_content},
    {"save_note_with_metadata", async, nullptr, save_note_with_metadata},
    {"save_knowledge_note_snapshot", async, nullptr, save_knowledge_note_snapshot},
    {"delete_note", async, nullptr, delete_note},
    {"begin_knowledge_asset_upload", async, nullptr, begin_knowledge_asset_upload},
    {"append_knowledge_asset_upload_chunk", async, nullptr, append_knowledge_asset_upload_chunk},
    {"commit_knowledge_asset_upload", async, nullptr, commit_knowledge_asset_upload},
    {"abort_knowledge_asset_upload", async, nullptr, abort_knowledge_asset_upload},
    {"get_knowledge_asset_preview_data_url", async, nullptr, get_knowledge_asset_preview_data_url},
    {"knowledge_asset_exists", async, nullptr, knowledge_asset_exists},
    {"list_memory_learning_history", async, nullptr, list_memory_learning_history},
    // Skills
    {"get_skills", async, nullptr, get_skills},
    {"save_skill", async, nullptr, save_skill},
    {"delete_skill", async, nullptr, delete_skill},
    {"toggle_skill", async, nullptr, toggle_skill},
    // Chat and agent
    {"send_chat_message", async},
    {"stop_chat_message", sync, stop_chat_message},
    {"load_chat_session", async_no_args, nullptr, load_chat_session},
    {"clear_chat_session", async_no_args, nullptr, clear_chat_session},
    {"resolve_chat_approval", sync, resolve_chat_approval},
    {"capture_screenshot_for_chat", async},
    {"get_agent_run", async, nullptr, get_agent_run},
    // Local Codex
    {"check_local_codex_runtime", async},
    {"start_local_codex_runtime_probe", async},
    {"test_local_codex_model", async},
    {"get_local_codex_account", async},
    {"start_local_codex_login", async},
    {"logout_local_codex", async},
    {"get_local_codex_rate_limits", async},
    // Total Recall
    {"list_total_recall_events", sync},
    {"get_total_recall_image", sync},
    {"get_total_recall_stats", sync},
    {"clear_total_recall_events", async, nullptr, clear_total_recall_events},
    {"delete_total_recall_segment", sync},
    {"list_total_recall_episodes", sync},
    {"get_total_recall_episode", sync},
    {"delete_total_recall_episode", sync},
    {"get_total_recall_learning_detail", sync},
    {"get_total_recall_episode_learning_detail", sync},
    {"run_total_recall_learning", async},
    {"run_total_recall_episode_learning", async},
    {"list_total_recall_installed_apps", async_no_args},
    {"get_total_recall_app_icon_data_url", async},
    {"get_total_recall_app_icon_data_url_from_sources", async},
    // Account and telemetry
    {"wechat_get_authorize_url", async_no_args, nullptr, wechat_get_authorize_url},
    {"wechat_poll_login", async, nullptr, wechat_poll_login},
    {"login_with_wechat_code", async, nullptr, login_with_wechat_code},
    {"google_get_authorize_url", async_no_args, nullptr, google_get_authorize_url},
    {"google_poll_login", async, nullptr, google_poll_login},
    {"login_with_supabase_auth_code", async, nullptr, login_with_supabase_auth_code},
    {"login_with_supabase_callback", async, nullptr, login_with_supabase_callback},
    {"fetch_user_profile", async, nullptr, fetch_user_profile},
    {"logout", async, nullptr, logout},
    {"get_user_id", async_no_args, nullptr, get_user_id},
    {"submit_onboarding_role", async, nullptr, submit_onboarding_role},
    {"send_analytics_event", async, nullptr, send_analytics_event},
    {"get_current_deep_link_urls", sync, get_current_deep_link_urls},
});

constexpr auto sorted_by_name(std::array<CommandEntry, kDeclared.size()> entries) {
  std::sort(entries.begin(), entries.end(), [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; });
  return entries;
}

constexpr auto kCommands = sorted_by_name(kDeclared);

constexpr bool names_unique() {
  for (size_t i = 1; i < kCommands.size(); ++i) {
    if (kCommands[i - 1].name == kCommands[i].name) return false;
  }
  return true;
}
static_assert(names_unique(), "a command name is declared twice");

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  auto it = std::lower_bound(kCommands.begin(), kCommands.end(), name,
                             [](const CommandEntry& entry, std::string_view key) { return entry.name < key; });
  return it != kCommands.end() && it->name == name ? &*it : nullptr;
}

}  // namespace orvane::app::ipc
