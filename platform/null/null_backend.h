// The null backend's interface, for tests and benchmarks: headless mode of
// the platform (platform/null/backend_null.cpp) in place of SDL2 + GL. No
// window and no GL, a scripted tick counter, scripted keys, pointer motion,
// focus and window events, and a recorder of every vertex copy DisplayQuad
// hands on.
//
// Select it before InitRuntimeServices; it stays selected until
// SelectRealMode. Every operation of platform.h then behaves as on a real,
// focused window, except that nothing reaches a screen. As on the real
// device, CreateQuad needs StartQuadService and SetQuadBlending needs an open
// screen (OpenMainWindow, then OpenWindowScreen with MainWindowHandle(0)),
// and the pair goes back to 5 / 6 whenever a screen opens.
// FreeRuntimeServices also resets the scripted state (tick 0, keys up,
// focused, no pending motion, recorder emptied).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

void SelectHeadlessMode();  // the next InitRuntimeServices starts on the null backend
void SelectRealMode();      // the next InitRuntimeServices starts on SDL2 + GL (the default)

// Time. By default TickCount returns the scripted value (0 at start).
void HeadlessSetTick(std::uint32_t tick);    // TickCount returns `tick` from now on
void HeadlessAdvanceTick(std::uint32_t ms);  // adds ms, wrapping at 2^32
void HeadlessUseRealClock(bool on);          // TickCount reads the monotonic clock instead

// Input, seen by the next PollKeyboard / PollMouse like real hardware state.
void HeadlessSetKey(int scanCode, bool down);  // key state for the next PollKeyboard
void HeadlessMovePointer(int dx, int dy);      // relative motion for the next PollMouse
void HeadlessSetFocus(bool focused);           // window focus (true at start)

// Window messages (platform.h), queued as the real window would queue them.
void HeadlessQueueMessage(WindowMessage message);
// The window in sight or out of it (in sight at start), as the window system
// would report it.
void HeadlessSetWindowShown(bool shown);
// The window lost its picture, as an expose event says: the next pump
// (PollKeyboard, PollMouse, NextWindowEvent) repaints it as the real one
// does and queues WindowMessage::Other.
void HeadlessExposeWindow();
// The present path the next screen reports ("whole", "copy", "picture" or
// "swap", as PresentPathName names them; "copy" at start): the shared present
// logic then decides as on a stack with that path. 0, nothing changed, for
// another name. Kept until the services end.
int HeadlessSetPresentPath(const char* name);
// On the swap path, the age the stack reports for the back buffer before
// each present from now on (0 at start: nothing defined), as
// GLX_EXT_buffer_age would: N, the frame N swaps ago; 0, nothing defined.
// Kept until the services end.
void HeadlessSetBufferAge(int age);
// The next pump (PollKeyboard, PollMouse, NextWindowEvent) finds the display
// lost for `reason`, a string that outlives the call: SetDisplayLostHandler's
// handler runs, and the process ends.
void HeadlessLoseDisplay(const char* reason);

// The recorder: one entry per DisplayQuad of a live quad and sprite, those
// left out of the batch for their alpha 0 included.
struct RecordedQuad {
  QuadVertex vertices[4];  // as handed to the device (offset and alpha applied)
  int sprite;              // texture source
  int blendSrc, blendDst;  // blend pair in force
};
std::size_t RecordedQuadCount();                        // entries since the last clear
const RecordedQuad& RecordedQuadAt(std::size_t index);  // throws std::out_of_range past the count
void ClearRecordedQuads();                              // forget what was recorded
void SetQuadRecording(bool on);  // off: DisplayQuad records nothing (benchmarks)

// Draw calls the last EndQuadBatch would have issued (one per run of texture
// and blend pair), in real and headless mode alike. Counted from
// BeginQuadBatch, so a run cut by a ClearScreen or by a texture re-upload in
// the middle of the frame counts as two.
std::size_t LastBatchDrawCalls();
