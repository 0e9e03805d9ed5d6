// The picture path, for stacks whose back buffer holds nothing defined after
// a swap: frames drawn only where they changed into a picture kept in a
// texture, blitted whole into the back buffer and swapped on the deadline;
// an expose has the picture blitted and swapped again at once.
//
// The picture is a texture of unsized GL_RGBA filled as GL_BGRA, which
// llvmpipe keeps in the window's own byte order, drawn with the clip origin
// at the upper left so that its rows run as the window's do: a y-flipped
// blit of that layout into the back buffer is a plain copy of rows (its cost
// against the other layouts tried: docs/architecture.md, "Presenting only
// what changed"); a y flip in the vertex shader instead was not exact where
// edges pass through pixel centres. It is as large as the screen's place in
// the window, the screen drawn where the window has it (TargetRows), so
// that the rasteriser sees the whole redraw's window coordinates.
#include <epoxy/gl.h>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

// Made by Open at each screen's opening on this path; back to Picture{} by
// Close at the screen's closing.
struct Picture {
  int width = 0, height = 0;
  GLuint picture = 0;  // the kept picture, rows top first
  GLuint pictureFramebuffer = 0;
  GLuint fill = 0;  // the screen's size in one clear colour, 0 where it could not be made
  GLuint fillFramebuffer = 0;
  std::uint32_t fillColour = 0;  // what fill holds, once fillKnown
  bool fillKnown = false;
};
Picture kept;

// A texture of width x height in the layout of the picture, and its
// framebuffer; false, with nothing made, where the context cannot do it.
bool MakeScreenTexture(GLuint& texture, GLuint& framebuffer, int width, int height) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete || glGetError() != GL_NO_ERROR) {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
    return false;
  }
  return true;
}

void FreeScreenTexture(GLuint& texture, GLuint& framebuffer) {
  if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
  if (texture) glDeleteTextures(1, &texture);
  framebuffer = texture = 0;
}

bool Offered() {
  return epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
}

bool Open(int width, int height) {
  kept = Picture{};
  kept.width = width;
  kept.height = height;
  // The screen lies in the picture where it lies in the window (TargetRows).
  const ScreenRect screen = TargetRows({0, 0, width, height});
  if (!MakeScreenTexture(kept.picture, kept.pictureFramebuffer, screen.x + width,
                         screen.y + height)) {
    return false;
  }
  // Without the fill, damaged rectangles are cleared by scissored clears.
  MakeScreenTexture(kept.fill, kept.fillFramebuffer, width, height);
  glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  GlDrawInto(kept.pictureFramebuffer);
  // The picture starts black, as the window does.
  glBindFramebuffer(GL_FRAMEBUFFER, kept.pictureFramebuffer);
  glScissor(screen.x, screen.y, width, height);
  GlClearOpaque(0);
  return true;
}

void Close() {
  FreeScreenTexture(kept.picture, kept.pictureFramebuffer);
  FreeScreenTexture(kept.fill, kept.fillFramebuffer);
  kept = Picture{};
  glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  GlDrawInto(0);
}

// Clears the damage's rectangles of the picture to one opaque colour by
// copying them from the fill: Mesa draws a scissored clear as a quad, and an
// unscaled, unflipped, unscissored blit between two textures of one format
// is a copy of rows (what each costs: docs/architecture.md, "Presenting only
// what changed"). The fill is cleared whole, a tile clear, when the colour
// changes. Exact: the fill holds the bytes a clear of the picture would
// store, alpha 1 included.
void ClearRectsByCopy(std::uint32_t colour, const Damage& damage) {
  glDisable(GL_SCISSOR_TEST);
  if (!kept.fillKnown || kept.fillColour != colour) {
    glBindFramebuffer(GL_FRAMEBUFFER, kept.fillFramebuffer);
    GlClearOpaque(colour);
    kept.fillColour = colour;
    kept.fillKnown = true;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.fillFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept.pictureFramebuffer);
  for (int r = 0; r < damage.count; ++r) {
    // The picture's rows run top first, as the screen's do.
    const ScreenRect rect = TargetRows(damage.rects[r]);
    glBlitFramebuffer(0, 0, rect.width, rect.height, rect.x, rect.y, rect.x + rect.width,
                      rect.y + rect.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, kept.pictureFramebuffer);
  glEnable(GL_SCISSOR_TEST);
}

void DrawDamage(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                std::size_t stepCount, const Damage& damage) {
  GlDrawDamage(vertices, quadCount, steps, stepCount, damage,
               kept.fill != 0 ? ClearRectsByCopy : nullptr);
}

// The back buffer's contents after a swap are undefined here: the whole
// picture goes in before each one.
void ShowPicture() {
  GlFollowDrawable();
  GlBlackenAroundScreen();
  const ScreenRect screen = WindowRows({0, 0, kept.width, kept.height});
  const ScreenRect held = TargetRows({0, 0, kept.width, kept.height});
  glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.pictureFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(held.x, held.y + held.height, held.x + held.width, held.y, screen.x, screen.y,
                    screen.x + kept.width, screen.y + kept.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::uint64_t Present(const Damage& damage) {
  ShowPicture();
  return SwapPaced(damage);
}

void Repaint() {
  ShowPicture();
  SdlSwapNow();
}

// A frame under way is in the picture, whose rows already run top first;
// else what was presented, in the back buffer.
bool ReadBack(std::uint8_t* rgba) {
  if (!ServicesRecord().frameDrawn) return GlReadWindow(rgba);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.pictureFramebuffer);
  const ScreenRect held = TargetRows({0, 0, kept.width, kept.height});
  glReadPixels(held.x, held.y, held.width, held.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

// The kept picture holds the frame on screen.
int Age() {
  return 1;
}

}  // namespace

const PresentPathRow PicturePath = {
    .path = PresentPath::Picture,
    .offered = Offered,
    .open = Open,
    .close = Close,
    .drawDamage = DrawDamage,
    .present = Present,
    .repaint = Repaint,
    .readBack = ReadBack,
    .backBufferAge = Age,
    .resized = NothingToDo,  // its swaps take the window's size
    .refused = Repaint,
};

}  // namespace platform_internal
