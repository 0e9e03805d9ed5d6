// bb-present-fuzz: the partial presents against the whole redraw, on a
// private Xvfb (copy path) or headless sway (picture path). Each seed gives
// a script of random frames (fuzz/presents/script.h), played once forced
// whole (BB_PRESENT=whole) and once on the stack's partial path; the
// window's picture is taken after every present and every expose (XGetImage
// on X11, grim on Wayland) and the two plays compared pixel for pixel. The
// first difference is printed with its seed, frame, pixel and the frame's
// ops, the script shrunk to a smaller one that still differs, and both kept
// as files.
//
//   bb-present-fuzz x11|wayland [options]
//     --seeds FIRST COUNT   seeds FIRST.. (default 1 10)
//     --frames N            frames a script (default 300)
//     --seconds S           instead of a count: seeds from FIRST on until S seconds have passed
//     --path copy|picture   the partial path asked for (default: the stack's own)
//     --replay FILE         one script from a file instead of seeds
//     --no-minimise         report the first difference as found
//     --shrink-seconds S    time given to shrinking a script that differs (default 300)
//     --keep DIR            where failing scripts go (default: the current directory)
//
// Exit 0 when no play differed, 1 when one did or a play could not run, 2
// for a usage error, 77 when the display server cannot start.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/presents/minimise.h"
#include "fuzz/presents/player.h"
#include "fuzz/presents/script.h"
#include "tests/e2e/harness.h"

using namespace present_fuzz;

namespace {

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
  return shift;
}

// X11: grabs through a connection of the fuzzer's own, exposes and covers
// by windows of its own mapped over the program's; before each grab and
// after each cover the platform's connection is synced, so that what it
// sent has been drawn and what the server sent it has arrived.
class X11Stage : public Stage {
 public:
  explicit X11Stage(Display* own) : own_(own) {}
  Scope Offers() const override { return Scope{true, true}; }
  bool Attach(void* sdlWindow, std::string* whyNot) override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11) {
      *whyNot = "the window is no X11 window";
      return false;
    }
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    SDL_GetWindowSize(static_cast<SDL_Window*>(sdlWindow), &width_, &height_);
    return true;
  }
  // A script may end with the window covered: the next play's starts uncovered.
  void Detach() override {
    Uncover();
    display_ = nullptr;
  }
  bool Grab(Picture& picture) override {
    XSync(display_, False);
    XImage* image = XGetImage(own_, window_, 0, 0, width_, height_, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    picture.width = width_;
    picture.height = height_;
    picture.rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
    const int rs = ShiftOf(image->red_mask), gs = ShiftOf(image->green_mask),
              bs = ShiftOf(image->blue_mask);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(y) * width_ + x) * 3];
        out[0] = static_cast<std::uint8_t>((p & image->red_mask) >> rs);
        out[1] = static_cast<std::uint8_t>((p & image->green_mask) >> gs);
        out[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> bs);
      }
    }
    XDestroyImage(image);
    return true;
  }
  void ExposePart(const Box& part) override {
    Cover(part.x, part.y, part.width, part.height);
    Uncover();
  }
  void Hide() override { Cover(0, 0, width_, height_); }
  void Show() override { Uncover(); }

 private:
  void Cover(int x, int y, int width, int height) {
    Uncover();
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(own_, window_, DefaultRootWindow(own_), 0, 0, &rootX, &rootY, &child);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF00FF;  // seen only where a repaint is missing
    cover_ = XCreateWindow(own_, DefaultRootWindow(own_), rootX + x, rootY + y, width, height, 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(own_, cover_);
    Settle();
  }
  void Uncover() {
    if (cover_ == 0) return;
    XDestroyWindow(own_, cover_);
    cover_ = 0;
    Settle();
  }
  // The server has done what the fuzzer asked, the platform has read what
  // followed from it and taken it in.
  void Settle() {
    XSync(own_, False);
    XSync(display_, False);
    while (NextWindowEvent() != EventNone) {
    }
  }

  Display* own_;
  Display* display_ = nullptr;
  Window window_ = 0, cover_ = 0;
  int width_ = 0, height_ = 0;
};

// Wayland: grabs through grim of the area sway shows the window in (a
// window rule floats it to (0, 0)), after a round trip on the platform's
// connection (on a queue of the fuzzer's own), so that the compositor has
// the frame committed; out of sight on another workspace.
class WaylandStage : public Stage {
 public:
  explicit WaylandStage(const Compositor& compositor) : compositor_(compositor) {}
  Scope Offers() const override { return Scope{false, true}; }
  bool Attach(void* sdlWindow, std::string* whyNot) override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_WAYLAND) {
      *whyNot = "the window is no Wayland window";
      return false;
    }
    display_ = info.info.wl.display;
    SDL_GetWindowSize(static_cast<SDL_Window*>(sdlWindow), &width_, &height_);
    placed_ = false;
    // sway shows a new window some frames after its first: until then the
    // picture is its background, whatever the play. Frames of one colour
    // go first until the window shows it, in both plays alike.
    constexpr std::uint32_t Colour = 0x123456;
    const double deadline = NowMs() + 10000;
    while (NowMs() < deadline) {
      BeginQuadBatch();
      ClearScreen(Colour);
      EndQuadBatch();
      PresentFrame();
      Picture picture;
      if (!Grab(picture)) break;
      const std::uint8_t* centre =
          &picture.rgb[(static_cast<std::size_t>(height_ / 2) * width_ + width_ / 2) * 3];
      if (centre[0] == 0x12 && centre[1] == 0x34 && centre[2] == 0x56) return true;
    }
    *whyNot = "sway never showed the window";
    return false;
  }
  // A script may end out of sight: the next play's window opens on the
  // workspace shown.
  void Detach() override {
    SwayMsg(compositor_, {"workspace", "1"});
    display_ = nullptr;
  }
  bool Grab(Picture& picture) override {
    RoundTrip();
    if (!placed_ && !WaitPlaced()) return false;
    Image image;
    if (!GrabScreenArea(compositor_, 0, 0, width_, height_, image)) return false;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
      std::memcpy(&picture.rgb[i * 3], &image.rgba[i * 4], 3);
    }
    return true;
  }
  void ExposePart(const Box&) override {}
  void Hide() override {
    SwayMsg(compositor_, {"workspace", "2"});
    while (NextWindowEvent() != EventNone) {
    }
  }
  // sway takes a while to show the workspace again; a picture taken before
  // then is of its background alone, whatever the platform did. Waited for
  // (a second at most) until the window's area is not all background.
  void Show() override {
    SwayMsg(compositor_, {"workspace", "1"});
    const double deadline = NowMs() + 1000;
    Picture picture;
    while (NowMs() < deadline && Grab(picture) && AllBackground(picture)) {
      SleepMs(10);
      while (NextWindowEvent() != EventNone) {
      }
    }
  }
  static bool AllBackground(const Picture& picture) {
    for (std::uint8_t byte : picture.rgb) {
      if (byte != 0x3f) return false;  // sway's grey
    }
    return true;
  }

 private:
  void RoundTrip() {
    wl_event_queue* queue = wl_display_create_queue(display_);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_callback* callback = wl_display_sync(wrapper);
    bool done = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback, &listener, &done);
    while (!done && wl_display_dispatch_queue(display_, queue) >= 0) {
    }
    wl_callback_destroy(callback);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
  }
  // Until sway shows the window where its rule puts it, at its size.
  bool WaitPlaced() {
    const double deadline = NowMs() + 5000;
    while (NowMs() < deadline) {
      SwayWindow window;
      if (FindSwayWindow(compositor_, "inlcude test", window) && window.x == 0 && window.y == 0 &&
          window.width == width_ && window.height == height_) {
        placed_ = true;
        return true;
      }
      SleepMs(20);
    }
    return false;
  }

  const Compositor& compositor_;
  wl_display* display_ = nullptr;
  int width_ = 0, height_ = 0;
  bool placed_ = false;
};

struct Options {
  std::string driver;
  std::uint64_t firstSeed = 1;
  int seedCount = 10;
  int frames = 300;
  double seconds = 0;
  const char* path = nullptr;
  std::string replay;
  bool minimise = true;
  double shrinkSeconds = 300;
  std::string keep = ".";
};

bool ParseOptions(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.driver = argv[1];
  if (o.driver != "x11" && o.driver != "wayland") return false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--seeds" && i + 2 < argc) {
      o.firstSeed = std::strtoull(argv[++i], nullptr, 10);
      o.seedCount = std::atoi(argv[++i]);
    } else if (a == "--frames" && more) {
      o.frames = std::atoi(argv[++i]);
    } else if (a == "--seconds" && more) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--path" && more) {
      o.path = argv[++i];
    } else if (a == "--replay" && more) {
      o.replay = argv[++i];
    } else if (a == "--shrink-seconds" && more) {
      o.shrinkSeconds = std::atof(argv[++i]);
    } else if (a == "--no-minimise") {
      o.minimise = false;
    } else if (a == "--keep" && more) {
      o.keep = argv[++i];
    } else {
      return false;
    }
  }
  return o.frames > 0 && o.seedCount >= 0;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// One script both ways; true when they agree. Prints the difference.
bool RunScript(const Script& script, Stage& stage, const Options& o, const std::string& name,
               bool& couldNotRun) {
  Checker checker(stage, o.path);
  const Outcome outcome = checker.Check(script);
  if (!outcome.failure.empty()) {
    std::printf("present-fuzz: %s: FAILED to play: %s\n", name.c_str(), outcome.failure.c_str());
    couldNotRun = true;
    return false;
  }
  if (!outcome.differs) {
    std::printf(
        "present-fuzz: %s: %d frames, %zu pictures compared, %llu presents (%llu partial) on %s: "
        "no difference\n",
        name.c_str(), static_cast<int>(script.frames.size()), outcome.compared,
        static_cast<unsigned long long>(outcome.presents),
        static_cast<unsigned long long>(outcome.partialPresents), outcome.pathName.c_str());
    std::fflush(stdout);
    return true;
  }
  std::printf(
      "present-fuzz: %s: DIFFERENCE on %s at %s: %s\n  damage of that present: %s\n"
      "  frame %d:\n%s",
      name.c_str(), outcome.pathName.c_str(), outcome.label.c_str(), outcome.difference.c_str(),
      outcome.damage.c_str(), outcome.frame, FrameText(script.frames[outcome.frame]).c_str());
  const std::string file = o.keep + "/present-fuzz-" + name + ".txt";
  WriteFile(file, ScriptText(script));
  std::printf("  the script: %s\n", file.c_str());
  std::fflush(stdout);
  if (o.minimise) {
    const Script smaller = Minimise(script, checker, o.shrinkSeconds);
    const Outcome again = checker.Check(smaller);
    const std::string small = o.keep + "/present-fuzz-" + name + "-min.txt";
    WriteFile(small, ScriptText(smaller));
    std::printf(
        "  shrunk to %zu frames, %d quads in all: %s\n", smaller.frames.size(),
        [&] {
          int n = 0;
          for (const Frame& f : smaller.frames) n += QuadCount(f);
          return n;
        }(),
        small.c_str());
    if (again.differs) {
      std::printf("  there: %s at %s, damage %s\n%s", again.difference.c_str(), again.label.c_str(),
                  again.damage.c_str(), ScriptText(smaller).c_str());
    }
  }
  std::fflush(stdout);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: bb-present-fuzz x11|wayland [--seeds FIRST COUNT] [--frames N] "
                 "[--seconds S] [--path copy|picture] [--replay FILE] [--no-minimise] "
                 "[--shrink-seconds S] [--keep DIR]\n");
    return 2;
  }
  XServer server;
  Compositor compositor;
  Display* own = nullptr;
  Stage* stage = nullptr;
  if (o.driver == "x11") {
    if (!StartXServer(server)) {
      std::printf("present-fuzz: skipped: Xvfb did not start\n");
      return 77;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    own = XOpenDisplay(server.display.c_str());
    if (own == nullptr) {
      StopXServer(server);
      std::printf("present-fuzz: FAILED: no connection to Xvfb\n");
      return 1;
    }
    stage = new X11Stage(own);
  } else {
    std::string whyNot;
    if (!StartCompositor(compositor, &whyNot)) {
      std::printf("present-fuzz: skipped: %s\n", whyNot.c_str());
      return 77;
    }
    for (const std::string& variable : CompositorEnv(compositor)) {
      const std::size_t eq = variable.find('=');
      if (eq == std::string::npos) {
        unsetenv(variable.c_str());
      } else {
        setenv(variable.substr(0, eq).c_str(), variable.substr(eq + 1).c_str(), 1);
      }
    }
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    stage = new WaylandStage(compositor);
  }

  int differing = 0, unplayable = 0, played = 0, frames = o.frames;
  const double started = NowMs();
  if (!o.replay.empty()) {
    Script script;
    std::string whyNot;
    if (!ParseScript(ReadFile(o.replay), script, &whyNot)) {
      std::printf("present-fuzz: %s does not read: %s\n", o.replay.c_str(), whyNot.c_str());
      unplayable = 1;
    } else {
      bool couldNotRun = false;
      if (!RunScript(script, *stage, o, "replay", couldNotRun))
        (couldNotRun ? unplayable : differing)++;
      played = 1;
      frames = static_cast<int>(script.frames.size());
    }
  } else {
    for (std::uint64_t seed = o.firstSeed;; ++seed) {
      if (o.seconds > 0 ? NowMs() - started >= o.seconds * 1000
                        : seed >= o.firstSeed + static_cast<std::uint64_t>(o.seedCount)) {
        break;
      }
      const Script script = Generate(seed, o.frames, stage->Offers());
      bool couldNotRun = false;
      const std::string name = o.driver + "-seed-" + std::to_string(seed);
      if (!RunScript(script, *stage, o, name, couldNotRun))
        (couldNotRun ? unplayable : differing)++;
      ++played;
    }
  }
  std::printf("present-fuzz: %s: %d scripts of %d frames in %.0f s: %d differ, %d could not play\n",
              o.driver.c_str(), played, frames, (NowMs() - started) / 1000, differing, unplayable);
  delete stage;
  if (own != nullptr) XCloseDisplay(own);
  if (o.driver == "x11") {
    StopXServer(server);
  } else {
    StopCompositor(compositor);
  }
  return differing || unplayable ? 1 : 0;
}
