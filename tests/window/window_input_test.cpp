// SDL's input events as the window host hands them to the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/window/WindowInput.h"

namespace {

const Viewport kOnce{0, 0, 720, 400};  // 9 x 16 window pixels a cell

// `code` is the key's place on the keyboard and `sym` what the layout puts there. `repeat` is
// nonzero for the key-downs that SDL sends while a key is held.
SDL_Event KeyDown(SDL_Scancode code, SDL_Keycode sym, uint16_t mod = KMOD_NONE,
                  uint8_t repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

// The event starts as zeros and the copy stops one byte early, so the text always ends in a null,
// even when it is cut to fit.
SDL_Event Text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event Motion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// The type and the state both tell a press from a release, and they are kept in agreement as in
// SDL's own events.
SDL_Event Button(uint8_t button, bool pressed, int x, int y) {
  SDL_Event event{};
  event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// Positive notches turn away from the user. With `flipped`, SDL reports the opposite sign, so one
// positive flipped notch is expected as a turn down.
SDL_Event Wheel(int notches, bool flipped = false) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = notches;
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return event;
}

SDL_Event Quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

// The host events as text: "k(c,s)" a key, "B" Break, "m<kind>(x,y)" a mouse report.
std::string Describe(const std::vector<HostEvent>& events) {
  // Events are parted by single spaces, and no events give an empty string, which is how the cases
  // say that nothing reaches the machine.
  std::string text;
  for (const HostEvent& event : events) {
    if (!text.empty()) text += ' ';
    switch (event.type) {
      case HostEvent::Type::Key:
        text +=
            "k(" + std::to_string(event.key.character) + "," + std::to_string(event.key.scan) + ")";
        break;
      case HostEvent::Type::Break:
        text += "B";
        break;
      // The braces are needed: without them the jump to the Terminate case would pass over the
      // initialisation of `m`, which C++ does not allow.
      case HostEvent::Type::Mouse: {
        // Indexed by the value of MouseReport::Kind, so the names must stay in the order of that
        // enumeration.
        static const char* kKinds[] = {"move", "press", "release", "up", "down"};
        const MouseReport& m = event.mouse;
        text += std::string("m") + kKinds[static_cast<int>(m.kind)];
        if (m.kind == MouseReport::Kind::Press || m.kind == MouseReport::Kind::Release) {
          text += std::to_string(m.button);
        }
        // A report without driver units shows as -1,-1. The cell is printed as reported, and the
        // cases expect it to count from 1.
        text += "(" + std::to_string(m.units ? m.units->x : -1) + "," +
                std::to_string(m.units ? m.units->y : -1) + " cell " + std::to_string(m.column) +
                "," + std::to_string(m.row) + ")";
        break;
      }
      case HostEvent::Type::Terminate:
        text += "T";
        break;
    }
  }
  return text;
}

// The mouse cases follow from 720 x 400 pixels standing for 640 x 200 driver units. Pixel 359,207
// is unit 359 * 640 / 720 = 319 and 207 * 200 / 400 = 103, in column 359 / 9 + 1 = 40 and row 207
// / 16 + 1 = 13. Pixel 359,206 also gives 319,103, so it adds no report, while 360 starts unit 320
// and column 41.
TEST(WindowInputTest, EventsBecomeTheMachinesKeysAndMouseReports) {
  const struct {
    const char* name;
    std::vector<SDL_Event> events;
    std::string expected;
  } cases[] = {
      {"a letter's character comes with its text",
       {KeyDown(SDL_SCANCODE_A, 'a'), Text("a")},
       "k(97,30)"},
      {"Shift with = types +",
       {KeyDown(SDL_SCANCODE_EQUALS, '=', KMOD_LSHIFT), Text("+")},
       "k(43,13)"},
      {"a dead key and the letter after it give one character",
       {KeyDown(SDL_SCANCODE_LEFTBRACKET, '['), KeyDown(SDL_SCANCODE_E, 'e'), Text("\xC3\xA9")},
       "k(130,0)"},
      {"text after a key that gave its own code is not typed twice",
       {KeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), Text("7")},
       "k(55,71)"},
      {"text without a key-down (an input method's) is not typed", {Text("x")}, ""},
      {"Enter", {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN)}, "k(13,28)"},
      {"Alt-Enter is the window's, not the PC's",
       {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)},
       ""},
      {"Ctrl-C", {KeyDown(SDL_SCANCODE_C, 'c', KMOD_LCTRL)}, "B"},
      {"the window's close", {Quit()}, "B"},
      {"motion in driver units, reported when they change",
       {Motion(359, 207), Motion(359, 206), Motion(360, 206)},
       "mmove(319,103 cell 40,13) mmove(320,103 cell 41,13)"},
      {"buttons at their place; the fourth is not a PC's",
       {Button(SDL_BUTTON_RIGHT, true, 9, 16), Button(SDL_BUTTON_RIGHT, false, 9, 16),
        Button(SDL_BUTTON_X1, true, 9, 16)},
       "mpress2(8,8 cell 2,2) mrelease2(8,8 cell 2,2)"},
      {"wheel notches at the last place",
       {Motion(0, 0), Wheel(2), Wheel(1, true)},
       "mmove(0,0 cell 1,1) mup(0,0 cell 1,1) mup(0,0 cell 1,1) mdown(0,0 cell 1,1)"},
  };
  // A new WindowInput for each case keeps a waiting key or the last mouse place from leaking into
  // the next. Within a case one object takes all the events, since a text needs the key-down
  // before it and a wheel turn the motion before it.
  for (const auto& c : cases) {
    WindowInput input;
    std::vector<HostEvent> out;
    // The returned window action is not looked at here; the Alt-Enter test below covers it.
    for (const SDL_Event& event : c.events) input.Take(event, kOnce, out);
    EXPECT_EQ(Describe(out), c.expected) << c.name;
  }
}

TEST(WindowInputTest, AltEnterTogglesFullScreenOncePerPress) {
  WindowInput input;
  std::vector<HostEvent> out;
  using Action = WindowInput::WindowAction;
  EXPECT_EQ(input.Take(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), kOnce, out),
            Action::ToggleFullScreen);
  // The same key with the repeat mark set. If it toggled too, holding the keys down would flip the
  // window back and forth.
  EXPECT_EQ(input.Take(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 1), kOnce, out),
            Action::None)
      << "held down";
  EXPECT_EQ(
      input.Take(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT | KMOD_LCTRL), kOnce, out),
      Action::None)
      << "with Ctrl it is the PC's";
  // Enter alone asks nothing of the window, even right after the Alt presses: the modifiers come
  // from the event itself.
  EXPECT_EQ(input.Take(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN), kOnce, out), Action::None);
}

}  // namespace
