/*
 * Implements the desktop input interface with services that fail or answer empty at once, so
 * callers need no special case for a missing desktop. One object serves as key state, synthetic
 * keyboard and foreground window, while hooks are created separately by its factories. Timers and
 * clock keep the base class defaults and work normally.
 */
#include <string>

#include "input/desktop_input.h"

namespace orvane::input {
namespace {

// Shared body of both hooks; the derived classes add only the swallow setter that each interface
// requires.
template <class Base, class Handler>
class AbsentHook : public Base {
 public:
  explicit AbsentHook(std::string reason) : reason_(std::move(reason)) {}
  // The handler is dropped, so it is never called.
  Result<void> install(Handler) override { return fail(reason_); }
  // Returns at once instead of blocking, which ends a pump loop.
  bool pump() override { return false; }
  void remove() override {}
  void wake() override {}

 private:
  std::string reason_;
};

class AbsentKeyboardHook final : public AbsentHook<KeyboardHook, KeyEventHandler> {
 public:
  using AbsentHook::AbsentHook;
  void set_swallowable_keys(std::span<const std::uint32_t>) override {}
};

class AbsentMouseHook final : public AbsentHook<MouseHook, MouseEventHandler> {
 public:
  using AbsentHook::AbsentHook;
  void set_swallowable_buttons(std::span<const config::MouseButton>) override {}
};

// The service bases are inherited privately, so callers reach them only through the accessors,
// whose references last as long as this object.
class DesktopWithoutInput final : public DesktopInput, KeyStateReader, SyntheticKeyboard, ForegroundWindow {
 public:
  explicit DesktopWithoutInput(std::string reason) : reason_(std::move(reason)) {}

  KeyboardHookFactory keyboard_hook_factory() override {
    // The reason is copied into the factory, which therefore does not depend on this object's
    // lifetime.
    return [reason = reason_] { return std::make_unique<AbsentKeyboardHook>(reason); };
  }
  MouseHookFactory mouse_hook_factory() override {
    return [reason = reason_] { return std::make_unique<AbsentMouseHook>(reason); };
  }
  KeyStateReader& key_state() override { return *this; }
  SyntheticKeyboard& synthetic_keyboard() override { return *this; }
  ForegroundWindow& foreground_window() override { return *this; }

  bool is_down(std::uint32_t) override { return false; }
  std::size_t send(std::span<const SyntheticKeyStroke>) override { return 0; }
  std::optional<FocusInfo> capture() override { return std::nullopt; }

 private:
  std::string reason_;
};

}  // namespace

std::unique_ptr<DesktopInput> desktop_without_input(std::string reason) {
  return std::make_unique<DesktopWithoutInput>(std::move(reason));
}

}  // namespace orvane::input
