// The machine's display, keyboard and mouse in a window on the desktop (SDL's video): the page
// as the VGA showed it, in its shape (or the 4:3 shape of its monitor) as large as the window
// allows or at whole multiples, with
// SDL's keys and the pointer's pixels turned into the PC's keys and the mouse driver's units.
//
// Everything runs on the machine's thread, which opens the window; only Wake() comes from
// others. The window draws only the cells that look different from what it shows (blink and
// cursor included) and never spins: it sleeps in SDL's event wait until the deadline, the next
// frame's time, the next blink change that shows, an event or a Wake().
//
// Alt-Enter switches between the window and full screen, and is no key of the PC's: as in the
// DOS emulators and the DOS box of their day. Closing the window is Ctrl-Break.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/window/WindowLayout.h"
#include "hosts/window/PsfFile.h"
#include "platform/host/HostPort.h"

struct WindowOptions {
  Aspect aspect = Aspect::SquareDots;
  Scale scale = Scale::Fit;  // how a window or screen larger than the picture is filled
  std::string font_path = kDefaultFontPath;
  std::string title = "Quendrel";
};

class WindowHost final : public HostPort {
 public:
  // Fails, with a one-line reason in `error`, when the font cannot be read or no window can be
  // opened (no desktop). `clock` must be a real clock: the window waits in real time.
  static std::unique_ptr<WindowHost> Open(Clock& clock, const WindowOptions& options,
                                          std::string& error);
  ~WindowHost() override;  // closes the window and gives the signals back

  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  Clock& GetClock() override;
  void WaitForEvents(uint64_t deadline_micros, const WaitReason& reason,
                     std::vector<HostEvent>& out) override;
  void Present(const TextFrame& frame) override;
  void Wake() override;
  void SetTitle(std::string_view title) override;

  // After the program ended: shows `frame`, with `notice` in the title, until a key, a click,
  // the window's close or a signal, so that last words (a run-time error, a fatal report) can
  // be read before the window goes.
  void ShowUntilDismissed(const TextFrame& frame, const std::string& notice);

  uint64_t UpdatesSent() const;  // window updates handed to the desktop since Open

  struct Session;

 private:
  explicit WindowHost(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};
