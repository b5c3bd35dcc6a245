#include "app/application.h"

namespace orvane::app {

Application::Application(ApplicationServices services)
    : events(services.windows),
      deep_links(*services.windows, std::move(services.deep_link_schemes)),
      handle{.windows = *services.windows,
             .events = events,
             .runtime = services.runtime,
             .states = states,
             .opener = services.opener,
             .autostart = services.autostart,
             .credentials = services.credentials,
             .deep_links = deep_links,
             .launch_args = std::move(services.launch_args),
             .window_state_file = std::move(services.window_state_file),
             .request_exit = std::move(services.request_exit)},
      framework({.windows = *services.windows,
                 .opener = services.opener,
                 .autostart = services.autostart,
                 .restart = std::move(services.restart),
                 .exit = handle.request_exit}) {}

}  // namespace orvane::app
