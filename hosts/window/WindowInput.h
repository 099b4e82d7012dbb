// SDL's input events to the machine's host events: keys through the window's key map (with the
// character of a key-down taken from the SDL_TEXTINPUT that follows it), the pointer's pixels
// to the mouse driver's units, the window's close to Ctrl-Break.
//
// Pure apart from SDL's event types: the window host feeds it every event it takes.
#pragma once

#include <SDL_events.h>

#include <optional>
#include <vector>

#include "display/window/WindowLayout.h"
#include "platform/host/HostPort.h"

class WindowInput {
 public:
  // What the window itself must do for an event, beside the host events it gives.
  enum class WindowAction {
    None,
    ToggleFullScreen,  // Alt-Enter, which the PC does not get
  };

  // Appends what `event` gives to `out`; `viewport` is where the picture is in the window.
  WindowAction Take(const SDL_Event& event, const Viewport& viewport, std::vector<HostEvent>& out);

 private:
  WindowAction KeyDown(const SDL_KeyboardEvent& key, std::vector<HostEvent>& out);
  void TextInput(const SDL_TextInputEvent& text, std::vector<HostEvent>& out);
  void MouseMotion(const PagePoint& point, std::vector<HostEvent>& out);
  void MouseButton(const SDL_MouseButtonEvent& button, const PagePoint& point,
                   std::vector<HostEvent>& out);
  void MouseWheel(const SDL_MouseWheelEvent& wheel, std::vector<HostEvent>& out);

  bool take_text_ = false;            // the key-down before left its character to SDL_TEXTINPUT
  std::optional<PagePoint> pointer_;  // where the last report put the pointer
};
