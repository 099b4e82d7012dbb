/*
 * Sorts each SDL event by type, appends the host events it gives to the caller's list, and returns
 * only what the window itself must do. Two pieces of state tie events together: a key-down decides
 * whether the text after it counts, and motion and button events leave the position that a wheel
 * event reports. Events must therefore come in SDL's order.
 */
#include "hosts/window/WindowInput.h"

#include <cstdlib>

#include "hosts/window/WindowKeys.h"

namespace {

HostEvent KeyEvent(PcKey key) {
  HostEvent event;
  event.type = HostEvent::Type::Key;
  event.key = key;
  return event;
}

HostEvent BreakEvent() {
  HostEvent event;
  event.type = HostEvent::Type::Break;
  return event;
}

// SDL's buttons to the report's: 0 left, 1 middle, 2 right; none for the others.
std::optional<uint8_t> ReportButton(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_MIDDLE:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    default:
      return std::nullopt;
  }
}

// Either Alt key counts here, though the key map takes only the left one as Alt. With Ctrl or
// Shift also held, Enter goes on to the key map.
bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
  const uint16_t mod = key.keysym.mod;
  return key.keysym.scancode == SDL_SCANCODE_RETURN && (mod & KMOD_ALT) != 0 &&
         (mod & (KMOD_CTRL | KMOD_SHIFT)) == 0;
}

}  // namespace

WindowInput::WindowAction WindowInput::Take(const SDL_Event& event, const Viewport& viewport,
                                            std::vector<HostEvent>& out) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return KeyDown(event.key, out);
    case SDL_TEXTINPUT:
      TextInput(event.text, out);
      break;
    case SDL_MOUSEMOTION:
      MouseMotion(PagePointAt(viewport, event.motion.x, event.motion.y), out);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      MouseButton(event.button, PagePointAt(viewport, event.button.x, event.button.y), out);
      break;
    case SDL_MOUSEWHEEL:
      MouseWheel(event.wheel, out);
      break;
    case SDL_QUIT:  // the window's close button: the user wants the program to end now
      out.push_back(BreakEvent());
      break;
    default:
      break;
  }
  return WindowAction::None;
}

WindowInput::WindowAction WindowInput::KeyDown(const SDL_KeyboardEvent& key,
                                               std::vector<HostEvent>& out) {
  // Cleared first, so that every key-down that does not ask for text also cancels what an earlier
  // one left pending.
  take_text_ = false;
  if (IsFullScreenToggle(key)) {
    // A held Alt-Enter switches once; its repeats are swallowed, or the window would flip back and
    // forth.
    return key.repeat == 0 ? WindowAction::ToggleFullScreen : WindowAction::None;
  }
  const WindowKey pc = KeyForKeyDown(key.keysym);
  switch (pc.kind) {
    case WindowKey::Kind::Nothing:
      break;
    case WindowKey::Kind::Key:
      out.push_back(KeyEvent(pc.key));
      break;
    case WindowKey::Kind::Text:
      take_text_ = true;
      break;
    case WindowKey::Kind::Break:
      out.push_back(BreakEvent());
      break;
  }
  return WindowAction::None;
}

void WindowInput::TextInput(const SDL_TextInputEvent& text, std::vector<HostEvent>& out) {
  if (!take_text_) return;
  // One key-down admits one text event, whose text may still give several keys.
  take_text_ = false;
  for (const PcKey& key : KeysForText(text.text)) out.push_back(KeyEvent(key));
}

// Reported only when the units change, as the terminal reports only a change of cell.
void WindowInput::MouseMotion(const PagePoint& point, std::vector<HostEvent>& out) {
  // With no position stored yet, the first motion is always reported.
  if (pointer_ && pointer_->x_units == point.x_units && pointer_->y_units == point.y_units) return;
  pointer_ = point;
  out.push_back(PointerEvent(MouseReport::Kind::Motion, point));
}

void WindowInput::MouseButton(const SDL_MouseButtonEvent& button, const PagePoint& point,
                              std::vector<HostEvent>& out) {
  const std::optional<uint8_t> which = ReportButton(button.button);
  if (!which) return;
  // Stored so that a motion within the same units after the click is not reported again.
  pointer_ = point;
  const auto kind =
      button.state == SDL_PRESSED ? MouseReport::Kind::Press : MouseReport::Kind::Release;
  out.push_back(PointerEvent(kind, point, *which));
}

void WindowInput::MouseWheel(const SDL_MouseWheelEvent& wheel, std::vector<HostEvent>& out) {
  // A flipped wheel reports its sign reversed: y = -2 becomes 2 notches, sent as two WheelUp
  // events. A purely horizontal turn has y = 0 and sends nothing.
  const int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  const auto kind = notches > 0 ? MouseReport::Kind::WheelUp : MouseReport::Kind::WheelDown;
  const PagePoint point = pointer_.value_or(PagePoint{});
  for (int notch = 0; notch < std::abs(notches); ++notch) out.push_back(PointerEvent(kind, point));
}
