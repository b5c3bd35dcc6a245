/*
 * Describes what each front-end command accepts and answers, as data that other code can look up
 * by name. Small helpers build the members and shapes that recur, declared_commands lists the
 * entries grouped by topic, and command_signatures sorts that list on its first call and hands out
 * the same vector from then on. Nothing changes the table after that, so readers share it without
 * a lock. Names and keys are string views that do not own their text; the string literals used
 * here live as long as the program.
 */
#include "boundary/command_signatures.h"

#include <algorithm>
#include <cstdint>

#include "account/login_records.h"
#include "agent/run_records_json.h"
#include "chat/records_json.h"
#include "config/app_config_json.h"
#include "config/mouse_trigger_json.h"
#include "history/records_json.h"
#include "memory/assets/knowledge_asset_json.h"
#include "memory/storage/memory_document_json.h"
#include "skills/skill_entry_json.h"

namespace orvane::boundary {

namespace {

// Builds a typed entry that takes an argument object: typed and raw_body keep their defaults, true
// and false. An entry that needs other flags has to be written as a braced CommandSignature, as
// the upload chunk command is.
CommandSignature command(std::string_view name, std::vector<Member> args, Shape result) {
  return {name, std::move(args), std::move(result)};
}

// For commands called for their effect. The entry is still typed, so leaving args out declares
// that the command has no arguments, unlike untyped, where the empty list says nothing about them.
CommandSignature returns_null(std::string_view name, std::vector<Member> args = {}) {
  return command(name, std::move(args), null_shape());
}

// The final false clears typed, and this is what marks the empty argument list and unknown shape
// as undeclared. When the command gets its real signature, replace the whole call with command or
// returns_null, because both set typed again.
CommandSignature untyped(std::string_view name) { return {name, {}, unknown_shape(), false}; }

// A string member that has to be present: the third field of Member, the optional flag, is left at
// its default.
Member text(std::string_view key) { return {key, shape<std::string>()}; }
// The key may be left out, but the shape does not admit null. A member that may be either missing
// or null combines this flag with or_null, as testText of test_ai_correction does.
Member optional_text(std::string_view key) { return {key, shape<std::string>(), true}; }

// Lists the same four words as recording_status in common_shapes.cpp, which describes the
// "recording-status-changed" event. Change both together, or the command and the event will
// disagree about the valid states.
Shape recording_status() { return one_of({"idle", "recording", "processing", "cancelled"}); }

// An input device as list_audio_devices and "audio-devices-changed" give it.
Shape audio_device() {
  // Must stay equal to audio_device in common_shapes.cpp, since the list command and the change
  // event carry the same records. The two resolved_ members are optional: a device without them
  // leaves the keys out instead of sending null.
  return object({text("id"),
                 text("name"),
                 text("device_type"),
                 {"score", shape<std::uint32_t>()},
                 {"is_default", shape<bool>()},
                 {"resolved_device_name", shape<std::string>(), true},
                 {"resolved_device_type", shape<std::string>(), true}});
}

// File contents as a list of numbers from 0 to 255, one per byte. The recording and screenshot
// readers answer with it; bytes sent the other way, in an upload chunk, travel as a raw body
// instead.
Shape bytes() { return list_of(shape<std::uint8_t>()); }

// The result of the four typed commands that read, create or save a document, so a change to the
// MemoryDocument shape reaches all of them at once.
Shape memory_document() { return shape<memory::MemoryDocument>(); }
// Callers may omit the key or send null. save_knowledge_note_snapshot does not use this helper: it
// declares the same key with text, which makes the revision mandatory there.
Member expected_revision() { return {"expectedRevision", or_null(shape<std::string>()), true}; }

// One entry of list_notes (memory/storage/listing.h).
Shape note_summary() {
  // Result keys are in snake_case, unlike the camelCase argument keys, because they are the field
  // names of the record. The three optional members are left out when absent; none of them admits
  // null.
  return object({text("id"),
                 text("title"),
                 text("body_preview"),
                 text("updated_at"),
                 {"type", shape<memory::MemoryType>()},
                 optional_text("description"),
                 {"heading_titles", list_of(shape<std::string>()), true},
                 optional_text("always_load_role")});
}

// One upstream provider of an OpenRouter model; null for what it did not report.
Shape openrouter_endpoint() {
  // A function rather than one shared value, so each member gets a Shape of its own. The key stays
  // mandatory and only its value may be null.
  auto number = [] { return or_null(shape<double>()); };
  // Null is possible at two levels: the whole group, or a single percentile inside it, as in p50 =
  // 120 with p99 = null. The reference to number is valid because both lambdas are used only
  // before this function returns.
  auto percentiles = [&number] {
    return or_null(object({{"p50", number()}, {"p75", number()}, {"p90", number()}, {"p99", number()}}));
  };
  // No member here is optional, so a reader can count on all ten keys and has to test the values
  // for null instead.
  return object({text("name"),
                 text("provider_name"),
                 text("tag"),
                 {"status", or_null(shape<std::int64_t>())},
                 {"supported_parameters", list_of(shape<std::string>())},
                 {"uptime_last_30m", number()},
                 {"uptime_last_5m", number()},
                 {"uptime_last_1d", number()},
                 {"latency_last_30m", percentiles()},
                 {"throughput_last_30m", percentiles()}});
}

// The order here is for reading only, as the caller sorts the entries; a new command goes under
// its topic. In a braced member the third value true means the key may be missing: save_config
// needs config but can do without source and base. The upload chunk entry ends in true, true, that
// is typed and raw_body, so its empty argument list means the body is the data. The google_
// commands use the Wechat result records, so a change to those records alters both logins.
std::vector<CommandSignature> declared_commands() {
  return {
      // Recording and dictation
      returns_null("start_recording"),
      returns_null("toggle_recording"),
      returns_null("stop_recording"),
      returns_null("finish_recording"),
      returns_null("cancel_recording"),
      returns_null("cancel_agent"),
      returns_null("undo_cancel_task"),
      returns_null("start_test_recording"),
      returns_null("toggle_test_recording"),
      command("get_recording_status", {}, recording_status()),
      command("get_current_recording_mode", {}, shape<std::string>()),
      command("get_last_trigger_source", {}, shape<std::string>()),
      command("test_text_normalization", {text("testText"), text("rulesText")}, shape<std::string>()),
      returns_null("retry_transcription", {text("recordId")}),
      // Audio devices and volume
      command("list_audio_devices", {}, list_of(audio_device())),
      returns_null("set_audio_device", {text("deviceId")}),
      returns_null("start_device_monitoring"),
      returns_null("stop_device_monitoring"),
      returns_null("start_volume_monitoring", {text("deviceId")}),
      returns_null("stop_volume_monitoring"),
      // Keyboard, hotkeys and mouse
      untyped("init_keyboard_monitor"),
      untyped("restart_keyboard_monitor"),
      returns_null("pause_global_hotkeys"),
      returns_null("resume_global_hotkeys"),
      untyped("start_hotkey_recording"),
      untyped("stop_hotkey_recording"),
      untyped("init_mouse_monitor"),
      returns_null("update_mouse_config", {{"enabled", shape<bool>()}, {"config", shape<config::MouseTriggerConfig>()}}),
      returns_null("stop_mouse_monitor"),
      // Windows, shell and platform
      returns_null("quit_app"),
      returns_null("show_main_window"),
      returns_null("show_notification_window", {text("notificationType"), optional_text("deviceName")}),
      returns_null("hide_notification_window"),
      returns_null("hide_agent_log_window"),
      returns_null("set_app_theme", {{"theme", one_of({"system", "light", "dark"})}}),
      returns_null("set_window_chrome_dim", {{"dim", shape<bool>()}}),
      returns_null("set_dock_visibility", {{"show", shape<bool>()}}),
      command("is_autostart", {}, shape<bool>()),
      untyped("get_edition_info"),
      command("check_accessibility_permission", {}, shape<bool>()),
      command("request_accessibility_permission", {}, shape<bool>()),
      returns_null("open_accessibility_settings"),
      command("get_microphone_permission_status", {},
              one_of({"authorized", "denied", "restricted", "not_determined"})),
      command("request_microphone_permission", {}, shape<bool>()),
      returns_null("open_microphone_settings"),
      command("check_screen_recording_permission", {}, shape<bool>()),
      returns_null("request_screen_recording_permission"),
      command("trigger_screenshot_permission_request", {}, shape<bool>()),
      // Folders
      returns_null("open_log_dir"),
      returns_null("open_recordings_dir"),
      returns_null("open_recordings_parent_dir"),
      returns_null("open_screenshots_dir"),
      returns_null("open_memory_dir", {{"target", one_of({"root", "memory", "knowledge", "assets"}), true}}),
      returns_null("open_skills_dir", {{"scope", one_of({"voice_input", "voice_assistant"})}}),
      untyped("open_total_recall_dir"),
      returns_null("open_model_directory"),
      // Configuration and network
      command("get_config", {}, shape<config::AppConfig>()),
      command("get_bootstrap_config", {},
              object({{"config", shape<config::AppConfig>()}, {"requiresRestart", shape<bool>(), true}})),
      returns_null("save_config", {{"config", shape<config::AppConfig>()},
                                   optional_text("source"),
                                   {"base", shape<config::AppConfig>(), true}}),
      command("repair_config", {}, shape<std::string>()),
      returns_null("log_frontend_config_event", {text("source"), text("event")}),
      untyped("validate_hotkey_config"),
      untyped("check_ai_correction_status"),
      command("refresh_http_client", {}, shape<bool>()),
      // Local speech model
      untyped("check_model_status"),
      untyped("get_model_download_state"),
      untyped("recheck_model_files"),
      untyped("start_model_download"),
      untyped("pause_model_download"),
      untyped("cancel_model_download"),
      untyped("delete_model"),
      untyped("unload_models"),
      untyped("warmup_model"),
      untyped("check_language_model_status"),
      command("get_model_directory", {}, shape<std::string>()),
      untyped("get_model_for_language"),
      untyped("get_available_recognition_languages"),
      // Providers and tests
      command("get_available_asr_providers", {}, list_of(shape<std::string>())),
      command("get_available_ai_providers", {}, list_of(shape<std::string>())),
      untyped("get_test_audio"),
      // The answer is the result record's JSON text, which the page parses.
      command("test_asr_performance", {{"config", shape<config::AppConfig>()}}, shape<std::string>()),
      command("test_ai_correction",
              {{"config", shape<config::AppConfig>()}, {"testText", or_null(shape<std::string>()), true}},
              shape<std::string>()),
      command("test_ai_chat", {{"config", shape<config::AppConfig>()}, text("context"), text("question")},
              shape<std::string>()),
      command("list_openrouter_model_endpoints", {text("model")}, list_of(openrouter_endpoint())),
      // History
      command("get_transcriptions", {}, shape<history::TranscriptionStore>()),
      untyped("save_transcription"),
      returns_null("delete_transcription", {text("id")}),
      untyped("clear_transcriptions"),
      command("get_recording_audio", {text("audioFile")}, bytes()),
      command("get_screenshot_image", {text("screenshotPath")}, bytes()),
      untyped("get_transcription_output_detail"),
      untyped("get_transcription_output_asset"),
      untyped("reveal_transcription_output_asset"),
      // Updates
      command("check_for_update", {}, or_null(object({text("version"), optional_text("body"), optional_text("date")}))),
      returns_null("download_and_install_update"),
      // Memory and knowledge
      untyped("get_core_memory"),
      command("save_core_memory_content",
              {{"memoryType", shape<memory::MemoryType>()}, text("content"), expected_revision()}, memory_document()),
      untyped("get_user_dictionary"),
      untyped("save_user_dictionary"),
      command("list_notes", {}, list_of(note_summary())),
      command("get_note", {text("id")}, memory_document()),
      command("create_note", {text("title")}, memory_document()),
      untyped("save_note_content"),
      untyped("save_note_with_metadata"),
      command("save_knowledge_note_snapshot",
              {text("id"), text("title"), text("content"), text("expectedRevision"),
               {"description", or_null(shape<std::string>()), true}},
              memory_document()),
      returns_null("delete_note", {text("id"), expected_revision()}),
      command("begin_knowledge_asset_upload",
              {text("fileName"), {"mediaType", or_null(shape<std::string>()), true},
               {"totalBytes", shape<std::uint64_t>()}, {"source", shape<memory::KnowledgeAssetUploadSource>(), true}},
              shape<memory::UploadSessionInfo>()),
      {"append_knowledge_asset_upload_chunk", {}, null_shape(), true, true},
      command("commit_knowledge_asset_upload", {text("uploadId")}, shape<memory::KnowledgeAsset>()),
      returns_null("abort_knowledge_asset_upload", {text("uploadId")}),
      command("get_knowledge_asset_preview_data_url", {text("assetPath")}, shape<std::string>()),
      command("knowledge_asset_exists", {text("assetPath")}, shape<bool>()),
      untyped("list_memory_learning_history"),
      // Skills
      command("get_skills", {}, list_of(shape<skills::SkillEntry>())),
      returns_null("save_skill", {{"skill", shape<skills::SkillEntry>()}, {"originalName", or_null(shape<std::string>()), true}}),
      returns_null("delete_skill", {text("name"), {"scope", shape<skills::SkillScope>()}}),
      returns_null("toggle_skill", {text("name"), {"scope", shape<skills::SkillScope>()}, {"enabled", shape<bool>()}}),
      // Chat and agent
      untyped("send_chat_message"),
      command("stop_chat_message", {}, shape<bool>()),
      command("load_chat_session", {}, shape<chat::ChatSession>()),
      returns_null("clear_chat_session"),
      returns_null("resolve_chat_approval", {text("approvalId"), {"approved", shape<bool>()}}),
      untyped("capture_screenshot_for_chat"),
      command("get_agent_run", {text("runId")}, shape<agent::AgentRunDetail>()),
      // Local Codex
      untyped("check_local_codex_runtime"),
      untyped("start_local_codex_runtime_probe"),
      untyped("test_local_codex_model"),
      untyped("get_local_codex_account"),
      untyped("start_local_codex_login"),
      untyped("logout_local_codex"),
      untyped("get_local_codex_rate_limits"),
      // Total Recall
      untyped("list_total_recall_events"),
      untyped("get_total_recall_image"),
      untyped("get_total_recall_stats"),
      returns_null("clear_total_recall_events"),
      untyped("delete_total_recall_segment"),
      untyped("list_total_recall_episodes"),
      untyped("get_total_recall_episode"),
      untyped("delete_total_recall_episode"),
      untyped("get_total_recall_learning_detail"),
      untyped("get_total_recall_episode_learning_detail"),
      untyped("run_total_recall_learning"),
      untyped("run_total_recall_episode_learning"),
      untyped("list_total_recall_installed_apps"),
      untyped("get_total_recall_app_icon_data_url"),
      untyped("get_total_recall_app_icon_data_url_from_sources"),
      // Account and telemetry
      command("wechat_get_authorize_url", {}, shape<account::WechatAuthorizeResult>()),
      command("wechat_poll_login", {text("state")}, shape<account::WechatPollResult>()),
      command("login_with_wechat_code", {text("code")}, shape<account::LoginResult>()),
      command("google_get_authorize_url", {}, shape<account::WechatAuthorizeResult>()),
      command("google_poll_login", {text("state")}, shape<account::WechatPollResult>()),
      command("login_with_supabase_auth_code", {text("code")}, shape<account::LoginResult>()),
      command("login_with_supabase_callback", {text("callbackUrl"), text("expectedState")},
              shape<account::LoginResult>()),
      command("fetch_user_profile", {}, shape<config::UserProfile>()),
      returns_null("logout"),
      command("get_user_id", {}, or_null(shape<std::string>())),
      returns_null("submit_onboarding_role", {text("roleKey"),
                                              {"roleDetail", or_null(shape<std::string>()), true},
                                              {"onboardingFlowVersion", shape<std::uint32_t>()},
                                              {"systemLocale", or_null(shape<std::string>()), true}}),
      returns_null("send_analytics_event", {text("eventName"), {"extra", unknown_shape(), true}}),
      command("get_current_deep_link_urls", {}, list_of(shape<std::string>())),
  };
}

}  // namespace

// The reference stays valid until the program's statics are destroyed, so callers can keep it, and
// pointers to entries, instead of copying the table.
const std::vector<CommandSignature>& command_signatures() {
  // The lambda runs once, on the first call, and the language makes other threads wait until it is
  // done. Building inside it lets the list be sorted while the finished vector is const.
  static const std::vector<CommandSignature> signatures = [] {
    auto list = declared_commands();
    // Sorts by plain character order of the name, so abort_knowledge_asset_upload comes first and
    // wechat_poll_login last. A name that is the beginning of another precedes it:
    // get_total_recall_episode stands before get_total_recall_episode_learning_detail. A search by
    // halves has to compare names in the same way.
    std::ranges::sort(list, {}, &CommandSignature::name);
    return list;
  }();
  return signatures;
}

}  // namespace orvane::boundary
