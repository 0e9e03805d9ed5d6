// The present path and pacing the platform takes for a stack: the renderer
// string, the video driver and what GLX or EGL offers in; path, pacing and
// where the swap path learns its back buffer's age out. One row per stack,
// the ones this machine lacks (GPU drivers, a compositor with buffer age)
// among them.
#include "platform/present_choice.h"

#include <gtest/gtest.h>

namespace {

using platform_internal::BackBufferAge;
using platform_internal::ChoosePresent;
using platform_internal::FramePacing;
using platform_internal::PresentPath;
using platform_internal::StackReport;
using enum PresentPath;
using enum FramePacing;
using enum BackBufferAge;

constexpr const char* Llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr const char* Radeon = "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)";
constexpr const char* Intel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
constexpr const char* Nvidia = "NVIDIA GeForce RTX 3060/PCIe/SSE2";
constexpr const char* Swrast = "Software Rasterizer";
constexpr const char* Zink = "zink (llvmpipe (LLVM 15.0.6, 256 bits))";

struct Row {
  const char* what;
  StackReport stack;
  PresentPath path;
  FramePacing pacing;
  BackBufferAge age;
};

// Fields of StackReport in order: renderer, videoDriver, glx, copySubBuffer,
// bufferAge, pictureLayout, asked.
// clang-format off
const Row Rows[] = {
    // A software rasteriser keeps the picture and presents only what changed.
    {"Xvfb, GLX with copy-sub (this machine)",
     {Llvmpipe, "x11", true, true, false, true, nullptr}, Copy, Deadlines, Unknown},
    {"llvmpipe, GLX announcing buffer age as well",
     {Llvmpipe, "x11", true, true, true, true, nullptr}, Copy, Deadlines, Unknown},
    {"llvmpipe, GLX without copy-sub",
     {Llvmpipe, "x11", true, false, false, true, nullptr}, Picture, Retrace, Unknown},
    {"llvmpipe, SDL's X11 driver over EGL: copy-sub is GLX's alone",
     {Llvmpipe, "x11", false, true, false, true, nullptr}, Picture, Retrace, Unknown},
    {"llvmpipe on sway (this machine)",
     {Llvmpipe, "wayland", false, false, false, true, nullptr}, Picture, FrameEvents, Unknown},
    {"llvmpipe on a compositor offering buffer age",
     {Llvmpipe, "wayland", false, false, true, true, nullptr}, Picture, FrameEvents, Unknown},
    {"llvmpipe without clip control",
     {Llvmpipe, "wayland", false, false, false, false, nullptr}, Whole, FrameEvents, Unknown},
    {"llvmpipe on SDL's offscreen window (the GPU tests)",
     {Llvmpipe, "offscreen", false, false, false, true, nullptr}, Copy, Deadlines, Unknown},
    {"softpipe",
     {"softpipe", "x11", true, true, false, true, nullptr}, Copy, Deadlines, Unknown},
    {"swrast",
     {Swrast, "wayland", false, false, false, true, nullptr}, Picture, FrameEvents, Unknown},
    {"zink over lavapipe",
     {Zink, "x11", true, true, false, true, nullptr}, Copy, Deadlines, Unknown},

    // Any other renderer swaps, waits for the retrace, and redraws only the
    // damage where it learns the back buffer's age. Copy-sub, which Mesa's
    // GPU drivers announce too, is not taken: its copies do not wait for the
    // vertical blank.
    {"Mesa GPU driver on X11, GLX with copy-sub and buffer age",
     {Radeon, "x11", true, true, true, true, nullptr}, Swap, Retrace, Queried},
    {"Mesa GPU driver on X11 without buffer age",
     {Intel, "x11", true, true, false, true, nullptr}, Swap, Retrace, Unknown},
    {"NVIDIA's GLX",
     {Nvidia, "x11", true, false, true, true, nullptr}, Swap, Retrace, Queried},
    {"GPU through SDL's X11 driver over EGL",
     {Intel, "x11", false, false, true, true, nullptr}, Swap, Retrace, Queried},
    {"GPU on a Wayland compositor with EGL buffer age",
     {Radeon, "wayland", false, false, true, true, nullptr}, Swap, FrameEvents, Queried},
    {"GPU on a Wayland compositor without it",
     {Intel, "wayland", false, false, false, true, nullptr}, Swap, FrameEvents, Unknown},
    {"GPU on SDL's offscreen window: one buffer, holding the last frame",
     {Radeon, "offscreen", false, false, false, true, nullptr}, Swap, Retrace, OneBuffer},
    {"GPU on SDL's KMS driver, no window system",
     {Radeon, "kmsdrm", false, false, true, true, nullptr}, Swap, Retrace, Queried},
    {"a renderer that gives no name counts as a GPU",
     {nullptr, "x11", true, true, false, true, nullptr}, Swap, Retrace, Unknown},

    // BB_PRESENT asks for a path; one the stack cannot take is not taken.
    {"whole asked on Xvfb",
     {Llvmpipe, "x11", true, true, false, true, "whole"}, Whole, Retrace, Unknown},
    {"whole asked on sway",
     {Llvmpipe, "wayland", false, false, false, true, "whole"}, Whole, FrameEvents, Unknown},
    {"whole asked on a GPU",
     {Radeon, "x11", true, true, true, true, "whole"}, Whole, Retrace, Unknown},
    {"picture asked on Xvfb",
     {Llvmpipe, "x11", true, true, false, true, "picture"}, Picture, Retrace, Unknown},
    {"picture asked without its layout",
     {Llvmpipe, "x11", true, true, false, false, "picture"}, Copy, Deadlines, Unknown},
    {"copy asked on a GPU with copy-sub",
     {Intel, "x11", true, true, true, true, "copy"}, Copy, Deadlines, Unknown},
    {"copy asked where there is none",
     {Llvmpipe, "wayland", false, false, false, true, "copy"}, Picture, FrameEvents, Unknown},
    {"an unknown value asks for nothing",
     {Llvmpipe, "x11", true, true, false, true, "fast"}, Copy, Deadlines, Unknown},

    // BB_PRESENT=hardware: the GPU's choice on this machine's stacks.
    {"hardware asked on Xvfb",
     {Llvmpipe, "x11", true, true, false, true, "hardware"}, Swap, Retrace, Unknown},
    {"hardware asked on sway",
     {Llvmpipe, "wayland", false, false, false, true, "hardware"}, Swap, FrameEvents, Unknown},
    {"hardware asked on SDL's offscreen window",
     {Llvmpipe, "offscreen", false, false, false, true, "hardware"}, Swap, Retrace, OneBuffer},
    {"hardware asked where GLX would report buffer age",
     {Llvmpipe, "x11", true, true, true, true, "hardware"}, Swap, Retrace, Queried},
};
// clang-format on

TEST(PresentChoice, FollowsTheRendererAndTheStack) {
  for (const Row& row : Rows) {
    SCOPED_TRACE(row.what);
    const auto choice = ChoosePresent(row.stack);
    EXPECT_EQ(choice.path, row.path);
    EXPECT_EQ(choice.pacing, row.pacing);
    EXPECT_EQ(choice.age, row.age);
  }
}

TEST(PresentChoice, SoftwareRasterisersByName) {
  struct Name {
    const char* renderer;
    bool software;
  };
  const Name names[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"LLVMPIPE", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"swrast", true},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},  // LLVM is no llvmpipe
      {"virgl (llvmpipe)", true},  // a host without a GPU under virgl still rasterises in software
      {"virgl (NVIDIA GeForce RTX 3060)", false},
      {"", false},
      {nullptr, false},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.renderer == nullptr ? "(null)" : name.renderer);
    EXPECT_EQ(platform_internal::IsSoftwareRasteriser(name.renderer), name.software);
  }
}

}  // namespace
