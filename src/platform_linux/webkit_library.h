#pragma once
// WebKitGTK, loaded when the display opens for the first windows instead of
// with the executable: its hundred-odd libraries would otherwise be loaded,
// and their constructors run, before the application could announce that it
// is ready. Only the functions the window layer calls are looked up; the
// header provides the types.
#include <webkit2/webkit2.h>

#include "core/result.h"

namespace orvane::platform::linux_desktop {

#define ORVANE_WEBKIT_FUNCTIONS(X)                                \
  X(webkit_javascript_result_get_js_value)                        \
  X(webkit_navigation_action_get_navigation_type)                 \
  X(webkit_navigation_action_get_request)                         \
  X(webkit_navigation_action_is_user_gesture)                     \
  X(webkit_navigation_policy_decision_get_navigation_action)      \
  X(webkit_policy_decision_ignore)                                \
  X(webkit_response_policy_decision_get_request)                  \
  X(webkit_response_policy_decision_is_main_frame_main_resource)  \
  X(webkit_security_manager_register_uri_scheme_as_cors_enabled) \
  X(webkit_security_manager_register_uri_scheme_as_secure)        \
  X(webkit_settings_set_enable_developer_extras)                  \
  X(webkit_settings_set_hardware_acceleration_policy)             \
  X(webkit_settings_set_enable_write_console_messages_to_stdout)  \
  X(webkit_settings_set_javascript_can_open_windows_automatically) \
  X(webkit_uri_request_get_uri)                                   \
  X(webkit_uri_scheme_request_finish_error)                       \
  X(webkit_uri_scheme_request_finish_with_response)               \
  X(webkit_uri_scheme_request_get_path)                           \
  X(webkit_uri_scheme_response_new)                               \
  X(webkit_uri_scheme_response_set_content_type)                  \
  X(webkit_uri_scheme_response_set_status)                        \
  X(webkit_user_content_manager_add_script)                       \
  X(webkit_user_content_manager_new)                              \
  X(webkit_user_content_manager_register_script_message_handler)  \
  X(webkit_user_script_new)                                       \
  X(webkit_user_script_unref)                                     \
  X(webkit_web_context_get_security_manager)                      \
  X(webkit_web_context_register_uri_scheme)                       \
  X(webkit_web_context_set_sandbox_enabled)                       \
  X(webkit_web_context_set_web_extensions_directory)              \
  X(webkit_user_message_new)                                      \
  X(webkit_web_view_send_message_to_page)                         \
  X(webkit_web_view_send_message_to_page_finish)                  \
  X(webkit_web_view_call_async_javascript_function)               \
  X(webkit_web_view_evaluate_javascript)                          \
  X(webkit_web_view_evaluate_javascript_finish)                   \
  X(webkit_web_view_get_settings)                                 \
  X(webkit_web_view_get_type)                                     \
  X(webkit_web_view_get_uri)                                      \
  X(webkit_web_view_load_uri)                                     \
  X(webkit_web_view_set_background_color)                         \
  X(webkit_memory_pressure_settings_free)                         \
  X(webkit_memory_pressure_settings_new)                          \
  X(webkit_memory_pressure_settings_set_poll_interval)            \
  X(webkit_web_context_get_type)                                  \
  X(jsc_value_is_string)                                          \
  X(jsc_value_to_json)                                            \
  X(jsc_value_to_string)

// The functions, named as in the library.
struct WebKitLibrary {
#define ORVANE_WEBKIT_MEMBER(name) decltype(&::name) name = nullptr;
  ORVANE_WEBKIT_FUNCTIONS(ORVANE_WEBKIT_MEMBER)
#undef ORVANE_WEBKIT_MEMBER
};

// Loads WebKitGTK 4.1 once per process; later calls answer at once. Main thread.
Result<void> load_webkit_library();
// The loaded functions; only after load_webkit_library() succeeded.
const WebKitLibrary& webkit();

}  // namespace orvane::platform::linux_desktop
