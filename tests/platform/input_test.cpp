// Keyboard snapshots and down marks, the relative pointer and the window
// message queue, driven through the headless script.
#include <vector>

#include "support.h"

namespace {

using Input = HeadlessPlatform;

// One row per frame: the script's state, then what KeyReleased answers.
struct KeyStep {
  const char* what;
  bool focused;
  bool down;     // Escape's state on the hardware
  int calls;     // KeyReleased(1) calls after PollKeyboard
  int expected;  // result of the first call; later calls must give 0
};

// Focus and key are set before PollKeyboard because KeyReleased answers from the snapshot that
// poll takes. Nothing is reset here, so marks left by one table carry over into the next call in
// the same test.
void RunKeySteps(const std::vector<KeyStep>& steps) {
  for (const KeyStep& s : steps) {
    HeadlessSetFocus(s.focused);
    HeadlessSetKey(ScanEscape, s.down);
    PollKeyboard();
    for (int i = 0; i < s.calls; ++i) {
      EXPECT_EQ(KeyReleased(ScanEscape), i == 0 ? s.expected : 0) << s.what << ", call " << i;
    }
  }
}

// The call on the down frame answers 0 but leaves a mark; the first call after the release turns
// it into 1 and uses it up, so the second and third get 0.
TEST_F(Input, ReleaseIsReportedOnceToTheFirstCaller) {
  RunKeySteps({
      {"up, never seen down", true, false, 1, 0},
      {"down", true, true, 1, 0},
      {"held", true, true, 2, 0},
      {"released", true, false, 3, 1},
      {"still up", true, false, 1, 0},
  });
}

// Polling alone sets no mark: the key is down for a whole frame, but with no KeyReleased call in
// it the release goes unreported.
TEST_F(Input, ReleaseNeedsAnEarlierCallThatSawTheKeyDown) {
  RunKeySteps({
      {"down but nobody asks", true, true, 0, 0},
      {"released", true, false, 1, 0},
  });
}

// The mark from the first row outlives two frames without focus, and the release made meanwhile is
// reported by the first focused call.
TEST_F(Input, NothingWhileUnfocusedAndALateReleaseIsSeenWhenFocusReturns) {
  RunKeySteps({
      {"down", true, true, 1, 0},
      {"focus leaves, key still down", false, true, 1, 0},
      {"released while unfocused", false, false, 2, 0},
      {"focus back", true, false, 2, 1},
  });
}

TEST_F(Input, UnfocusedCallsLeaveTheMarksAlone) {
  RunKeySteps({
      {"down", true, true, 1, 0},
      {"released, but unfocused", false, false, 3, 0},
  });
  // The mark set before is still there for the first focused snapshot.
  RunKeySteps({{"focused again", true, false, 1, 1}});
}

TEST_F(Input, AnyKeyUpdatesEveryMark) {
  HeadlessSetKey(ScanSpace, true);
  HeadlessSetKey(ScanTab, true);
  HeadlessSetKey(254, true);
  PollKeyboard();
  EXPECT_EQ(KeyReleased(-1), 0);  // marks all three
  HeadlessSetKey(ScanSpace, false);
  HeadlessSetKey(ScanTab, false);
  PollKeyboard();
  EXPECT_EQ(KeyReleased(-1), 1);
  EXPECT_EQ(KeyReleased(ScanSpace), 0) << "-1 consumed Space's release too";
  EXPECT_EQ(KeyReleased(ScanTab), 0) << "-1 consumed Tab's release too";
  EXPECT_EQ(KeyReleased(-1), 0);
  // Key 254 stayed down through the later -1 calls, so its mark survived them.
  HeadlessSetKey(254, false);
  PollKeyboard();
  EXPECT_EQ(KeyReleased(254), 1) << "254 was marked by the first -1 call";
}

TEST_F(Input, AnyKeyIgnoresCode255) {
  HeadlessSetKey(255, true);
  PollKeyboard();
  EXPECT_EQ(KeyReleased(-1), 0);
  HeadlessSetKey(255, false);
  PollKeyboard();
  // A mark left by the earlier call would make this 1; the 0 above proves little, since a held key
  // gives 0 as well.
  EXPECT_EQ(KeyReleased(-1), 0);
}

TEST(InputWithoutServices, NoKeyboardServiceReportsNothingAndPointerStays) {
  SelectHeadlessMode();
  ASSERT_EQ(InitRuntimeServices(), 1);
  HeadlessSetKey(ScanEscape, true);
  PollKeyboard();
  // The answer is ignored; with the keyboard service running this call would mark the key, and the
  // one after the release would give 1.
  KeyReleased(ScanEscape);
  HeadlessSetKey(ScanEscape, false);
  PollKeyboard();
  EXPECT_EQ(KeyReleased(ScanEscape), 0);
  HeadlessMovePointer(30, 40);
  PollMouse();
  EXPECT_EQ(PointerX(), 0);
  EXPECT_EQ(PointerY(), 0);
  FreeRuntimeServices();
}

TEST_F(Input, PointerMovesByRelativeMotionClampedToTheScreen) {
  EXPECT_EQ(PointerX(), 0);
  EXPECT_EQ(PointerY(), 0);
  struct Move {
    int dx, dy;
    int x, y;  // pointer after the poll
  };
  // Moves add up from row to row within a 600 x 200 screen: 100 + 499 = 599 and 50 + 149 = 199.
  // The clamped position is what is kept: the last row goes from 599 to 0, where an unclamped
  // total would come back to 300.
  const Move moves[] = {
      {0, 0, 0, 0},         {-5, -5, 0, 0},          {100, 50, 100, 50},
      {499, 149, 599, 199}, {1, 1, 599, 199},        {-600, 0, 0, 199},
      {300, -1000, 300, 0}, {2000000000, 0, 599, 0}, {-2000000000, 0, 0, 0},
  };
  for (const Move& m : moves) {
    HeadlessMovePointer(m.dx, m.dy);
    PollMouse();
    EXPECT_EQ(PointerX(), m.x) << "after " << m.dx << ", " << m.dy;
    EXPECT_EQ(PointerY(), m.y) << "after " << m.dx << ", " << m.dy;
  }
}

// The bounds are the open screen's, whatever its size, and without one
// there are none: nothing of the program's own scene is baked in.
TEST(InputBounds, TheOpenScreensSizeOrNone) {
  struct Case {
    int width, height;  // 0: no screen
    int dx, dy;
    int x, y;
  };
  const Case cases[] = {
      {0, 0, 5000, -70, 5000, -70},
      {0, 0, 2000000000, 2000000000, 2000000000, 2000000000},
      {1000, 700, 5000, 5000, 999, 699},
      {80, 30, 5000, -70, 79, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    SelectHeadlessMode();
    ASSERT_EQ(InitRuntimeServices(), 1);
    StartMouseService();
    ASSERT_EQ(OpenMainWindow(0, 0, 0, 1200, 800, "bounds"), 1);
    // Width 0 leaves only the 1200 x 800 window, and 5000 passing through unclamped shows that the
    // window itself sets no bound.
    if (c.width > 0) {
      ASSERT_EQ(OpenWindowScreen(MainWindowHandle(0), 0, 0, c.width, c.height), 1);
    }
    HeadlessMovePointer(c.dx, c.dy);
    PollMouse();
    EXPECT_EQ(PointerX(), c.x);
    EXPECT_EQ(PointerY(), c.y);
    // Expected positions count from 0, 0, so each case needs services started anew.
    FreeRuntimeServices();
  }
}

TEST_F(Input, MotionAddsUpBetweenPolls) {
  HeadlessMovePointer(10, 5);
  HeadlessMovePointer(15, 5);
  EXPECT_EQ(PointerX(), 0) << "nothing moves before the poll";
  PollMouse();
  EXPECT_EQ(PointerX(), 25);
  EXPECT_EQ(PointerY(), 10);
  // Huge piles of motion saturate instead of wrapping round to the other side.
  for (int i = 0; i < 3; ++i) HeadlessMovePointer(2000000000, -2000000000);
  PollMouse();
  EXPECT_EQ(PointerX(), 599);
  EXPECT_EQ(PointerY(), 0);
}

TEST_F(Input, UnfocusedPointerStaysAndItsMotionIsDropped) {
  HeadlessMovePointer(40, 30);
  PollMouse();
  HeadlessSetFocus(false);
  HeadlessMovePointer(100, 100);
  // This poll takes the motion and discards it; were it kept, the poll after focus returns would
  // give 140, 130.
  PollMouse();
  EXPECT_EQ(PointerX(), 40);
  EXPECT_EQ(PointerY(), 30);
  HeadlessSetFocus(true);
  PollMouse();
  EXPECT_EQ(PointerX(), 40) << "motion made without the focus must not arrive later";
  EXPECT_EQ(PointerY(), 30);
}

TEST_F(Input, OneEventPerCallNeverWaiting) {
  EXPECT_EQ(NextWindowEvent(), EventNone);
  HeadlessQueueMessage(WindowMessage::Close);
  HeadlessQueueMessage(WindowMessage::Other);
  HeadlessQueueMessage(WindowMessage::LeftRelease);
  HeadlessQueueMessage(WindowMessage::LeftRelease);
  // A message with no event of its own uses up a call and answers EventNone, just as an empty
  // queue does, so EventNone does not mean the queue is drained. The last two here come from the
  // empty queue.
  const int expected[] = {EventClose,       EventNone, EventLeftRelease,
                          EventLeftRelease, EventNone, EventNone};
  for (int code : expected) EXPECT_EQ(NextWindowEvent(), code);
}

TEST_F(Input, CloseRequestClosesNothing) {
  HeadlessQueueMessage(WindowMessage::Close);
  EXPECT_EQ(NextWindowEvent(), EventClose);
  EXPECT_NE(MainWindowHandle(0), 0);
  EXPECT_EQ(PresentFrame(), 1) << "the screen is still there";
}

// Neighbouring motion messages merge into one, but not across the click, so the click arrives on
// the second call and the order is kept.
TEST_F(Input, MotionCannotBuryAClick) {
  for (int i = 0; i < 1000; ++i) HeadlessQueueMessage(WindowMessage::Motion);
  HeadlessQueueMessage(WindowMessage::LeftRelease);
  for (int i = 0; i < 1000; ++i) HeadlessQueueMessage(WindowMessage::Motion);
  EXPECT_EQ(NextWindowEvent(), EventNone);  // the motion before the click, as one
  EXPECT_EQ(NextWindowEvent(), EventLeftRelease);
  EXPECT_EQ(NextWindowEvent(), EventNone);  // the motion after it
  EXPECT_EQ(NextWindowEvent(), EventNone);
}

TEST_F(Input, FullQueueDropsPlainMessagesBeforeEvents) {
  for (int i = 0; i < 5000; ++i) HeadlessQueueMessage(WindowMessage::Other);
  HeadlessQueueMessage(WindowMessage::Close);
  for (int i = 0; i < 5000; ++i) HeadlessQueueMessage(WindowMessage::Other);
  HeadlessQueueMessage(WindowMessage::LeftRelease);
  std::vector<int> events;
  // 10002 messages go in and the release is last, so 6000 calls reach it only if at least 4002
  // plain ones are gone. How many remain is not checked.
  for (int call = 0; call < 6000; ++call) {
    int code = NextWindowEvent();
    if (code != EventNone) events.push_back(code);
  }
  EXPECT_EQ(events, (std::vector<int>{EventClose, EventLeftRelease}));
}

}  // namespace
