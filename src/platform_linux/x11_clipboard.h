#pragma once
// The X desktop's CLIPBOARD selection. X has no clipboard storage: the
// program that copied keeps the data and hands it to whoever asks. So this
// clipboard runs an owner of its own on the thread "clipboard-owner", with
// its own display connection and a hidden window, that serves what we put on
// the clipboard (large data incrementally) until another program takes it.
// Reading asks the current owner for each format in turn.
#include <memory>

#include "core/result.h"
#include "platform/clipboard.h"

namespace orvane::platform::linux_desktop {

class X11Clipboard final : public Clipboard {
 public:
  // Fails when there is no X display.
  static Result<std::unique_ptr<X11Clipboard>> open();
  ~X11Clipboard() override;

  ClipboardSnapshot snapshot() override;
  Result<void> write_snapshot(const ClipboardSnapshot& snapshot) override;
  Result<std::optional<std::string>> read_text() override;
  Result<void> set_text(std::string_view text) override;
  // Offered and read as "image/png".
  Result<ClipboardImage> read_image() override;
  Result<void> set_image(const ClipboardImage& image) override;
  // Offered as "text/uri-list", "x-special/gnome-copied-files" and
  // "UTF8_STRING"; each paste first checks that the paths still name the
  // held files. At destruction, a clipboard manager that owns
  // CLIPBOARD_MANAGER is asked to keep them (at most 2 s).
  Result<void> set_files(std::vector<ClipboardFile> files,
                         std::shared_ptr<const std::atomic<bool>> withdrawn) override;

  class Owner;

 private:
  explicit X11Clipboard(std::unique_ptr<Owner> owner);
  std::unique_ptr<Owner> owner_;
};

// Typing through XTest. X has no key for most characters, so each character
// without one is bound to a spare key code for the moment it is typed.
class X11UnicodeKeyboard final : public UnicodeKeyboard {
 public:
  static Result<std::unique_ptr<X11UnicodeKeyboard>> open();
  ~X11UnicodeKeyboard() override;
  std::size_t type_units(std::u16string_view units) override;

  struct Parts;

 private:
  explicit X11UnicodeKeyboard(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace orvane::platform::linux_desktop
