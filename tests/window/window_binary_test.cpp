// The built binary without a terminal: it opens the window instead of refusing, and refuses
// when there is no desktop either. SDL's dummy video driver saves every window update as a BMP
// file (SDL_VIDEO_DUMMY_SAVE_FRAMES), which shows what the window drew.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestDrive.h"
#include "window/OwnXServer.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int stderr_fd = -1;  // the read end of its standard error
};

// Starts the binary with standard input on /dev/null and standard output and error on pipes:
// no terminal, as from a desktop launcher. `environment` is set, `unset` removed.
Child StartQuendrel(const std::vector<std::string>& arguments, const fs::path& directory,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    const std::vector<std::string>& unset = {}) {
  int error_pipe[2];
  if (pipe(error_pipe) != 0) return {};
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    const int null_device = open("/dev/null", O_RDWR);
    dup2(null_device, STDIN_FILENO);
    dup2(null_device, STDOUT_FILENO);
    dup2(error_pipe[1], STDERR_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : unset) unsetenv(name.c_str());
    std::vector<char*> argv{const_cast<char*>(QUENDREL_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(QUENDREL_BINARY, argv.data());
    _exit(127);
  }
  close(error_pipe[1]);
  child.stderr_fd = error_pipe[0];
  return child;
}

// The exit code, or 128 + the signal that ended it; -1 when it does not end within 10 s.
int WaitForEnd(const Child& child) {
  const auto until = steady_clock::now() + std::chrono::seconds(10);
  while (steady_clock::now() < until) {
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  return -1;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, count);
  close(fd);
  return text;
}

// Whether a saved window update shows the intro's blue panel (the VGA's colour 1).
bool ShowsTheIntroPanel(const fs::path& bmp) {
  SDL_Surface* surface = SDL_LoadBMP(bmp.c_str());
  if (surface == nullptr) return false;  // still being written
  bool blue = false;
  if (SDL_LockSurface(surface) == 0) {
    for (int y = 0; y < surface->h && !blue; y += 8) {
      const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
      for (int x = 0; x < surface->w && !blue; x += 8) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, row + x * surface->format->BytesPerPixel,
                    surface->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        blue = r == 0 && g == 0 && b == 0xAA;
      }
    }
    SDL_UnlockSurface(surface);
  }
  SDL_FreeSurface(surface);
  return blue;
}

bool WaitForIntroInWindow(const fs::path& frames) {
  const auto until = steady_clock::now() + std::chrono::seconds(20);
  while (steady_clock::now() < until) {
    for (const fs::directory_entry& entry : fs::directory_iterator(frames)) {
      if (entry.path().extension() == ".bmp" && ShowsTheIntroPanel(entry.path())) return true;
      fs::remove(entry.path());  // a black frame before the panel: not needed again
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(WindowBinary, WithoutATerminalTheWindowOpensAndCtrlCEndsWith255) {
  TestDrive drive;
  TestDrive frames;  // the dummy driver writes its BMP files into the working directory
  const Child child =
      StartQuendrel({"--audio", "null", "--drive", drive.Root().string()}, frames.Root(),
                    {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_VIDEO_DUMMY_SAVE_FRAMES", "1"}});
  ASSERT_GT(child.pid, 0);
  const bool drawn = WaitForIntroInWindow(frames.Root());
  kill(child.pid, SIGINT);  // Ctrl-C in the terminal a window was started from
  EXPECT_TRUE(drawn) << "no window update showed the intro";
  EXPECT_EQ(WaitForEnd(child), 255);
  EXPECT_EQ(ReadAll(child.stderr_fd), "");
}

bool WaitForAnyFrame(const fs::path& frames) {
  const auto until = steady_clock::now() + std::chrono::seconds(20);
  while (steady_clock::now() < until) {
    if (fs::directory_iterator(frames) != fs::directory_iterator()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The fatal report of a missing driver ends the program at once; the window keeps it on show.
TEST(WindowBinary, AfterAnErrorTheWindowStaysOpen) {
  TestDrive drive;
  TestDrive frames;
  const Child child =
      StartQuendrel({"--audio", "null", "--no-append"}, drive.Root(),
                    {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_VIDEO_DUMMY_SAVE_FRAMES", "1"}});
  ASSERT_GT(child.pid, 0);
  // The frames go to the working directory, which is the drive here: only the report's.
  EXPECT_TRUE(WaitForAnyFrame(drive.Root()));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the window closed with the report";
  kill(child.pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(child), 1) << "the program's own exit code";
}

// The desktop entry's command, as a file manager runs it with the file the user opened for %f.
std::vector<std::string> DesktopEntryCommand(const fs::path& file) {
  std::ifstream entry(QUENDREL_SOURCE_DIR "/desktop/quendrel.desktop");
  std::string line;
  while (std::getline(entry, line) && !line.starts_with("Exec=")) {
  }
  std::istringstream words(line.substr(std::string("Exec=").size()));
  std::vector<std::string> arguments;
  for (std::string word; words >> word;) arguments.push_back(word == "%f" ? file.string() : word);
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program: the built one here
  return arguments;
}

// Opened from a file manager, a voice file starts the program in the window with drive C: and
// the DOS current directory on the file's folder, from wherever it is started: a driver that is
// no driver there is the one the program reports, though the data directory holds a good one.
// Without it, the intro plays.
TEST(WindowBinary, TheDesktopEntryOpensTheFilesFolderInTheWindow) {
  const struct {
    bool bad_driver_there;
    bool started_below_the_folder;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    TestDrive folder;
    folder.Write("Take One.voc", Bytes(100, 0));
    if (c.bad_driver_there) folder.WriteText("CT-VOICE.DRV", "not a driver");
    folder.WriteText("below/note.txt", "");
    TestDrive elsewhere;
    // The dummy driver writes its frames into the working directory.
    const fs::path start = c.started_below_the_folder ? folder.Root() / "below" : elsewhere.Root();
    std::vector<std::string> arguments = DesktopEntryCommand(folder.Root() / "Take One.voc");
    ASSERT_EQ(arguments.size(), 2u) << "--open and the file";
    arguments.insert(arguments.end(), {"--audio", "null"});
    const Child child = StartQuendrel(
        arguments, start, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_VIDEO_DUMMY_SAVE_FRAMES", "1"}});
    ASSERT_GT(child.pid, 0);
    if (c.bad_driver_there) {
      EXPECT_TRUE(WaitForAnyFrame(start));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      kill(child.pid, SIGTERM);
      EXPECT_EQ(WaitForEnd(child), 1)
          << "the fatal report of the folder's driver; started below it: "
          << c.started_below_the_folder;
    } else {
      const bool drawn = WaitForIntroInWindow(start);
      kill(child.pid, SIGINT);
      EXPECT_TRUE(drawn) << "no window update showed the intro";
      EXPECT_EQ(WaitForEnd(child), 255);
    }
    EXPECT_EQ(ReadAll(child.stderr_fd), "");
  }
}

TEST(WindowBinary, WithNeitherTerminalNorDesktopItRefusesWithExitCode2) {
  TestDrive drive;
  // SDL falls back to its offscreen driver when X11 fails: that is no desktop either.
  const Child child =
      StartQuendrel({"--audio", "null"}, drive.Root(), {{"SDL_VIDEODRIVER", "x11,offscreen"}},
                    {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(WaitForEnd(child), 2);
  const std::string error = ReadAll(child.stderr_fd);
  EXPECT_NE(error.find("standard input is not a terminal"), std::string::npos) << error;
  EXPECT_NE(error.find("cannot open a window: there is no desktop"), std::string::npos) << error;
}

// A lost X server ends the program as a lost terminal does: by a hang-up (129 in the shell),
// with one line that says why, not Xlib's own message and exit code 1. The server goes once the
// window has settled, as it does under a user: killed while SDL is still making the window up,
// SDL itself may crash in one of its own round trips (a run in a few hundred).
TEST(WindowBinary, ALostXServerEndsTheRunAsAHangUp) {
  OwnXServer server;
  ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
  TestDrive drive;
  const Child child = StartQuendrel({"--audio", "null", "--display", "window"}, drive.Root(),
                                    {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", server.Name()}});
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(server.WaitForWindow("Quendrel"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  server.Stop();
  EXPECT_EQ(WaitForEnd(child), 128 + SIGHUP);
  EXPECT_EQ(ReadAll(child.stderr_fd),
            "quendrel: the window's X server went away (display " + server.Name() + ")\n");
}

TEST(WindowBinary, TerminalChosenWithoutATerminalKeepsRefusing) {
  TestDrive drive;
  const Child child = StartQuendrel({"--display", "terminal", "--audio", "null"}, drive.Root(),
                                    {{"SDL_VIDEODRIVER", "dummy"}});
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(WaitForEnd(child), 2);
  EXPECT_EQ(ReadAll(child.stderr_fd),
            "quendrel: standard input is not a terminal (Quendrel is a full-screen program)\n");
}

}  // namespace
