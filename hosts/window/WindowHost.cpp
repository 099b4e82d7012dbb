#include "hosts/window/WindowHost.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "display/window/PageRenderer.h"
#include "display/window/PictureScaler.h"
#include "display/window/VgaBlink.h"
#include "hosts/window/DisplayLoss.h"
#include "hosts/window/SignalEvents.h"
#include "hosts/window/WindowInput.h"
#include "platform/host/Signals.h"

namespace {

constexpr uint64_t kFrameMicros = 1'000'000 / 60;
constexpr int kWakeCode = 0;  // the user event's code for Wake(); any other is a signal
// The window's frame and title bar take some of the desktop's usable height, which SDL cannot
// tell before the window is shown: the first size leaves this much for them.
constexpr int kFrameAllowance = 64;
constexpr int kMinimumWidth = kPictureWidth / 2;
constexpr int kMinimumHeight = kPictureHeight / 2;
constexpr BlinkPhases kBothOn{true, true};
constexpr BlinkPhases kBothOff{false, false};

// SDL's drivers that draw a window surface of their own (X11's shared memory images): told
// to use it, they send the desktop only the rectangles that changed, where a texture would
// redraw the whole window for every cell. Other drivers keep SDL's choice.
void PreferOwnWindowSurface() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver == "x11" || driver == "offscreen" || driver == "dummy") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
}

// SDL falls back to its offscreen driver when there is no desktop, and a window nobody can
// see would keep the program running unseen: the drivers without a screen are taken only when
// SDL_VIDEODRIVER asks for them (as the tests do).
bool OnADesktop() {
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && driver == asked;
}

// Without a display to connect to, SDL's drivers would only print their own complaints.
bool DesktopNamed() {
  return std::getenv("SDL_VIDEODRIVER") != nullptr || std::getenv("DISPLAY") != nullptr ||
         std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool StartVideo(std::string& error) {
  if (!DesktopNamed()) {
    error =
        "cannot open a window: there is no desktop (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // The terminal's signals stay the host's own, and an idle text program lets the screen
  // saver run and the desktop compose its window as any other.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Quendrel");
  CatchDisplayLoss();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  if (!OnADesktop()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "cannot open a window: there is no desktop (no X11 or Wayland display answers)";
    return false;
  }
  PreferOwnWindowSurface();
  return true;
}

// The largest whole multiple of the picture that fits the desktop's usable area, whatever the
// scale: a window that opens at its best size shows every dot alike.
Viewport FirstSize(Aspect aspect) {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  const Viewport fit =
      FitPicture(usable.w, usable.h - kFrameAllowance, aspect, Scale::WholeMultiple);
  if (fit.width >= kPictureWidth) return fit;
  // One times the picture, whose height is less than its width in either shape.
  return FitPicture(kPictureWidth, kPictureWidth, aspect, Scale::WholeMultiple);
}

}  // namespace

struct WindowHost::Session {
  Session(Clock& clock, const WindowOptions& options, VgaFont font)
      : clock(clock), options(options), font(font), start_micros(clock.NowMicros()) {}

  ~Session() {
    signals.reset();
    if (wake_fd >= 0) close(wake_fd);
    if (DisplayLost()) {  // nothing can be taken down on a server that is gone
      GiveUpLostDisplay();
      return;
    }
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  Clock& clock;
  WindowOptions options;
  VgaFont font;
  uint64_t start_micros;  // the blinks count the display's frames from here
  SDL_Window* window = nullptr;
  uint32_t user_event = 0;
  std::atomic<bool> wake_pending{false};
  // On X11 the wait sleeps on the server's connection and on `wake_fd` (an eventfd that Wake()
  // and the signals count up), after one look at the events: SDL_WaitEventTimeout reads the
  // connection three times over for every wait.
  int x_connection = -1;
  int wake_fd = -1;
  std::unique_ptr<SignalEvents> signals;

  TextFrame pending;
  bool frame_pending = false;
  TextFrame shown;
  BlinkPhases shown_phases;
  bool frame_shown = false;
  bool blinks = false;  // the frame shown has a cell that a blink phase changes
  uint64_t next_blink_micros = 0;
  uint64_t last_frame_micros = 0;

  PagePicture picture;
  // The whole window in XRGB8888, for a window surface of another format; a surface of that
  // format (X11's on a 24-bit screen) is drawn into straight away.
  std::vector<uint32_t> canvas;
  int canvas_width = 0;
  int canvas_height = 0;
  bool in_place = false;
  Viewport viewport;
  PictureScaler scaler{Viewport{}};
  bool redraw_all = true;
  uint64_t updates_sent = 0;

  WindowInput input;

  bool Open(std::string& error) {
    const Viewport size = FirstSize(options.aspect);
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              size.width, size.height, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window, kMinimumWidth, kMinimumHeight);
    WatchForDisplayLoss(window);
    user_event = SDL_RegisterEvents(1);
    if (user_event == static_cast<uint32_t>(-1)) {
      error = "cannot open a window: SDL has no event type left";
      return false;
    }
    SDL_StartTextInput();
    x_connection = WatchedConnection();
    if (x_connection >= 0) {
      wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wake_fd < 0) x_connection = -1;  // SDL's own wait then
    }
    signals = SignalEvents::Start(user_event, wake_fd, error);
    return signals != nullptr;
  }

  // --- Drawing ----------------------------------------------------------------------------

  static bool DrawnInPlace(const SDL_Surface* surface) {
    return surface->format->format == SDL_PIXELFORMAT_XRGB8888 && surface->pitch % 4 == 0;
  }

  void Resize(const SDL_Surface* surface) {
    canvas_width = surface->w;
    canvas_height = surface->h;
    in_place = DrawnInPlace(surface);
    if (in_place) {
      canvas = std::vector<uint32_t>();
    } else {
      canvas.assign(
          static_cast<std::size_t>(canvas_width) * static_cast<std::size_t>(canvas_height), 0);
    }
    viewport = FitPicture(canvas_width, canvas_height, options.aspect, options.scale);
    scaler = PictureScaler(viewport);
    redraw_all = true;
  }

  PixelTarget Target(SDL_Surface* surface) {
    if (in_place) {
      return PixelTarget{static_cast<uint32_t*>(surface->pixels), surface->pitch / 4};
    }
    return PixelTarget{canvas.data(), canvas_width};
  }

  // Brings the surface up to date with what was drawn into `rect` of the target.
  void Publish(SDL_Surface* surface, const PixelRect& rect) {
    if (in_place || rect.width <= 0 || rect.height <= 0) return;
    const uint32_t* from = canvas.data() + rect.y * canvas_width + rect.x;
    uint8_t* to = static_cast<uint8_t*>(surface->pixels) + rect.y * surface->pitch +
                  rect.x * surface->format->BytesPerPixel;
    SDL_ConvertPixels(rect.width, rect.height, SDL_PIXELFORMAT_XRGB8888, from, canvas_width * 4,
                      surface->format->format, to, surface->pitch);
  }

  void SendWhole(SDL_Surface* surface) {
    const PixelTarget target = Target(surface);
    for (int y = 0; y < canvas_height; ++y) {  // the bars around the picture
      uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
      std::fill(line, line + canvas_width, 0xFF000000u);
    }
    scaler.Draw(picture, PixelRect{0, 0, kPictureWidth, kPictureHeight}, target);
    Publish(surface, PixelRect{0, 0, canvas_width, canvas_height});
    SDL_UpdateWindowSurface(window);
    ++updates_sent;
    redraw_all = false;
  }

  void SendCells(SDL_Surface* surface, const CellDamage& cells) {
    const PixelTarget target = Target(surface);
    std::vector<SDL_Rect> rects;
    for (const PixelRect& dots : DamagedDots(cells)) {
      const PixelRect drawn = scaler.Draw(picture, dots, target);
      if (drawn.width <= 0 || drawn.height <= 0) continue;
      Publish(surface, drawn);
      rects.push_back(SDL_Rect{drawn.x, drawn.y, drawn.width, drawn.height});
    }
    if (rects.empty()) return;
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    ++updates_sent;
  }

  void Remember(const TextFrame& frame, BlinkPhases phases, uint64_t now) {
    shown = frame;
    shown_phases = phases;
    frame_shown = true;
    blinks = ChangedCells(font, shown, kBothOn, shown, kBothOff).any();
    next_blink_micros = start_micros + NextBlinkChangeMicros(now - start_micros);
  }

  // Puts `frame` on the screen as it looks at `now`: only the cells that look different from
  // what the window shows, or all of it after a resize.
  void Draw(const TextFrame& frame, uint64_t now) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;  // tried again at the next exposure or frame
    if (surface->w != canvas_width || surface->h != canvas_height ||
        DrawnInPlace(surface) != in_place) {
      Resize(surface);
    }
    const BlinkPhases phases = BlinkPhasesAt(now - start_micros);
    const CellDamage cells = redraw_all || !frame_shown
                                 ? CellDamage().set()
                                 : ChangedCells(font, shown, shown_phases, frame, phases);
    RenderCells(font, frame, phases, cells, picture);
    Remember(frame, phases, now);
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    if (redraw_all) {
      SendWhole(surface);
    } else {
      SendCells(surface, cells);
    }
    if (locked) SDL_UnlockSurface(surface);
  }

  bool FrameDue(uint64_t now) const {
    return !frame_shown || now - last_frame_micros >= kFrameMicros;
  }

  void Refresh(uint64_t now) {
    if (DisplayLost()) return;
    if (frame_pending && FrameDue(now)) {
      Draw(pending, now);
      frame_pending = false;
      last_frame_micros = now;
    } else if (frame_shown && (redraw_all || (blinks && now >= next_blink_micros))) {
      Draw(shown, now);
    }
  }

  uint64_t NextWakeUp(uint64_t deadline) const {
    uint64_t until = deadline;
    if (frame_pending) until = std::min(until, last_frame_micros + kFrameMicros);
    if (frame_shown && blinks) until = std::min(until, next_blink_micros);
    return until;
  }

  // --- Events -----------------------------------------------------------------------------

  void ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  void WindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        redraw_all = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        // The window surface still holds the picture: the desktop only needs it again.
        if (!redraw_all && frame_shown) SDL_UpdateWindowSurface(window);
        break;
      default:
        break;
    }
  }

  // Returns true for a Wake().
  bool UserEvent(const SDL_UserEvent& user, std::vector<HostEvent>& out) {
    if (user.code == kWakeCode) {
      wake_pending = false;
      return true;
    }
    out.push_back(SignalEvent(user.code));
    return false;
  }

  // Returns true for a Wake().
  bool Handle(const SDL_Event& event, std::vector<HostEvent>& out) {
    if (event.type == user_event) return UserEvent(event.user, out);
    if (event.type == SDL_WINDOWEVENT) {
      WindowEvent(event.window);
    } else if (input.Take(event, viewport, out) == WindowInput::WindowAction::ToggleFullScreen) {
      ToggleFullScreen();
    }
    return false;
  }

  void Wait(uint64_t deadline, std::vector<HostEvent>& out) {
    const std::size_t events_before = out.size();
    bool woken = false;
    for (;;) {
      if (DisplayLost()) {
        out.push_back(SignalEvent(SIGHUP));  // as when a terminal hangs up
        return;
      }
      const uint64_t now = clock.NowMicros();
      Refresh(now);
      if (woken || out.size() > events_before || now >= deadline) return;
      const uint64_t until = NextWakeUp(deadline);
      // Whole milliseconds, rounded up and at least one, so that the wait never becomes a poll.
      const uint64_t wait_ms = std::clamp<uint64_t>(until > now ? (until - now + 999) / 1000 : 1, 1,
                                                    static_cast<uint64_t>(INT_MAX));
      woken |= WaitForEvents(static_cast<int>(wait_ms), out);
    }
  }

  // Takes the events that come within `wait_ms`; true for a Wake().
  bool WaitForEvents(int wait_ms, std::vector<HostEvent>& out) {
    bool woken = false;
    SDL_Event event;
    if (x_connection < 0) {
      if (SDL_WaitEventTimeout(&event, wait_ms) == 0) return false;
      woken |= Handle(event, out);
      while (SDL_PollEvent(&event) != 0) woken |= Handle(event, out);
      return woken;
    }
    // Everything the server sent is read, and the pump leaves Xlib's queue empty: what comes
    // next makes the connection readable. Nothing may talk to the server between the pump and
    // the poll.
    if (!ReadDisplayInput()) return false;  // the next turn of the wait tells the loss
    SDL_PumpEvents();
    bool taken = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      woken |= Handle(event, out);
      taken = true;
    }
    if (taken) return woken;
    pollfd ready[2] = {{x_connection, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (poll(ready, 2, wait_ms) > 0 && (ready[1].revents & POLLIN) != 0) {
      eventfd_t count = 0;
      eventfd_read(wake_fd, &count);  // the events themselves are in SDL's queue
    }
    return false;
  }
};

std::unique_ptr<WindowHost> WindowHost::Open(Clock& clock, const WindowOptions& options,
                                             std::string& error) {
  // The font first: a window that could show nothing is not opened.
  std::optional<VgaFont> font = LoadPsfFont(options.font_path, error);
  if (!font) return nullptr;
  if (!StartVideo(error)) return nullptr;
  auto session = std::make_unique<Session>(clock, options, *font);
  if (!session->Open(error)) return nullptr;
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(session)));
}

WindowHost::WindowHost(std::unique_ptr<Session> session) : session_(std::move(session)) {}

WindowHost::~WindowHost() = default;

Clock& WindowHost::GetClock() { return session_->clock; }

void WindowHost::WaitForEvents(uint64_t deadline_micros, const WaitReason&,
                               std::vector<HostEvent>& out) {
  session_->Wait(deadline_micros, out);
}

void WindowHost::Present(const TextFrame& frame) {
  Session& session = *session_;
  session.pending = frame;
  session.frame_pending = true;
  session.Refresh(session.clock.NowMicros());
}

void WindowHost::Wake() {
  Session& session = *session_;
  // A burst of wakes (the audio thread's) queues one event.
  if (session.wake_pending.exchange(true)) return;
  SDL_Event event{};
  event.type = session.user_event;
  event.user.code = kWakeCode;
  // A full queue drops the event; the next Wake() must then try again.
  if (SDL_PushEvent(&event) != 1) {
    session.wake_pending = false;
    return;
  }
  if (session.wake_fd >= 0) eventfd_write(session.wake_fd, 1);
}

void WindowHost::SetTitle(std::string_view title) {
  if (DisplayLost()) return;
  SDL_SetWindowTitle(session_->window, std::string(title).c_str());
}

void WindowHost::ShowUntilDismissed(const TextFrame& frame, const std::string& notice) {
  Session& session = *session_;
  SDL_SetWindowTitle(session.window, (session.options.title + " - " + notice).c_str());
  Present(frame);
  std::vector<HostEvent> events;
  for (;;) {
    events.clear();
    session.Wait(session.clock.NowMicros() + 1'000'000, events);
    for (const HostEvent& event : events) {
      const bool click =
          event.type == HostEvent::Type::Mouse && event.mouse.kind == MouseReport::Kind::Press;
      if (event.type != HostEvent::Type::Mouse || click) return;
    }
  }
}

uint64_t WindowHost::UpdatesSent() const { return session_->updates_sent; }
