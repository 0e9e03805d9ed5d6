// Runs the real program on a private display server and drives it from
// outside, as a user would. On X11: a private Xvfb, keys held across frames
// and relative pointer motion through xdotool, a close request through
// bb-xclose, screenshots of the client area through Xlib. On Wayland: a
// private headless sway run as an unprivileged uid, input through the
// virtual pointer and keyboard of bb-wlinput, the close request and focus
// through swaymsg, screenshots through grim. Every process it starts is
// ended by its own pid.
//
// The harness's one header for the tests: it holds the headers of each
// concern. Reused by the fault tests; keep the interface stable.
#pragma once

#include "tests/e2e/image.h"           // Image, PNG and PPM files
#include "tests/e2e/process.h"         // children, tools, lines, the clock
#include "tests/e2e/program.h"         // the program under test, the swap log
#include "tests/e2e/session.h"         // server, program and window on either driver
#include "tests/e2e/sway.h"            // headless sway, its windows, grim
#include "tests/e2e/window_manager.h"  // i3 or openbox on the X server
#include "tests/e2e/wl_input.h"        // bb-wlinput's virtual pointer and keyboard
#include "tests/e2e/x_connection.h"    // Xlib grabs and XTest motion
#include "tests/e2e/x_tools.h"         // xdotool, bb-xclose, xwininfo
#include "tests/e2e/xvfb.h"            // the private X server
