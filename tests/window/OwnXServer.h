// An X server of the test's own (Xvfb, on the display number it picks itself), for a window
// that is to lose it.
#pragma once

#include <sys/types.h>

#include <string>

class OwnXServer {
 public:
  OwnXServer();  // Name() is empty when Xvfb did not start
  ~OwnXServer();
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  const std::string& Name() const { return name_; }  // for DISPLAY

  // Whether a top-level window of that title shows up within 20 s.
  bool WaitForWindow(const char* title) const;
  // Kills the server, as when the desktop session ends under its programs.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string name_;
};
