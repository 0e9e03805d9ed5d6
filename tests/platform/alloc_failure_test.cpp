// No platform operation lets an exception out: with any one of the heap
// allocations an operation makes failing, it gives its failure result, and
// the platform takes the same operation afterwards. This binary replaces the
// global allocation functions with ones that can be told to fail the n-th
// allocation from now, and tries every n until the operation makes no more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tests/support/headless_platform.h"
#include "tests/support/png_files.h"

namespace {

long failCountdown = 0;  // 0: no failure armed; n: the n-th allocation from now fails

void* Allocate(std::size_t size) {
  if (failCountdown > 0 && --failCountdown == 0) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

constexpr int Flags = SpriteFlagTexture | SpriteFlagAlpha;

struct Operation {
  const char* name;
  std::function<void()> setUp;  // before the failure is armed
  // The operation; true when its result says it succeeded.
  std::function<bool()> run;
  bool reportsFailure;  // false: it has no failure result and must cope
};

int sprite = 0, quad = 0;  // made by a setUp

void MakeSprite() {
  sprite = CreateBlankSprite(AnyId, 8, 8, Flags);
}
void MakeQuad() {
  MakeSprite();
  quad = CreateQuad(AnyId, sprite);
}

// A frame of more quads than the record has room for when the screen opens,
// so that it grows, presented twice so that the second is compared with it.
// DisplayQuad returns 0 whatever happens: it draws through, or drops a quad
// its record cannot hold, and the present goes on.
bool BigFrames() {
  bool presented = true;
  for (int pass = 0; pass < 2; ++pass) {
    BeginQuadBatch();
    ClearScreen(0);
    for (int i = 0; i < 700; ++i) DisplayQuad(quad, i % 600, i % 200, 255);
    EndQuadBatch();
    presented = PresentFrame() == 1 && presented;
  }
  return presented;
}

const Bytes& SheetPng() {
  static const Bytes png = RgbaPng(70, 40, Bytes(70 * 40 * 4, 0x80));
  return png;
}

void Restart() {
  FreeRuntimeServices();
  SelectHeadlessMode();
  InitRuntimeServices();
  StartQuadService();
  OpenMainWindow(0, 0, 0, 600, 200, "t");
}

const Operation Operations[] = {
    {"CreateBlankSprite", [] {}, [] { return CreateBlankSprite(AnyId, 64, 32, Flags) != 0; }, true},
    {"CreateSpriteFromImage", [] { SheetPng(); },
     [] { return CreateSpriteFromImage(AnyId, SheetPng().data(), SheetPng().size(), Flags) != 0; },
     true},
    {"CreateQuad", MakeSprite, [] { return CreateQuad(AnyId, sprite) != 0; }, true},
    {"DisplayQuad and PresentFrame past the record's room", MakeQuad, BigFrames, false},
    {"OpenWindowScreen", Restart,
     [] { return OpenWindowScreen(MainWindowHandle(0), 0, 0, 600, 200) == 1; }, true},
};

TEST(AllocationFailure, EveryOperationGivesItsFailureResultAndNoException) {
  for (const Operation& op : Operations) {
    SCOPED_TRACE(op.name);
    int failed = 0;
    bool finished = false;
    for (long n = 1; n < 5000 && !finished; ++n) {
      ASSERT_NO_FATAL_FAILURE(StartHeadlessPlatform());
      op.setUp();
      failCountdown = n;
      bool succeeded = false;
      // An exception out of the operation fails the test here.
      EXPECT_NO_THROW(succeeded = op.run()) << "allocation " << n;
      const bool hit = failCountdown == 0;
      failCountdown = 0;
      if (hit) {
        if (op.reportsFailure) {
          EXPECT_FALSE(succeeded) << "allocation " << n << " failed unreported";
        } else {
          EXPECT_TRUE(succeeded) << "allocation " << n;
        }
        ++failed;
        // And the platform takes the same operation again.
        if (op.reportsFailure) {
          EXPECT_TRUE(op.run()) << "after allocation " << n << " failed: " << PlatformError();
        }
      } else {
        EXPECT_TRUE(succeeded) << PlatformError();
        finished = true;
      }
      FreeRuntimeServices();
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(failed, 0) << "the operation allocates nothing: the case shows nothing";
  }
}

}  // namespace
