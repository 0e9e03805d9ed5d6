// The OpenGL 3.3 core renderer: textures, and the frame's steps drawn
// straight into the window's back buffer the way Direct3D 9 draws
// pre-transformed quads.
//
// Pixel mapping: the vertex shader adds 0.5 to x and y before mapping to clip
// space, which undoes Direct3D 9's pixel-centre convention, so a quad given
// at (10 - 0.5, 20 - 0.5)..(80 - 0.5, 90 - 0.5) covers columns 10..79 and
// rows 20..89 with texel (i, j) on pixel (10 + i, 20 + j). w = 1 / rhw makes
// the interpolation perspective-correct. Screen y runs down while GL's runs
// up, so the framebuffer holds the picture with row 0 at the bottom; the
// readback accounts for that. The viewport puts the screen at its place in
// the window, and the scissor keeps clears inside it. Positions never come
// from gl_FragCoord (Mesa can flip it when one program draws into an FBO and
// the window).
#include <epoxy/gl.h>

#include <cstring>
#include <exception>
#include <vector>

#include "platform/real/backend_real.h"

namespace platform_internal {
namespace {

const char* const VertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;  // x, y, z, rhw
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 texCoord;
uniform vec2 screenSize;
out vec4 vColour;
out vec2 vTexCoord;
void main() {
  float w = 1.0 / position.w;
  vec2 ndc = vec2((position.x + 0.5) * 2.0 / screenSize.x - 1.0,
                  1.0 - (position.y + 0.5) * 2.0 / screenSize.y);
  gl_Position = vec4(ndc * w, position.z * w, w);
  vColour = colour;
  vTexCoord = texCoord;
}
)";

const char* const FragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vTexCoord;
uniform sampler2D image;
out vec4 fragColour;
void main() {
  fragColour = texture(image, vTexCoord) * vColour;
}
)";

struct Renderer {
  int width = 0, height = 0;
  GLuint program = 0;  // quads
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  std::size_t vertexCapacityQuads = 0;
  std::size_t indexCapacityQuads = 0;
  int blendSrc = -1, blendDst = -1;  // pair set on the context
  PresentPath path = PresentPath::Whole;
  GLuint picture = 0;             // Picture: the kept picture, rows top first
  GLuint pictureFramebuffer = 0;  // drawing into it
  GLuint fill = 0;                // Picture: the screen's size in one clear colour
  GLuint fillFramebuffer = 0;
  std::uint32_t fillColour = 0;  // what fill holds, once fillKnown
  bool fillKnown = false;
};
Renderer gl;

GLenum BlendFactor(int code) {
  switch (code) {
    case BlendZero:
      return GL_ZERO;
    case BlendOne:
      return GL_ONE;
    case BlendSrcColor:
      return GL_SRC_COLOR;
    case BlendInvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha:
      return GL_SRC_ALPHA;
    case BlendInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha:
      return GL_DST_ALPHA;
    case BlendInvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor:
      return GL_DST_COLOR;
    case BlendInvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    case BlendSrcAlphaSat:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

GLuint CompileShader(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = "";
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    SetError("shader does not compile: %s", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

bool BuildProgram() {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, VertexShader);
  if (!vs) return false;
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, FragmentShader);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);  // freed with the program that holds them
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = "";
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    SetError("shaders do not link: %s", log);
    glDeleteProgram(program);
    return false;
  }
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "image"), 0);
  glUniform2f(glGetUniformLocation(program, "screenSize"), static_cast<float>(gl.width),
              static_cast<float>(gl.height));
  gl.program = program;
  return true;
}

// Fills the scissored area with an opaque colour. The colour mask keeps
// alpha out of every later draw: where the window's buffer has alpha bits,
// destination alpha then always reads as 1, as it does on a desktop format
// without them.
void ClearOpaque(std::uint32_t colour) {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
               static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
               static_cast<float>(colour & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void EnsureCapacity(std::size_t quadCount) {
  if (quadCount > gl.vertexCapacityQuads) {
    std::size_t capacity = gl.vertexCapacityQuads ? gl.vertexCapacityQuads : 64;
    while (capacity < quadCount) capacity *= 2;
    glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * 4 * sizeof(QuadVertex)),
                 nullptr, GL_STREAM_DRAW);
    gl.vertexCapacityQuads = capacity;
  }
  if (quadCount > gl.indexCapacityQuads) {
    std::size_t capacity = gl.indexCapacityQuads ? gl.indexCapacityQuads : 64;
    while (capacity < quadCount) capacity *= 2;
    // The strip 0-1-2, 2-1-3 of every quad, written once per growth straight
    // into the buffer: no memory of ours to run out of in mid-frame.
    const auto bytes = static_cast<GLsizeiptr>(capacity * 6 * sizeof(GLuint));
    glBindVertexArray(gl.vertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    auto* indices = static_cast<GLuint*>(glMapBufferRange(
        GL_ELEMENT_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (indices == nullptr) return;  // the device is out of memory: the capacity stays
    for (std::size_t q = 0; q < capacity; ++q) {
      const GLuint b = static_cast<GLuint>(q * 4);
      const GLuint quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
      std::memcpy(&indices[q * 6], quad, sizeof quad);
    }
    glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    gl.indexCapacityQuads = capacity;
  }
}

// The device vertex layout, for the vertex array bound now.
void SetVertexLayout() {
  constexpr GLsizei stride = sizeof(QuadVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, x)));
  // GL_BGRA reads the bytes of 0xAARRGGBB (little-endian B, G, R, A) as r, g, b, a.
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, colour)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, u)));
}

void BuildVertexArray() {
  glGenVertexArrays(1, &gl.vertexArray);
  glGenBuffers(1, &gl.vertexBuffer);
  glGenBuffers(1, &gl.indexBuffer);
  glBindVertexArray(gl.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indexBuffer);
  SetVertexLayout();
  EnsureCapacity(64);
}

// GL's y of the screen's bottom row in the window's drawable.
int ScreenBottom() {
  int drawableWidth = 0, drawableHeight = 0;
  SdlDrawableSize(drawableWidth, drawableHeight);
  return drawableHeight - ServicesRecord().screenY - gl.height;
}

// Blackens what of a larger drawable (a high-density display) lies outside
// the screen; only then, since on a software rasteriser that costs a pass
// over the whole drawable.
void BlackenAroundScreen() {
  int drawableWidth = 0, drawableHeight = 0;
  SdlDrawableSize(drawableWidth, drawableHeight);
  if (drawableWidth != gl.width || drawableHeight != gl.height || ServicesRecord().screenX != 0 ||
      ScreenBottom() != 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    ClearOpaque(0);
    glEnable(GL_SCISSOR_TEST);
  }
}

// Points the pipeline at where frames are drawn: the kept picture, or the
// screen's place in the window (a frame drawn there from its start also
// blackens the rest of the drawable).
void TargetScreen(bool frameStart) {
  if (gl.path == PresentPath::Picture) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl.pictureFramebuffer);
    glViewport(0, 0, gl.width, gl.height);
    glScissor(0, 0, gl.width, gl.height);
    return;
  }
  if (frameStart) BlackenAroundScreen();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(ServicesRecord().screenX, ScreenBottom(), gl.width, gl.height);
  glScissor(ServicesRecord().screenX, ScreenBottom(), gl.width, gl.height);
}

// The scissor for a screen rectangle: the picture's rows run top first (its
// clip origin is the upper left), the window's bottom first.
void ScissorTo(const ScreenRect& r) {
  if (gl.path == PresentPath::Picture) {
    glScissor(r.x, r.y, r.width, r.height);
  } else {
    glScissor(ServicesRecord().screenX + r.x, ScreenBottom() + gl.height - r.y - r.height, r.width,
              r.height);
  }
}

// A texture of the screen's size in the layout of the picture, and its
// framebuffer; false, with nothing made, where the context cannot do it.
bool MakeScreenTexture(GLuint& texture, GLuint& framebuffer) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, gl.width, gl.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               nullptr);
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

// The picture: a texture of unsized GL_RGBA filled as GL_BGRA, which llvmpipe
// keeps in the window's own byte order, drawn with the clip origin at the
// upper left so that its rows run as the window's do. A y-flipped blit of
// that layout into the back buffer is a plain copy of rows (about 30 us for
// 600 x 200, against about 1 ms for every other layout tried); a y flip in
// the vertex shader instead was not exact where edges pass through pixel
// centres. False, with nothing left made, where the context cannot do it.
bool MakePicture() {
  if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) return false;
  return MakeScreenTexture(gl.picture, gl.pictureFramebuffer);
}

void FreePicture() {
  if (gl.pictureFramebuffer) glDeleteFramebuffers(1, &gl.pictureFramebuffer);
  if (gl.picture) glDeleteTextures(1, &gl.picture);
  gl.pictureFramebuffer = gl.picture = 0;
}

void FreeFill() {
  if (gl.fillFramebuffer) glDeleteFramebuffers(1, &gl.fillFramebuffer);
  if (gl.fill) glDeleteTextures(1, &gl.fill);
  gl.fillFramebuffer = gl.fill = 0;
  gl.fillKnown = false;
}

// Clears the damage's rectangles of the picture to one opaque colour by
// copying them from the fill. Mesa draws a scissored clear as a quad, with
// all the state that takes (about 50,000 instructions each on llvmpipe, and
// the quad's shading); an unscaled, unflipped, unscissored blit between two
// textures of one format is a copy of rows (about 9,000). The fill is
// cleared whole, a tile clear, when the colour changes. Exact: the fill holds
// the bytes a clear of the picture would store, alpha 1 included.
void ClearRectsByCopy(std::uint32_t colour, const Damage& damage) {
  glDisable(GL_SCISSOR_TEST);
  if (!gl.fillKnown || gl.fillColour != colour) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl.fillFramebuffer);
    ClearOpaque(colour);
    gl.fillColour = colour;
    gl.fillKnown = true;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.fillFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.pictureFramebuffer);
  for (int r = 0; r < damage.count; ++r) {
    // The picture's rows run top first, as the screen's do.
    const ScreenRect& rect = damage.rects[r];
    glBlitFramebuffer(0, 0, rect.width, rect.height, rect.x, rect.y, rect.x + rect.width,
                      rect.y + rect.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, gl.pictureFramebuffer);
  glEnable(GL_SCISSOR_TEST);
}

// True when no two of the damage's rectangles share a pixel (AddDamage leaves
// them so; a Damage made otherwise may not be).
bool RectsDisjoint(const Damage& damage) {
  for (int a = 0; a < damage.count; ++a) {
    for (int b = a + 1; b < damage.count; ++b) {
      if (Touches(damage.rects[a], damage.rects[b])) return false;
    }
  }
  return true;
}

// Draws quads [first, first + count) of a stretch, only those whose bounds
// touch `rect`, in as few draw calls as their runs allow.
void DrawQuadsTouching(const QuadVertex* vertices, std::size_t first, std::size_t count,
                       const ScreenRect& rect) {
  std::size_t runStart = first, runLength = 0;
  const auto drawRun = [&] {
    if (runLength == 0) return;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(runLength * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(runStart * 6 * sizeof(GLuint)));
    runLength = 0;
  };
  for (std::size_t q = first; q < first + count; ++q) {
    ScreenRect bounds;
    const bool touches =
        !QuadPixelBounds(vertices + q * 4, gl.width, gl.height, bounds) || Touches(bounds, rect);
    if (touches) {
      if (runLength == 0) runStart = q;
      ++runLength;
    } else {
      drawRun();
    }
  }
  drawRun();
}

void UseBlendPair(const FrameStep& step) {
  if (step.blendSrc != gl.blendSrc || step.blendDst != gl.blendDst) {
    glBlendFunc(BlendFactor(step.blendSrc), BlendFactor(step.blendDst));
    gl.blendSrc = step.blendSrc;
    gl.blendDst = step.blendDst;
  }
}

// Uploads quads [firstQuad, quadCount): the earlier ones are drawn already.
void UploadQuads(const QuadVertex* vertices, std::size_t firstQuad, std::size_t quadCount) {
  if (firstQuad >= quadCount) return;
  EnsureCapacity(quadCount);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
  // Rewritten in place rather than orphaned: a frame is a few hundred
  // bytes, and orphaning made llvmpipe allocate fresh storage every frame.
  constexpr std::size_t quadBytes = 4 * sizeof(QuadVertex);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(firstQuad * quadBytes),
                  static_cast<GLsizeiptr>((quadCount - firstQuad) * quadBytes),
                  vertices + firstQuad * 4);
}

}  // namespace

bool GlOpenScreen(int width, int height) {
  if (epoxy_gl_version() < 33) {
    SetError("OpenGL 3.3 is not available (version %d)", epoxy_gl_version());
    return false;
  }
  GLint maxTextureSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide);
  SetDeviceTextureLimit(maxTextureSide);
  // A screen is drawn through one viewport: the device shows no larger.
  GLint maxViewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
  if (width > maxViewport[0] || height > maxViewport[1]) {
    SetError("screen %d x %d is larger than the device shows (%d x %d)", width, height,
             maxViewport[0], maxViewport[1]);
    return false;
  }
  gl = Renderer{};
  gl.width = width;
  gl.height = height;
  if (!BuildProgram()) {
    GlCloseScreen();
    return false;
  }
  BuildVertexArray();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  // Direct3D 9's default culling: counter-clockwise triangles on screen are
  // dropped. With screen y flipped into GL's y-up, those are GL's clockwise
  // back faces once the front is declared clockwise.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glEnable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // A new screen starts black, until its first present too.
  TargetScreen(true);
  ClearOpaque(0);
  gl.path = ChoosePresentPath(MakePicture());
  if (gl.path != PresentPath::Picture) FreePicture();
  // Without the fill, damaged rectangles are cleared by scissored clears. The
  // copy path goes without: a blit into the window's back buffer is no copy
  // of rows on llvmpipe and cost more than three scissored clears.
  if (gl.path == PresentPath::Picture) MakeScreenTexture(gl.fill, gl.fillFramebuffer);
  if (gl.path == PresentPath::Picture) {
    glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    TargetScreen(true);
    ClearOpaque(0);
  }
  if (glGetError() != GL_NO_ERROR) {
    SetError("OpenGL failed while setting up the screen");
    GlCloseScreen();
    return false;
  }
  return true;
}

void GlCloseScreen() {
  FreePicture();
  FreeFill();
  if (gl.program) glDeleteProgram(gl.program);
  if (gl.vertexArray) glDeleteVertexArrays(1, &gl.vertexArray);
  if (gl.vertexBuffer) glDeleteBuffers(1, &gl.vertexBuffer);
  if (gl.indexBuffer) glDeleteBuffers(1, &gl.indexBuffer);
  gl = Renderer{};
  ForgetPresentPath();
}

void GlFinish() {
  glFinish();
}

std::uint32_t GlUploadTexture(std::uint32_t texture, int width, int height,
                              const std::uint8_t* rgba) {
  GLuint name = texture;
  if (name == 0) glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Rows go up top first, so v = 0 is the image's top row as in Direct3D.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return name;
}

void GlDeleteTexture(std::uint32_t texture) {
  GLuint name = texture;
  if (name != 0) glDeleteTextures(1, &name);
}

void GlDrawSteps(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                 std::size_t from, std::size_t to) {
  if (from >= to) return;
  TargetScreen(from == 0);
  glUseProgram(gl.program);
  glBindVertexArray(gl.vertexArray);
  std::size_t firstQuad = quadCount;
  for (std::size_t i = from; i < to && firstQuad == quadCount; ++i) {
    if (steps[i].quadCount != 0) firstQuad = steps[i].firstQuad;
  }
  UploadQuads(vertices, firstQuad, quadCount);
  for (std::size_t i = from; i < to; ++i) {
    const FrameStep& step = steps[i];
    if (step.quadCount == 0) {
      ClearOpaque(step.clearColour);
      continue;
    }
    UseBlendPair(step);
    glBindTexture(GL_TEXTURE_2D, step.texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(step.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(step.firstQuad * 6 * sizeof(GLuint)));
  }
}

// Each rectangle is drawn as the whole frame would draw it: the clear, then
// every quad that reaches it, in order, inside its scissor. Rectangles that
// share no pixel (as AddDamage leaves them) are drawn step by step, each step
// in all of them in turn, so that a pixel still sees the frame's steps in
// order and the picture's clears are copied from the fill all at once,
// before anything else of the frame is drawn into it.
void GlDrawDamage(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                  std::size_t stepCount, const Damage& damage) {
  TargetScreen(false);
  glUseProgram(gl.program);
  glBindVertexArray(gl.vertexArray);
  UploadQuads(vertices, 0, quadCount);
  const bool disjoint = RectsDisjoint(damage);
  const int passes = disjoint ? 1 : damage.count;
  for (int pass = 0; pass < passes; ++pass) {
    const int firstRect = disjoint ? 0 : pass, endRect = disjoint ? damage.count : pass + 1;
    for (std::size_t i = 0; i < stepCount; ++i) {
      const FrameStep& step = steps[i];
      if (step.quadCount != 0) {
        UseBlendPair(step);
        glBindTexture(GL_TEXTURE_2D, step.texture);
      } else if (disjoint && gl.fill != 0) {
        ClearRectsByCopy(step.clearColour, damage);
        continue;
      }
      for (int r = firstRect; r < endRect; ++r) {
        ScissorTo(damage.rects[r]);
        if (step.quadCount == 0) {
          ClearOpaque(step.clearColour);
        } else {
          DrawQuadsTouching(vertices, step.firstQuad, step.quadCount, damage.rects[r]);
        }
      }
    }
  }
  TargetScreen(false);
}

PresentPath GlPresentPath() {
  return gl.path;
}

// The back buffer's contents after a swap are undefined here: the whole
// picture goes in before each one.
void GlShowPicture() {
  BlackenAroundScreen();
  const int x = ServicesRecord().screenX, y = ScreenBottom();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.pictureFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, gl.height, gl.width, 0, x, y, x + gl.width, y + gl.height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlReadScreen(std::uint8_t* rgba) {
  const std::size_t rowBytes = static_cast<std::size_t>(gl.width) * 4;
  if (gl.path == PresentPath::Picture && ServicesRecord().frameDrawn) {
    // The frame under way, in the picture, whose rows already run top first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.pictureFramebuffer);
    glReadPixels(0, 0, gl.width, gl.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
  }
  std::vector<std::uint8_t> bottomUp;
  try {
    bottomUp.resize(rowBytes * gl.height);
  } catch (const std::exception&) {
    SetError("out of memory for the readback");
    return false;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(ServicesRecord().screenX, ScreenBottom(), gl.width, gl.height, GL_RGBA,
               GL_UNSIGNED_BYTE, bottomUp.data());
  for (int row = 0; row < gl.height; ++row) {
    std::memcpy(rgba + rowBytes * row, bottomUp.data() + rowBytes * (gl.height - 1 - row),
                rowBytes);
  }
  return glGetError() == GL_NO_ERROR;
}

}  // namespace platform_internal
