/*
 * Resolves a command name to the entry that runs it. The entries are written in one list grouped
 * by area, then copied into a second array sorted by name, and a check on neighbouring entries
 * rejects duplicates. All of this happens while compiling, so there is no registration step, no
 * start-up order to respect and no lock around lookups. Callers either walk the whole sorted table
 * or search it for one name, and both read the same constant array. A new command needs just a row
 * in the list, at any position.
 */
#include "app/ipc/command_table.h"

#include <algorithm>
#include <array>

#include "app/ipc/account_commands.h"
#include "app/ipc/ai_commands.h"
#include "app/ipc/audio_commands.h"
#include "app/ipc/chat_commands.h"
#include "app/ipc/codex_commands.h"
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

// Grouped by the area of the front end that calls them: the body once the
// owning subsystem provides it, else the name and the kind it will have.
constexpr auto kDeclared = std::to_array<CommandEntry>({
    // Recording and dictation
    command<start_recording>("start_recording"),
    command<toggle_recording>("toggle_recording"),
    command<stop_recording>("stop_recording"),
    command<finish_recording>("finish_recording"),
    command<cancel_recording>("cancel_recording"),
    command<cancel_agent>("cancel_agent"),
    command<undo_cancel_task>("undo_cancel_task"),
    command<start_test_recording>("start_test_recording"),
    command<toggle_test_recording>("toggle_test_recording"),
    command<get_recording_status>("get_recording_status"),
    command<get_current_recording_mode>("get_current_recording_mode"),
    command<get_last_trigger_source>("get_last_trigger_source"),
    command<test_text_normalization>("test_text_normalization"),
    command<retry_transcription>("retry_transcription"),
    // Audio devices and volume
    command<list_audio_devices>("list_audio_devices"),
    command<set_audio_device>("set_audio_device"),
    command<start_device_monitoring>("start_device_monitoring"),
    command<stop_device_monitoring>("stop_device_monitoring"),
    command<start_volume_monitoring>("start_volume_monitoring"),
    command<stop_volume_monitoring>("stop_volume_monitoring"),
    // Keyboard, hotkeys and mouse
    command<init_keyboard_monitor>("init_keyboard_monitor"),
    command<restart_keyboard_monitor>("restart_keyboard_monitor"),
    command<pause_global_hotkeys>("pause_global_hotkeys"),
    command<resume_global_hotkeys>("resume_global_hotkeys"),
    command<start_hotkey_recording>("start_hotkey_recording"),
    command<stop_hotkey_recording>("stop_hotkey_recording"),
    command<init_mouse_monitor>("init_mouse_monitor"),
    command<update_mouse_config>("update_mouse_config"),
    command<stop_mouse_monitor>("stop_mouse_monitor"),
    // Windows, shell and platform
    command<quit_app>("quit_app"),
    command<show_main_window>("show_main_window"),
    command<show_notification_window>("show_notification_window"),
    command<hide_notification_window>("hide_notification_window"),
    command<fit_notification_window>("fit_notification_window"),
    command<pass_key_on>("pass_key_on"),
    command<hide_agent_log_window>("hide_agent_log_window"),
    command<set_app_theme>("set_app_theme"),
    command<set_window_chrome_dim>("set_window_chrome_dim"),
    command<set_dock_visibility>("set_dock_visibility"),
    command<is_autostart>("is_autostart"),
    command<get_edition_info>("get_edition_info"),
    command<answer_true>("check_accessibility_permission"),
    command<answer_true>("request_accessibility_permission"),
    command<answer_null>("open_accessibility_settings"),
    command<get_microphone_permission_status>("get_microphone_permission_status"),
    command<answer_true>("request_microphone_permission"),
    command<answer_null>("open_microphone_settings"),
    command<answer_true>("check_screen_recording_permission"),
    command<answer_null>("request_screen_recording_permission"),
    command<answer_true>("trigger_screenshot_permission_request"),
    // Folders
    command<open_log_dir>("open_log_dir"),
    command<open_recordings_dir>("open_recordings_dir"),
    command<open_recordings_parent_dir>("open_recordings_parent_dir"),
    command<open_screenshots_dir>("open_screenshots_dir"),
    command<open_memory_dir>("open_memory_dir"),
    command<open_skills_dir>("open_skills_dir"),
    command<open_total_recall_dir>("open_total_recall_dir"),
    command<open_model_directory>("open_model_directory"),
    // Configuration and network
    command<get_config>("get_config"),
    command<get_bootstrap_config>("get_bootstrap_config"),
    command<save_config>("save_config"),
    command<repair_config>("repair_config"),
    command<log_frontend_config_event>("log_frontend_config_event"),
    command<validate_hotkey_config>("validate_hotkey_config"),
    command<check_ai_correction_status>("check_ai_correction_status"),
    command<refresh_http_client>("refresh_http_client"),
    // Local speech model
    command<check_model_status>("check_model_status"),
    command<get_model_download_state>("get_model_download_state"),
    command<recheck_model_files>("recheck_model_files"),
    command<start_model_download>("start_model_download"),
    command<pause_model_download>("pause_model_download"),
    command<cancel_model_download>("cancel_model_download"),
    command<delete_model>("delete_model"),
    command<unload_models>("unload_models"),
    command<warmup_model>("warmup_model"),
    command<check_language_model_status>("check_language_model_status"),
    command<get_model_directory>("get_model_directory"),
    command<get_model_for_language>("get_model_for_language"),
    command<get_available_recognition_languages>("get_available_recognition_languages"),
    // Providers and tests
    command<get_available_asr_providers>("get_available_asr_providers"),
    command<get_available_ai_providers>("get_available_ai_providers"),
    command<get_test_audio>("get_test_audio"),
    command<test_asr_performance>("test_asr_performance"),
    command<test_ai_correction>("test_ai_correction"),
    command<test_ai_chat>("test_ai_chat"),
    command<list_openrouter_model_endpoints>("list_openrouter_model_endpoints"),
    // History
    command<get_transcriptions>("get_transcriptions"),
    command<save_transcription>("save_transcription"),
    command<delete_transcription>("delete_transcription"),
    command<clear_transcriptions>("clear_transcriptions"),
    command<get_recording_audio>("get_recording_audio"),
    command<get_screenshot_image>("get_screenshot_image"),
    command<get_transcription_output_detail>("get_transcription_output_detail"),
    command<get_transcription_output_asset>("get_transcription_output_asset"),
    command<reveal_transcription_output_asset>("reveal_transcription_output_asset"),
    // Updates
    command<check_for_update>("check_for_update"),
    command<can_update_in_place>("can_update_in_place"),
    command<download_and_install_update>("download_and_install_update"),
    // Memory and knowledge
    command<get_core_memory>("get_core_memory"),
    command<save_core_memory_content>("save_core_memory_content"),
    command<get_user_dictionary>("get_user_dictionary"),
    command<save_user_dictionary>("save_user_dictionary"),
    command<list_notes>("list_notes"),
    command<get_note>("get_note"),
    command<create_note>("create_note"),
    command<save_note_content>("save_note_content"),
    command<save_note_with_metadata>("save_note_with_metadata"),
    command<save_knowledge_note_snapshot>("save_knowledge_note_snapshot"),
    command<delete_note>("delete_note"),
    command<begin_knowledge_asset_upload>("begin_knowledge_asset_upload"),
    command<append_knowledge_asset_upload_chunk>("append_knowledge_asset_upload_chunk"),
    command<commit_knowledge_asset_upload>("commit_knowledge_asset_upload"),
    command<abort_knowledge_asset_upload>("abort_knowledge_asset_upload"),
    command<get_knowledge_asset_preview_data_url>("get_knowledge_asset_preview_data_url"),
    command<knowledge_asset_exists>("knowledge_asset_exists"),
    command<list_memory_learning_history>("list_memory_learning_history"),
    // Skills
    command<get_skills>("get_skills"),
    command<save_skill>("save_skill"),
    command<delete_skill>("delete_skill"),
    command<toggle_skill>("toggle_skill"),
    // Chat and agent
    command<send_chat_message>("send_chat_message"),
    command<stop_chat_message>("stop_chat_message"),
    command<load_chat_session>("load_chat_session"),
    command<clear_chat_session>("clear_chat_session"),
    command<resolve_chat_approval>("resolve_chat_approval"),
    command<resolve_agent_approval>("resolve_agent_approval"),
    command<capture_screenshot_for_chat>("capture_screenshot_for_chat"),
    command<read_clipboard_image_for_chat>("read_clipboard_image_for_chat"),
    command<get_agent_run>("get_agent_run"),
    // Local Codex
    command<check_local_codex_runtime>("check_local_codex_runtime"),
    command<start_local_codex_runtime_probe>("start_local_codex_runtime_probe"),
    command<test_local_codex_model>("test_local_codex_model"),
    command<get_local_codex_account>("get_local_codex_account"),
    command<start_local_codex_login>("start_local_codex_login"),
    command<logout_local_codex>("logout_local_codex"),
    command<get_local_codex_rate_limits>("get_local_codex_rate_limits"),
    // Total Recall
    command<list_total_recall_events>("list_total_recall_events"),
    command<get_total_recall_image>("get_total_recall_image"),
    command<get_total_recall_stats>("get_total_recall_stats"),
    command<clear_total_recall_events>("clear_total_recall_events"),
    command<delete_total_recall_segment>("delete_total_recall_segment"),
    command<list_total_recall_episodes>("list_total_recall_episodes"),
    command<get_total_recall_episode>("get_total_recall_episode"),
    command<delete_total_recall_episode>("delete_total_recall_episode"),
    command<get_total_recall_learning_detail>("get_total_recall_learning_detail"),
    command<get_total_recall_episode_learning_detail>("get_total_recall_episode_learning_detail"),
    command<run_total_recall_learning>("run_total_recall_learning"),
    command<run_total_recall_episode_learning>("run_total_recall_episode_learning"),
    command<list_total_recall_installed_apps>("list_total_recall_installed_apps"),
    command<get_total_recall_app_icon_data_url>("get_total_recall_app_icon_data_url"),
    command<get_total_recall_app_icon_data_url_from_sources>("get_total_recall_app_icon_data_url_from_sources"),
    // Account and telemetry
    command<wechat_get_authorize_url>("wechat_get_authorize_url"),
    command<wechat_poll_login>("wechat_poll_login"),
    command<login_with_wechat_code>("login_with_wechat_code"),
    command<google_get_authorize_url>("google_get_authorize_url"),
    command<google_poll_login>("google_poll_login"),
    command<login_with_supabase_auth_code>("login_with_supabase_auth_code"),
    command<login_with_supabase_callback>("login_with_supabase_callback"),
    command<fetch_user_profile>("fetch_user_profile"),
    command<logout>("logout"),
    command<get_user_id>("get_user_id"),
    command<submit_onboarding_role>("submit_onboarding_role"),
    command<send_analytics_event>("send_analytics_event"),
    command<get_current_deep_link_urls>("get_current_deep_link_urls"),
});

// Takes the array by value because kDeclared is constexpr and cannot be sorted in place: the copy
// is reordered and the grouped list stays as written. The size comes from kDeclared, so adding a
// row needs no count to be changed.
constexpr auto sorted_by_name(std::array<CommandEntry, kDeclared.size()> entries) {
  // Compares names character by character, and find_command relies on exactly this order. An
  // underscore sorts before lowercase letters, so can_update_in_place comes before cancel_agent.
  // std::sort does not keep the order of equal names, which does not matter here because a
  // repeated name fails the assertion below.
  std::sort(entries.begin(), entries.end(), [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; });
  return entries;
}

// The array that lookups use. Being constexpr at namespace scope, it is built before any code runs
// and lives as long as the program, so spans and pointers into it stay valid. It starts with
// abort_knowledge_asset_upload and ends with wechat_poll_login, although the list begins with
// start_recording.
constexpr auto kCommands = sorted_by_name(kDeclared);

// Works on the sorted array, where equal names must be neighbours, so one pass over adjacent pairs
// finds any repeat. Run over kDeclared, it would miss two equal names in different groups. Names
// alone are compared: several commands share a body, such as answer_true for
// check_accessibility_permission and request_microphone_permission, and that is allowed.
constexpr bool names_unique() {
  // Starts at 1 because each step looks back at i - 1; starting at 0 would wrap the unsigned index
  // and read outside the array.
  for (size_t i = 1; i < kCommands.size(); ++i) {
    // If send_chat_message were listed twice, the two rows would end up at some i - 1 and i after
    // sorting, and this comparison would stop there.
    if (kCommands[i - 1].name == kCommands[i].name) return false;
  }
  return true;
}
// Makes a duplicate a build error. Without it a repeated name would compile, and find_command
// would return whichever of the two rows the sort had put first, leaving the other unreachable by
// name.
static_assert(names_unique(), "a command name is declared twice");

}  // namespace

// Gives a view of the constant array, not a copy, in name order and not in the grouped order of
// the list. The caller may keep the span, since the array is never destroyed while the program
// runs.
std::span<const CommandEntry> command_table() { return kCommands; }

// Finds the entry with exactly this name, case included, or returns nullptr when there is none, so
// callers must test the result. The pointer refers into the constant table: it is not owned by the
// caller and stays valid throughout the program.
const CommandEntry* find_command(std::string_view name) {
  // Binary search for the first entry whose name is not less than the one asked for. With fewer
  // than 256 rows it takes about eight comparisons. The lambda takes an entry and a plain name
  // because lower_bound compares in that direction only, and it must order names as sorted_by_name
  // does, or existing commands could be missed.
  auto it = std::lower_bound(kCommands.begin(), kCommands.end(), name,
                             [](const CommandEntry& entry, std::string_view key) { return entry.name < key; });
  // The search yields a position even for an unknown name, so both tests are needed, in this
  // order. For get_notes it stops at get_recording_audio, the next name after get_note, and the
  // comparison turns that into nullptr. A name after wechat_poll_login gives end(), which must not
  // be dereferenced. An empty name stops at the first row and fails the comparison.
  return it != kCommands.end() && it->name == name ? &*it : nullptr;
}

}  // namespace orvane::app::ipc
