#include "hosts/web/WebHost.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "display/web/DomKeys.h"
#include "display/window/PageRenderer.h"
#include "display/window/PictureScaler.h"
#include "display/window/VgaBlink.h"
#include "display/window/WindowLayout.h"

namespace {

constexpr uint64_t kFrameMicros = 1'000'000 / 60;
constexpr BlinkPhases kBothOn{true, true};
constexpr BlinkPhases kBothOff{false, false};
constexpr const char* kCanvas = "#screen";
constexpr const char* kBar = "#bar";
constexpr double kLongestWaitMs = 60'000;  // a browser timer takes at most 2^31 - 1 ms

// The page's JavaScript: clang-format would take it for C++.
// clang-format off
// The page's side of the wait: a timer, ended early by a wake. The resume comes from a
// microtask, after the event handler that woke it has returned.
EM_JS(void, web_wait, (double milliseconds), {
  if (Module.quendrelWakePending) {
    Module.quendrelWakePending = false;
    return;
  }
  Asyncify.handleSleep(function(resume) {
    var done = false;
    var finish = function() {
      if (done) return;
      done = true;
      clearTimeout(timer);
      Module.quendrelWake = null;
      Promise.resolve().then(resume);
    };
    var timer = setTimeout(finish, milliseconds);
    Module.quendrelWake = finish;
  });
});

EM_JS(void, web_wake, (), {
  if (Module.quendrelWake) {
    Module.quendrelWake();
  } else {
    Module.quendrelWakePending = true;
  }
});

// Copies the dots in the rectangle from the RGBA picture at `rgba` into the canvas.
EM_JS(void, web_put_dots,
      (const uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  var canvas = document.getElementById("screen");
  if (!Module.quendrelCanvas) Module.quendrelCanvas = canvas.getContext("2d", {alpha: false});
  var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  Module.quendrelCanvas.putImageData(new ImageData(bytes, width, height), 0, 0, x, y, w, h);
  if (!Module.quendrelFirstFrameAt) Module.quendrelFirstFrameAt = performance.now();
});

EM_JS(void, web_set_title, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, web_show_ending, (const char* text), {
  if (Module.onQuendrelEnded) Module.onQuendrelEnded(UTF8ToString(text));
});
// clang-format on

// The window's ARGB8888 pixel as the canvas's RGBA bytes (a little-endian word 0xAABBGGRR).
uint32_t CanvasPixel(uint32_t argb) {
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

HostEvent KeyEvent(PcKey key) {
  HostEvent event;
  event.type = HostEvent::Type::Key;
  event.key = key;
  return event;
}

// The DOM's buttons to the report's: 0 left, 1 middle, 2 right, as the DOM numbers them.
std::optional<uint8_t> ReportButton(unsigned short dom_button) {
  if (dom_button <= 2) return static_cast<uint8_t>(dom_button);
  return std::nullopt;
}

// What the canvas shows, for the page's tests and for anyone who looks into a running page: the
// frame's 4000 bytes of cells, then the cursor's column, row, start and end line, the monochrome
// flag, and the two blink phases it was drawn in (1 on, 0 off).
constexpr std::size_t kShownPageBytes = kPageBytes + 7;
std::array<uint8_t, kShownPageBytes> g_shown_page{};

void RecordShown(const TextFrame& frame, BlinkPhases phases) {
  std::copy(frame.cells.begin(), frame.cells.end(), g_shown_page.begin());
  const std::array<uint8_t, 7> tail = {frame.cursor_column,
                                       frame.cursor_row,
                                       frame.cursor_start,
                                       frame.cursor_end,
                                       static_cast<uint8_t>(frame.monochrome),
                                       static_cast<uint8_t>(phases.characters_on),
                                       static_cast<uint8_t>(phases.cursor_on)};
  std::copy(tail.begin(), tail.end(), g_shown_page.begin() + kPageBytes);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* quendrel_shown_page() { return g_shown_page.data(); }

struct WebHost::Session {
  Session(Clock& clock, const VgaFont& font)
      : clock(clock), font(font), start_micros(clock.NowMicros()) {}

  Clock& clock;
  VgaFont font;
  uint64_t start_micros;  // the blinks count the display's frames from here
  bool ended = false;

  TextFrame pending;
  bool frame_pending = false;
  TextFrame shown;
  BlinkPhases shown_phases;
  bool frame_shown = false;
  bool blinks = false;
  uint64_t next_blink_micros = 0;
  uint64_t last_frame_micros = 0;

  PagePicture picture;
  std::vector<uint32_t> rgba = std::vector<uint32_t>(kPictureWidth * kPictureHeight);

  std::vector<HostEvent> events;  // from the page's handlers, until the next wait takes them
  std::optional<PagePoint> pointer;

  // --- Drawing ----------------------------------------------------------------------------

  void Send(const PixelRect& dots) {
    for (int y = dots.y; y < dots.y + dots.height; ++y) {
      for (int x = dots.x; x < dots.x + dots.width; ++x) {
        rgba[y * kPictureWidth + x] = CanvasPixel(picture.At(x, y));
      }
    }
    web_put_dots(reinterpret_cast<const uint8_t*>(rgba.data()), kPictureWidth, kPictureHeight,
                 dots.x, dots.y, dots.width, dots.height);
  }

  void Draw(const TextFrame& frame, uint64_t now) {
    const BlinkPhases phases = BlinkPhasesAt(now - start_micros);
    const CellDamage cells =
        frame_shown ? ChangedCells(font, shown, shown_phases, frame, phases) : CellDamage().set();
    RenderCells(font, frame, phases, cells, picture);
    shown = frame;
    shown_phases = phases;
    frame_shown = true;
    blinks = ChangedCells(font, shown, kBothOn, shown, kBothOff).any();
    next_blink_micros = start_micros + NextBlinkChangeMicros(now - start_micros);
    for (const PixelRect& dots : DamagedDots(cells)) Send(dots);
    RecordShown(frame, phases);
  }

  void Refresh(uint64_t now) {
    if (frame_pending && (!frame_shown || now - last_frame_micros >= kFrameMicros)) {
      Draw(pending, now);
      frame_pending = false;
      last_frame_micros = now;
    } else if (frame_shown && blinks && now >= next_blink_micros) {
      Draw(shown, now);
    }
  }

  uint64_t NextWakeUp(uint64_t deadline) const {
    uint64_t until = deadline;
    if (frame_pending) until = std::min(until, last_frame_micros + kFrameMicros);
    if (frame_shown && blinks) until = std::min(until, next_blink_micros);
    return until;
  }

  void Wait(uint64_t deadline, std::vector<HostEvent>& out) {
    for (;;) {
      const uint64_t now = clock.NowMicros();
      Refresh(now);
      if (!events.empty()) {
        out.insert(out.end(), events.begin(), events.end());
        events.clear();
        return;
      }
      if (now >= deadline) return;
      const uint64_t until = NextWakeUp(deadline);
      // Whole milliseconds, rounded up, so that a browser's timer never ends the wait early.
      const uint64_t wait_ms = until > now ? (until - now + 999) / 1000 : 0;
      web_wait(std::min(static_cast<double>(wait_ms), kLongestWaitMs));
      if (events.empty() && clock.NowMicros() < until) return;  // a wake
    }
  }

  // --- The page's events ------------------------------------------------------------------

  // The picture at the largest whole multiple that fits above the bar, in the screen's own
  // pixels: on a screen of 1.25 or 1.5 pixels to the page's pixel a whole multiple of the page's
  // pixels would not keep the dots even.
  void Layout() {
    double bar_width = 0;
    double bar_height = 0;
    emscripten_get_element_css_size(kBar, &bar_width, &bar_height);
    const double ratio = std::max(emscripten_get_device_pixel_ratio(), 1.0);
    const int window_width = EM_ASM_INT({ return window.innerWidth; });
    const int window_height = EM_ASM_INT({ return window.innerHeight; });
    const Viewport fit = FitPicture(static_cast<int>(window_width * ratio),
                                    static_cast<int>((window_height - bar_height) * ratio),
                                    Aspect::SquareDots, Scale::WholeMultiple);
    emscripten_set_element_css_size(kCanvas, fit.width / ratio, fit.height / ratio);
  }

  PagePoint PointAt(long x, long y) const {
    double width = 0;
    double height = 0;
    emscripten_get_element_css_size(kCanvas, &width, &height);
    const Viewport viewport{0, 0, static_cast<int>(std::lround(width)),
                            static_cast<int>(std::lround(height))};
    return PagePointAt(viewport, static_cast<int>(x), static_cast<int>(y));
  }

  void Take(HostEvent event) {
    events.push_back(event);
    web_wake();
  }

  bool KeyDown(const EmscriptenKeyboardEvent& key) {
    if (ended || key.metaKey) return false;  // the system's and the browser's own shortcuts
    DomKeyDown down{key.code, key.key, key.shiftKey != 0, key.ctrlKey != 0, key.altKey != 0, false};
    const WebKey pc = KeyForDomKeyDown(down);
    switch (pc.kind) {
      case WebKey::Kind::Nothing:
        return false;
      case WebKey::Kind::Key:
        Take(KeyEvent(pc.key));
        return true;
      case WebKey::Kind::Break: {
        HostEvent event;
        event.type = HostEvent::Type::Break;
        Take(event);
        return true;
      }
    }
    return false;
  }

  void Motion(const PagePoint& point) {
    if (pointer && pointer->x_units == point.x_units && pointer->y_units == point.y_units) return;
    pointer = point;
    Take(PointerEvent(MouseReport::Kind::Motion, point));
  }

  bool Mouse(int type, const EmscriptenMouseEvent& mouse) {
    if (ended) return false;
    const PagePoint point = PointAt(mouse.targetX, mouse.targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      Motion(point);
      return false;
    }
    const std::optional<uint8_t> button = ReportButton(mouse.button);
    if (!button) return false;
    pointer = point;
    Take(PointerEvent(
        type == EMSCRIPTEN_EVENT_MOUSEDOWN ? MouseReport::Kind::Press : MouseReport::Kind::Release,
        point, *button));
    return true;
  }

  bool Wheel(const EmscriptenWheelEvent& wheel) {
    if (ended || wheel.deltaY == 0) return false;
    const auto kind = wheel.deltaY < 0 ? MouseReport::Kind::WheelUp : MouseReport::Kind::WheelDown;
    Take(PointerEvent(kind, pointer.value_or(PagePoint{})));
    return true;
  }
};

namespace {

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* key, void* session) {
  return static_cast<WebHost::Session*>(session)->KeyDown(*key);
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* mouse, void* session) {
  return static_cast<WebHost::Session*>(session)->Mouse(type, *mouse);
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* wheel, void* session) {
  return static_cast<WebHost::Session*>(session)->Wheel(*wheel);
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* session) {
  static_cast<WebHost::Session*>(session)->Layout();
  return false;
}

// The page's JavaScript: clang-format would take it for C++.
// clang-format off
// The canvas's context menu would come up on every right click, which the picker uses.
EM_JS(void, web_quiet_context_menu, (), {
  document.getElementById("screen").addEventListener("contextmenu", function(event) {
    event.preventDefault();
  });
});
// clang-format on

void Listen(WebHost::Session* session) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, session, true, OnKeyDown);
  emscripten_set_mousedown_callback(kCanvas, session, true, OnMouse);
  emscripten_set_mouseup_callback(kCanvas, session, true, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, session, true, OnMouse);
  emscripten_set_wheel_callback(kCanvas, session, true, OnWheel);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, session, false, OnResize);
  web_quiet_context_menu();
}

void StopListening() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
  emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_mouseup_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_mousemove_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_wheel_callback(kCanvas, nullptr, true, nullptr);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
}

}  // namespace

WebHost::WebHost(Clock& clock, const VgaFont& font)
    : session_(std::make_unique<Session>(clock, font)) {
  Listen(session_.get());
  session_->Layout();
}

WebHost::~WebHost() { StopListening(); }

Clock& WebHost::GetClock() { return session_->clock; }

void WebHost::WaitForEvents(uint64_t deadline_micros, const WaitReason&,
                            std::vector<HostEvent>& out) {
  session_->Wait(deadline_micros, out);
}

void WebHost::Present(const TextFrame& frame) {
  session_->pending = frame;
  session_->frame_pending = true;
  session_->Refresh(session_->clock.NowMicros());
}

void WebHost::Wake() { web_wake(); }

void WebHost::SetTitle(std::string_view title) { web_set_title(std::string(title).c_str()); }

namespace {

// After the end nothing waits any more: the browser's timer keeps the last screen's cursor and
// blinking characters going, as the PC's display did after a program ended.
void KeepBlinking(void* session_pointer) {
  auto& session = *static_cast<WebHost::Session*>(session_pointer);
  const uint64_t now = session.clock.NowMicros();
  session.Refresh(now);
  if (!session.blinks) return;
  const uint64_t next = session.next_blink_micros;
  emscripten_set_timeout(KeepBlinking, next > now ? (next - now + 999) / 1000 : 0, session_pointer);
}

}  // namespace

void WebHost::ShowEnding(const TextFrame& frame, const std::vector<std::string>& lines) {
  Session& session = *session_;
  session.ended = true;
  session.events.clear();
  session.Draw(frame, session.clock.NowMicros());
  KeepBlinking(&session);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  web_show_ending(text.c_str());
}
