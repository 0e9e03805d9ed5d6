#include "tests/e2e/harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#ifndef BB_PROGRAM_PATH
#define BB_PROGRAM_PATH "button-bench"
#endif
#ifndef BB_XCLOSE_PATH
#define BB_XCLOSE_PATH "bb-xclose"
#endif

namespace {

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Applied in the child between fork and exec.
void ApplyEnv(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    auto eq = entry.find('=');
    if (eq == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
}

std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Child side of every spawn: a child that outlives a crashed test would hold
// its display or its window, so it dies with the test process.
void PrepareChild() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void RedirectTo(int fd, const char* path, int flags) {
  int file = open(path, flags, 0600);
  if (file >= 0) {
    dup2(file, fd);
    close(file);
  }
}

// Ends a child by its pid: a polite signal first, then a hard one.
int Terminate(pid_t pid) {
  int status = 0;
  if (pid <= 0) return status;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    SleepMs(5);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Reaped(ProgramRun& run, int status) {
  run.exited = true;
  run.exitCode = ExitCodeOf(status);
  run.pid = -1;
  run.stderrText = ReadFile(run.stderrPath);
  unlink(run.stderrPath.c_str());
}

}  // namespace

std::string ProgramPath() {
  return EnvOr("BB_PROGRAM", BB_PROGRAM_PATH);
}
std::string XClosePath() {
  return EnvOr("BB_XCLOSE", BB_XCLOSE_PATH);
}

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---------------------------------------------------------------------------
// X server
// ---------------------------------------------------------------------------

bool StartXServer(XServer& server) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    PrepareChild();
    dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
    RedirectTo(0, "/dev/null", O_RDONLY);
    RedirectTo(1, "/dev/null", O_WRONLY);
    RedirectTo(2, "/dev/null", O_WRONLY);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-noreset",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  server.pid = pid;

  // The server writes its display number once it accepts connections.
  std::string number;
  double deadline = NowMs() + 15000;
  while (NowMs() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[32];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
      if (number.find('\n') != std::string::npos) break;
    }
  }
  close(fds[0]);
  auto end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    StopXServer(server);
    return false;
  }
  server.display = ":" + number.substr(0, end);
  return true;
}

void StopXServer(XServer& server) {
  Terminate(server.pid);
  server.pid = -1;
}

// ---------------------------------------------------------------------------
// Program
// ---------------------------------------------------------------------------

bool StartProgram(ProgramRun& run, const std::string& path, const std::vector<std::string>& env) {
  char pattern[] = "/tmp/bb-e2e-stderr-XXXXXX";
  int file = mkstemp(pattern);
  if (file < 0) return false;
  close(file);
  run = ProgramRun{};
  run.stderrPath = pattern;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    PrepareChild();
    ApplyEnv(env);
    RedirectTo(0, "/dev/null", O_RDONLY);
    RedirectTo(1, "/dev/null", O_WRONLY);
    RedirectTo(2, pattern, O_WRONLY | O_TRUNC);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  run.pid = pid;
  return true;
}

bool StartProgramOn(ProgramRun& run, const std::string& display,
                    const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return StartProgram(run, ProgramPath(), env);
}

bool ProgramAlive(ProgramRun& run) {
  if (run.exited || run.pid <= 0) return false;
  int status = 0;
  if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
    Reaped(run, status);
    return false;
  }
  return true;
}

bool WaitProgram(ProgramRun& run, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  while (ProgramAlive(run)) {
    if (NowMs() >= deadline) return false;
    SleepMs(2);
  }
  return run.exited;
}

void StopProgram(ProgramRun& run) {
  if (!ProgramAlive(run)) return;
  Reaped(run, Terminate(run.pid));
}

std::string ProgramStderr(const ProgramRun& run) {
  return run.exited ? run.stderrText : ReadFile(run.stderrPath);
}

// ---------------------------------------------------------------------------
// Tools
// ---------------------------------------------------------------------------

int RunTool(const std::string& display, const std::vector<std::string>& argv,
            std::string* outText) {
  int fds[2] = {-1, -1};
  if (outText && pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    PrepareChild();
    setenv("DISPLAY", display.c_str(), 1);
    RedirectTo(0, "/dev/null", O_RDONLY);
    if (outText) {
      dup2(fds[1], 1);
    } else {
      RedirectTo(1, "/dev/null", O_WRONLY);
    }
    RedirectTo(2, "/dev/null", O_WRONLY);
    std::vector<char*> args = ArgvOf(argv);
    execvp(args[0], args.data());
    _exit(127);
  }
  // A tool talking to a server that died could hang; bound it.
  double deadline = NowMs() + 10000;
  if (outText) {
    close(fds[1]);
    outText->clear();
    char buffer[4096];
    while (NowMs() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      outText->append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (NowMs() > deadline) {
      Terminate(pid);
      return -1;
    }
    SleepMs(1);
  }
  return ExitCodeOf(status);
}

unsigned long FindWindowByTitle(const std::string& display, const std::string& titleRegex,
                                int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  do {
    std::string out;
    if (RunTool(display, {"xdotool", "search", "--name", titleRegex}, &out) == 0) {
      unsigned long id = std::strtoul(out.c_str(), nullptr, 10);
      if (id != 0) return id;
    }
    SleepMs(50);
  } while (NowMs() < deadline);
  return 0;
}

bool KeyDown(const std::string& display, const std::string& key) {
  return RunTool(display, {"xdotool", "keydown", key}) == 0;
}

bool KeyUp(const std::string& display, const std::string& key) {
  return RunTool(display, {"xdotool", "keyup", key}) == 0;
}

bool HoldKey(const std::string& display, const std::string& key, int holdMs) {
  bool down = KeyDown(display, key);
  SleepMs(holdMs);
  bool up = KeyUp(display, key);
  return down && up;
}

bool MovePointerBy(const std::string& display, int dx, int dy) {
  return RunTool(display, {"xdotool", "mousemove_relative", "--", std::to_string(dx),
                           std::to_string(dy)}) == 0;
}

bool ClickLeft(const std::string& display) {
  return RunTool(display, {"xdotool", "click", "1"}) == 0;
}

bool WaitForPointerHeld(const std::string& display, bool held, int timeoutMs) {
  double deadline = NowMs() + timeoutMs;
  for (;;) {
    std::string where;
    if (RunTool(display, {"xdotool", "mousemove", "900", "600"}) == 0 &&
        RunTool(display, {"xdotool", "getmouselocation"}, &where) == 0 &&
        (where.find("x:599 y:199 ") != std::string::npos) == held) {
      return true;
    }
    if (NowMs() >= deadline) return false;
    SleepMs(20);
  }
}

bool SendCloseRequest(const std::string& display, unsigned long window) {
  return RunTool(display, {XClosePath(), std::to_string(window)}) == 0;
}

bool QueryWindow(const std::string& display, unsigned long window, WindowInfo& info) {
  std::string out;
  if (RunTool(display, {"xwininfo", "-id", std::to_string(window)}, &out) != 0) return false;
  info = WindowInfo{};
  auto first = out.find('"');
  auto last = out.find("\"\n", first == std::string::npos ? 0 : first + 1);
  if (first != std::string::npos && last != std::string::npos) {
    info.title = out.substr(first + 1, last - first - 1);
  }
  auto field = [&out](const char* label) {
    std::smatch m;
    std::regex re(std::string("\\n\\s*") + label + ":\\s*(-?[0-9]+)");
    return std::regex_search(out, m, re) ? std::stoi(m[1].str()) : -1;
  };
  info.x = field("Absolute upper-left X");
  info.y = field("Absolute upper-left Y");
  info.width = field("Width");
  info.height = field("Height");
  return true;
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

const std::uint8_t* PixelAt(const Image& image, int x, int y) {
  return &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

struct XConnection {
  Display* display;
};

XConnection* OpenXConnection(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  return d ? new XConnection{d} : nullptr;
}

void CloseXConnection(XConnection* connection) {
  if (!connection) return;
  XCloseDisplay(connection->display);
  delete connection;
}

namespace {

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

bool GrabWindow(XConnection* connection, unsigned long window, Image& image) {
  if (!connection) return false;
  Display* d = connection->display;
  auto previous = XSetErrorHandler(IgnoreXError);  // the window may be gone
  XWindowAttributes attributes;
  XImage* shot = nullptr;
  if (XGetWindowAttributes(d, window, &attributes)) {
    shot = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  if (!shot) return false;
  image.width = shot->width;
  image.height = shot->height;
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  int rs = ShiftOf(shot->red_mask), gs = ShiftOf(shot->green_mask), bs = ShiftOf(shot->blue_mask);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      unsigned long p = XGetPixel(shot, x, y);
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      out[0] = static_cast<std::uint8_t>((p & shot->red_mask) >> rs);
      out[1] = static_cast<std::uint8_t>((p & shot->green_mask) >> gs);
      out[2] = static_cast<std::uint8_t>((p & shot->blue_mask) >> bs);
      out[3] = 255;
    }
  }
  XDestroyImage(shot);
  return true;
}

namespace {

struct PngSource {
  const std::uint8_t* bytes;
  std::size_t length, offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->length - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->bytes + source->offset, count);
  source->offset += count;
}

}  // namespace

bool DecodePng(const std::uint8_t* bytes, std::size_t length, Image& image) {
  PngSource source{bytes, length, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    // Samples as stored: no gamma or colour-profile handling is asked for.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = &image.rgba[std::size_t(y) * image.width * 4];
    png_read_image(png, rows.data());
    ok = true;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

bool ReadPng(const std::string& path, Image& image) {
  std::string bytes = ReadFile(path);
  return !bytes.empty() &&
         DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image);
}

bool WritePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      png_write_row(png, &image.rgba[std::size_t(y) * image.width * 4]);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return std::fclose(file) == 0 && ok;
}

// ---------------------------------------------------------------------------
// Session
// ---------------------------------------------------------------------------

bool StartSession(Session& session, const std::vector<std::string>& extraEnv) {
  session = Session{};
  if (!StartXServer(session.server)) return false;
  if (StartProgramOn(session.program, session.server.display, extraEnv)) {
    session.window = FindWindowByTitle(session.server.display, WindowTitleRegex, 10000);
    if (session.window != 0) session.connection = OpenXConnection(session.server.display);
    if (session.connection) return true;
  }
  EndSession(session);
  return false;
}

void EndSession(Session& session) {
  CloseXConnection(session.connection);
  session.connection = nullptr;
  StopProgram(session.program);
  StopXServer(session.server);
}
