// The machine's display, keyboard and mouse in a web page: the page as the VGA showed it, drawn
// by the window display's renderer into a canvas of 720 x 400 dots that the page shows scaled
// sharply by whole multiples; the browser's keys through the DOM key map, the pointer's pixels
// to the mouse driver's units.
//
// The program runs on the page's one thread. Its waits yield to the browser (Asyncify): the
// browser's events, the sound's pulls and the timers run while the program waits, and a key,
// a click or the end of a play ends the wait at once. The canvas gets only the cells that look
// different from what it shows, at most 60 times a second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/window/PsfFont.h"
#include "platform/host/HostPort.h"

class WebHost final : public HostPort {
 public:
  // `clock` must be a real clock: the page waits in real time.
  WebHost(Clock& clock, const VgaFont& font);
  ~WebHost() override;  // the page's events are given back

  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  Clock& GetClock() override;
  void WaitForEvents(uint64_t deadline_micros, const WaitReason& reason,
                     std::vector<HostEvent>& out) override;
  void Present(const TextFrame& frame) override;
  void Wake() override;
  void SetTitle(std::string_view title) override;

  // After the program ended: the last frame stays on the canvas, `lines` below it, and the page
  // takes no more keys.
  void ShowEnding(const TextFrame& frame, const std::vector<std::string>& lines);

  struct Session;

 private:
  std::unique_ptr<Session> session_;
};
