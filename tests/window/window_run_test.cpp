// The whole program in a window under SDL's offscreen video driver, so that no desktop is
// needed: SDL events pushed into the window's queue as a user's keys and mouse would put them
// there, the machine's frames watched on their way to the window, and the window's pixels
// compared with the renderer's picture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Quendrel.h"
#include "display/window/PageRenderer.h"
#include "display/window/PictureScaler.h"
#include "hosts/window/WindowHost.h"
#include "launcher/ProgramRun.h"
#include "platform/bios/Display.h"
#include "support/TestDrive.h"
#include "window/WindowFixtures.h"

namespace {

constexpr uint64_t kStepTimeoutMicros = 30'000'000;

std::string RowText(const TextFrame& frame, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    text.push_back(static_cast<char>(frame.cells[(row * 80 + column) * 2]));
  }
  return text;
}

// The attribute of the cell where `text` starts on the page, or -1.
int AttributeAt(const TextFrame& frame, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    const std::size_t at = RowText(frame, row).find(text);
    if (at != std::string::npos) return frame.cells[(row * 80 + static_cast<int>(at)) * 2 + 1];
  }
  return -1;
}

void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

void PushKey(SDL_Scancode code, SDL_Keycode sym, uint16_t mod, const char* text = nullptr) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym = SDL_Keysym{code, sym, mod, 0};
  Push(key);
  if (text == nullptr) return;
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
  Push(typed);
}

void PushMotion(int x, int y) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = x;
  motion.motion.y = y;
  Push(motion);
}

void PushQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
}

// One step of the user's part: once the frame shows what `ready` looks for, `act` pushes the
// events.
struct Step {
  const char* name;
  std::function<bool(const TextFrame&)> ready;
  std::function<void(const TextFrame&)> act;
};

// The window host as the machine sees it, with the user's steps played in between: each wait
// first looks whether the frame shown calls for the next step.
class UserAtTheWindow final : public HostPort {
 public:
  UserAtTheWindow(WindowHost& window, std::vector<Step> steps)
      : window_(window), steps_(std::move(steps)), step_started_(window.GetClock().NowMicros()) {}

  Clock& GetClock() override { return window_.GetClock(); }
  void Present(const TextFrame& frame) override {
    last_ = frame;
    window_.Present(frame);
  }
  void Wake() override { window_.Wake(); }
  void SetTitle(std::string_view title) override { window_.SetTitle(title); }

  void WaitForEvents(uint64_t deadline, const WaitReason& reason,
                     std::vector<HostEvent>& out) override {
    const uint64_t now = GetClock().NowMicros();
    if (next_ < steps_.size() && steps_[next_].ready(last_)) {
      steps_[next_++].act(last_);
      step_started_ = now;
    } else if (next_ < steps_.size() && now - step_started_ > kStepTimeoutMicros && !gave_up_) {
      ADD_FAILURE() << "never came: " << steps_[next_].name
                    << "\nlast row 24: " << RowText(last_, 23);
      gave_up_ = true;
      PushQuit();
    }
    window_.WaitForEvents(deadline, reason, out);
  }

  std::size_t StepsDone() const { return next_; }
  const TextFrame& LastFrame() const { return last_; }

 private:
  WindowHost& window_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  uint64_t step_started_;
  bool gave_up_ = false;
  TextFrame last_;
};

SDL_Window* TheWindow() {
  for (uint32_t id = 1; id < 64; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

// Lets the window put the last frame on the screen (at most 60 frames a second).
void LetTheWindowDraw(WindowHost& window) {
  std::vector<HostEvent> ignored;
  const uint64_t until = window.GetClock().NowMicros() + 100'000;
  while (window.GetClock().NowMicros() < until) window.WaitForEvents(until, {}, ignored);
}

// The window's pixels where the picture is, against the renderer's picture scaled the same way.
int WrongPixels(SDL_Window* window, const TextFrame& frame, Scale scale = Scale::Fit) {
  PagePicture picture;
  RenderPage(PackagedFont(), frame, BlinkPhases{}, picture);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return -1;
  const Viewport viewport = FitPicture(surface->w, surface->h, Aspect::SquareDots, scale);
  std::vector<uint32_t> expected(static_cast<std::size_t>(surface->w * surface->h));
  PictureScaler(viewport).Draw(picture, PixelRect{0, 0, kPictureWidth, kPictureHeight},
                               PixelTarget{expected.data(), surface->w});
  int wrong = 0;
  for (int y = viewport.y; y < viewport.y + viewport.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = viewport.x; x < viewport.x + viewport.width; ++x) {
      uint8_t r, g, b;
      SDL_GetRGB(row[x], surface->format, &r, &g, &b);
      const uint32_t want = expected[static_cast<std::size_t>(y * surface->w + x)];
      if (((uint32_t{r} << 16) | (uint32_t{g} << 8) | b) != (want & 0xFFFFFF)) ++wrong;
    }
  }
  return wrong;
}

TEST(WindowRun, KeysAndMouseReachTheProgramAndClosingTheWindowEndsItWith255) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TestDrive drive;
  drive.Write("A.VOC", Bytes(100, 0));
  drive.Write("B.VOC", Bytes(100, 0));
  RealClock clock;
  std::string error;
  const std::unique_ptr<WindowHost> window = WindowHost::Open(clock, WindowOptions{}, error);
  ASSERT_TRUE(window) << error;

  int bar = -1;  // the attribute of the picker's bar
  const std::vector<Step> steps = {
      {"the main screen",
       [](const TextFrame& f) { return RowText(f, 23).starts_with("Sound Blaster Mode"); },
       [](const TextFrame&) { PushKey(SDL_SCANCODE_EQUALS, '=', KMOD_LSHIFT, "+"); }},
      {"the speed after +, a character typed as text",
       [](const TextFrame& f) { return RowText(f, 0).find("Speed") != std::string::npos; },
       [](const TextFrame&) { PushKey(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE); }},
      {"the picker, opened with Tab, its bar on the first entry",
       [](const TextFrame& f) {
         return AttributeAt(f, "B.VOC") >= 0 && AttributeAt(f, "A.VOC") != AttributeAt(f, "B.VOC");
       },
       [&](const TextFrame& f) {
         bar = AttributeAt(f, "A.VOC");
         PushMotion(360, 208);
         PushMotion(360, 208 + 3 * 16);  // three rows down: past the picker's dead zone
       }},
      {"the bar on the second entry, moved by the mouse",
       [&](const TextFrame& f) { return AttributeAt(f, "B.VOC") == bar; },
       [](const TextFrame&) { PushQuit(); }},
  };
  UserAtTheWindow user(*window, steps);
  MachineRecord record;
  record.config = drive.Config();
  record.host = &user;
  const ProgramOutcome outcome = RunProgram(record, QuendrelMain);

  EXPECT_EQ(user.StepsDone(), steps.size());
  EXPECT_EQ(outcome.exit_code, 255);
  EXPECT_EQ(outcome.end_signal, 0);
  constexpr BlinkPhases kOff{false, false};
  ASSERT_TRUE(ChangedCells(PackagedFont(), user.LastFrame(), {}, user.LastFrame(), kOff).none())
      << "the last frame looks the same in every blink phase";
  window->Present(user.LastFrame());
  LetTheWindowDraw(*window);
  EXPECT_EQ(WrongPixels(TheWindow(), user.LastFrame()), 0)
      << "the window shows what the renderer draws";
  FinishRun(record, outcome);
}

}  // namespace

namespace {

// With no sound to be had, the window's title says so while the program runs, as a terminal's
// does.
TEST(WindowRun, NoSoundIsToldInTheWindowTitle) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "no-such-system", 1);
  TestDrive drive;
  RealClock clock;
  std::string error;
  const std::unique_ptr<WindowHost> window = WindowHost::Open(clock, WindowOptions{}, error);
  ASSERT_TRUE(window) << error;
  std::string title_on_main_screen;
  const std::vector<Step> steps = {
      {"the main screen",
       [](const TextFrame& f) { return RowText(f, 23).starts_with("Sound Blaster Mode"); },
       [&](const TextFrame&) {
         title_on_main_screen = SDL_GetWindowTitle(TheWindow());
         PushQuit();
       }},
  };
  UserAtTheWindow user(*window, steps);
  MachineRecord record;
  record.config = drive.Config();
  record.config.audio = "sdl";
  record.host = &user;
  const ProgramOutcome outcome = RunProgram(record, QuendrelMain);
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(user.StepsDone(), steps.size());
  EXPECT_TRUE(title_on_main_screen.starts_with("Quendrel: ")) << title_on_main_screen;
  EXPECT_NE(title_on_main_screen.find("no-such-system"), std::string::npos)
      << "the title names the audio system tried: " << title_on_main_screen;
  FinishRun(record, outcome);
}

TEST(WindowRun, AfterAnErrorTheLastFrameStaysUntilAKey) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  RealClock clock;
  std::string error;
  const std::unique_ptr<WindowHost> window = WindowHost::Open(clock, WindowOptions{}, error);
  ASSERT_TRUE(window) << error;
  const auto start = std::chrono::steady_clock::now();
  std::thread user([] {
    PushMotion(10, 10);  // moving the mouse does not close it
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    PushKey(SDL_SCANCODE_SPACE, ' ', KMOD_NONE, " ");
  });
  window->ShowUntilDismissed(BlankFrame(), "ended with exit code 1");
  user.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(std::string(SDL_GetWindowTitle(TheWindow())), "Quendrel - ended with exit code 1");
}

}  // namespace

namespace {

// Updates sent to the desktop while the window waits for a second with `frame` on show.
uint64_t UpdatesInASecond(const TextFrame& frame) {
  RealClock clock;
  std::string error;
  const std::unique_ptr<WindowHost> window = WindowHost::Open(clock, WindowOptions{}, error);
  EXPECT_TRUE(window) << error;
  if (!window) return 0;
  window->Present(frame);
  std::vector<HostEvent> ignored;
  const uint64_t until = clock.NowMicros() + 1'000'000;
  while (clock.NowMicros() < until) window->WaitForEvents(until, {}, ignored);
  return window->UpdatesSent();
}

// Nothing changes, nothing is sent; the cursor's blink (every 8 of the VGA's 70 frames a
// second) sends its one cell each time it changes.
TEST(WindowRun, WaitingSendsOnlyTheBlinksThatShow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TextFrame still = BlankFrame();
  PutCell(still, 3, 3, 'Q', 0x1F);
  EXPECT_EQ(UpdatesInASecond(still), 1u) << "the first frame only";
  TextFrame cursor = still;
  cursor.cursor_start = 6;
  cursor.cursor_end = 7;
  const uint64_t updates = UpdatesInASecond(cursor);
  EXPECT_GE(updates, 1u + 4) << "the cursor blinks";
  EXPECT_LE(updates, 1u + 9) << "at the VGA's rate, not faster";
}

}  // namespace

namespace {

// Alt-Enter fills the screen. The offscreen driver's screen is 1024 x 768, where twice the
// picture does not fit: fitted, the picture spans its width; at whole multiples it stays once,
// in wide bars. Either way the window shows the scaler's picture.
TEST(WindowRun, FullScreenIsFilledWhenFittedAndAtWholeMultiplesWhenAsked) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TextFrame frame = BlankFrame();
  PutCell(frame, 0, 0, 'Q', 0x1F);
  PutCell(frame, 40, 12, 0xDB, 0x4E);
  PutCell(frame, 79, 24, 0xB1, 0x2A);
  for (const Scale scale : {Scale::Fit, Scale::WholeMultiple}) {
    RealClock clock;
    std::string error;
    WindowOptions options;
    options.scale = scale;
    const std::unique_ptr<WindowHost> window = WindowHost::Open(clock, options, error);
    ASSERT_TRUE(window) << error;
    window->Present(frame);
    LetTheWindowDraw(*window);
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    LetTheWindowDraw(*window);
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0) << SDL_GetError();
    ASSERT_LT(screen.w, 2 * kPictureWidth) << "a screen where twice the picture does not fit";
    const SDL_Surface* surface = SDL_GetWindowSurface(TheWindow());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, screen.w);
    EXPECT_EQ(surface->h, screen.h);
    const Viewport viewport = FitPicture(surface->w, surface->h, Aspect::SquareDots, scale);
    EXPECT_EQ(viewport.width, scale == Scale::Fit ? screen.w : kPictureWidth);
    EXPECT_EQ(WrongPixels(TheWindow(), frame, scale), 0)
        << (scale == Scale::Fit ? "fitted" : "whole multiples");
  }
}

}  // namespace
