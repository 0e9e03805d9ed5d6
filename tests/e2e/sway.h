// A private headless compositor (sway) with a virtual pointer and keyboard
// held on its seat, windows looked up in its tree, another client's window,
// and screenshots through grim.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/e2e/image.h"

std::string WlInputPath();   // bb-wlinput, empty when it was not built
std::string WlWindowPath();  // bb-wlwindow, empty when it was not built

struct Compositor {
  pid_t pid = -1;
  std::string runtimeDir;      // its XDG_RUNTIME_DIR, also used by the clients
  std::string waylandDisplay;  // socket name inside runtimeDir
  std::string swaySocket;      // its IPC socket, for swaymsg
  pid_t inputPid = -1;         // bb-wlinput, held open for the whole session
  int inputIn = -1, inputOut = -1;
};

// sway 1.7 on the headless backend as uid 4242 (sway refuses root), one
// 1280 x 720 output, no Xwayland, no borders, pointer constraints honoured,
// the program's window floated to (0, 0) and bb-wlwindow's to (700, 400) by
// window rules; then bb-wlinput on its seat with the cursor at (cursorX,
// cursorY). false with the reason in whyNot when any of it fails.
bool StartCompositor(Compositor& compositor, std::string* whyNot, int cursorX = 300,
                     int cursorY = 100);
void StopCompositor(Compositor& compositor);  // input client, then sway, each by pid
// Environment a client needs to reach the compositor (its variables set,
// DISPLAY unset).
std::vector<std::string> CompositorEnv(const Compositor& compositor);
// swaymsg against this compositor: exit code, output in outText when given.
int SwayMsg(const Compositor& compositor, const std::vector<std::string>& args,
            std::string* outText = nullptr);

// A window in sway's tree, found by its exact title.
struct SwayWindow {
  long id = 0;  // sway's container id
  int x = 0, y = 0, width = 0, height = 0;
  bool focused = false;
  // Where the client's surface shows, in the same layout coordinates: sway
  // centres a surface smaller than its container and clips a larger one.
  int surfaceX = 0, surfaceY = 0, surfaceWidth = 0, surfaceHeight = 0;
};
bool FindSwayWindow(const Compositor& compositor, const std::string& title, SwayWindow& window);
// Gives it the focus and waits until sway reports it focused.
bool FocusSwayWindow(const Compositor& compositor, const std::string& title);
// bb-wlwindow's plain white window, titled OtherWindowTitle, which sway's
// rule puts at (700, 400); its output tells when the cursor enters it.
inline constexpr const char* OtherWindowTitle = "bb other window";
struct WlOtherWindow {
  pid_t pid = -1;
  int out = -1;  // its standard output: "shown", then "enter" / "leave"
};
bool OpenWlOtherWindow(const Compositor& compositor, int width, int height,
                       WlOtherWindow& other);  // false when it did not show within 5 s
bool WaitWlOtherLine(WlOtherWindow& other, const std::string& line, int timeoutMs);
void CloseWlOtherWindow(WlOtherWindow& other);  // ends it by its pid
bool GrabScreenArea(const Compositor& compositor, int x, int y, int width, int height,
                    Image& image);  // grim, without the cursor
