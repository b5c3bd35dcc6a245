#pragma once
// The application's icon in the notification area. Events arrive on the
// main thread with the click position in physical pixels.
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"

namespace orvane::platform {

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { pressed, released };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::click;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::released;
  double x = 0;  // physical pixels
  double y = 0;
};

using TrayEventHandler = std::function<void(const TrayEvent& event)>;

struct TrayIconSpec {
  std::string id;
  std::vector<unsigned char> png;  // the icon image
  std::string tooltip;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Shows the icon. Fails with the image decoder's reason when the PNG does
  // not decode, and when the desktop has no notification area.
  virtual Result<void> create(const TrayIconSpec& definition, TrayEventHandler handler) = 0;
  virtual Result<void> set_tooltip(const std::string& tooltip) = 0;
  virtual void remove() = 0;
};

}  // namespace orvane::platform
