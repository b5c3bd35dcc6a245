#pragma once
#include <memory>

#include "input/desktop_input.h"
#include "input/x11/x11_connection.h"

namespace orvane::input::x11 {

std::unique_ptr<KeyboardHook> make_keyboard_hook(std::shared_ptr<OwnInjections> own,
                                                 std::shared_ptr<TrackedKeys> tracked);
std::unique_ptr<MouseHook> make_mouse_hook();

}  // namespace orvane::input::x11
