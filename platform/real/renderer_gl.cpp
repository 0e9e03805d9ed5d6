// The OpenGL 3.3 core renderer's quad pipeline: textures, and the frame's
// steps drawn the way Direct3D 9 draws pre-transformed quads, into the
// window's back buffer or the present path's framebuffer (GlDrawInto; the
// paths themselves: present_path.cpp).
//
// Pixel mapping: the vertex shader adds 0.5 to x and y before mapping to clip
// space, which undoes Direct3D 9's pixel-centre convention, so a quad given
// at (10 - 0.5, 20 - 0.5)..(80 - 0.5, 90 - 0.5) covers columns 10..79 and
// rows 20..89 with texel (i, j) on pixel (10 + i, 20 + j). w = 1 / rhw makes
// the interpolation perspective-correct. Screen y runs down while GL's runs
// up, so the window's framebuffer holds the picture with row 0 at the
// bottom; WindowRows and the readback account for that. The viewport puts the screen at its place
// in the window, and the scissor keeps clears inside it. Positions never come from gl_FragCoord
// (Mesa can flip it when one program draws into an FBO and the window).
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
  // Where frames are drawn: 0 the window's back buffer, else the present
  // path's framebuffer of the screen's size, rows top first (GlDrawInto).
  GLuint target = 0;
  // The drawable's size as the back buffer has it: read when the screen
  // opens and again before a frame is drawn into the window whole or the
  // picture shown (GlFollowDrawable); every viewport, scissor and copy into
  // the window is placed by it.
  int drawableWidth = 0, drawableHeight = 0;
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
}  // namespace

void GlClearOpaque(std::uint32_t colour) {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
               static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
               static_cast<float>(colour & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

namespace {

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

}  // namespace

// GL's rows run up from the drawable's bottom, the screen's down from its top.
ScreenRect WindowRows(const ScreenRect& r) {
  const Services& s = ServicesRecord();
  const int screenBottom = gl.drawableHeight - s.screenY - gl.height;
  return {s.screenX + r.x, screenBottom + gl.height - r.y - r.height, r.width, r.height};
}

// A framebuffer drawn into in place of the window holds the screen where the
// window has it, mirrored in y, so that the rasteriser sees the window
// coordinates the whole redraw sees: drawn at its corner instead, a quad of
// a screen at (29, 27) in its window sampled other texels along a column.
ScreenRect TargetRows(const ScreenRect& r) {
  const Services& s = ServicesRecord();
  return {s.screenX + r.x, s.screenY + r.y, r.width, r.height};
}

void GlDrawableSize(int& width, int& height) {
  width = gl.drawableWidth;
  height = gl.drawableHeight;
}

bool GlDrawableFollowed() {
  int width = 0, height = 0;
  SdlDrawableSize(width, height);
  return width == gl.drawableWidth && height == gl.drawableHeight;
}

void GlFollowDrawable() {
  if (GlDrawableFollowed()) return;
  OpenPath().resized();
  SdlDrawableSize(gl.drawableWidth, gl.drawableHeight);
}

// Only where a larger drawable (a window made larger, a high-density
// display) leaves room outside the screen, since on a software rasteriser
// that costs a pass over the whole drawable.
void GlBlackenAroundScreen() {
  const ScreenRect screen = WindowRows({0, 0, gl.width, gl.height});
  if (gl.drawableWidth != gl.width || gl.drawableHeight != gl.height || screen.x != 0 ||
      screen.y != 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    GlClearOpaque(0);
    glEnable(GL_SCISSOR_TEST);
  }
}

void GlDrawInto(std::uint32_t framebuffer) {
  gl.target = framebuffer;
}

namespace {

// Points the pipeline at where frames are drawn: the path's framebuffer, or
// the screen's place in the window (a frame drawn there from its start also
// blackens the rest of the drawable).
void TargetScreen(bool frameStart) {
  if (gl.target != 0) {
    const ScreenRect screen = TargetRows({0, 0, gl.width, gl.height});
    glBindFramebuffer(GL_FRAMEBUFFER, gl.target);
    glViewport(screen.x, screen.y, gl.width, gl.height);
    glScissor(screen.x, screen.y, gl.width, gl.height);
    return;
  }
  if (frameStart) {
    GlFollowDrawable();
    GlBlackenAroundScreen();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const ScreenRect screen = WindowRows({0, 0, gl.width, gl.height});
  glViewport(screen.x, screen.y, gl.width, gl.height);
  glScissor(screen.x, screen.y, gl.width, gl.height);
}

// The scissor for a screen rectangle: a framebuffer of the path's runs top
// first (its clip origin is the upper left), the window's bottom first.
void ScissorTo(const ScreenRect& r) {
  const ScreenRect rows = gl.target != 0 ? TargetRows(r) : WindowRows(r);
  glScissor(rows.x, rows.y, rows.width, rows.height);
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

// Whether the pipeline can draw the quad without cutting a triangle: every
// vertex inside the screen and between the near and far planes, with a
// bound (platform/damage.h).
bool InsideTheScreen(const QuadVertex* v) {
  ScreenRect bounds;
  if (!QuadPixelBounds(v, gl.width, gl.height, bounds)) return false;
  for (int i = 0; i < 4; ++i) {
    const float x = v[i].x + 0.5f, y = v[i].y + 0.5f;
    if (!(x >= 0.0f && x <= static_cast<float>(gl.width) && y >= 0.0f &&
          y <= static_cast<float>(gl.height) && v[i].z >= -1.0f && v[i].z <= 1.0f)) {
      return false;
    }
  }
  return true;
}

// Draws a step's quads inside the scissor in force, each stretch of quads
// inside the screen in one call and every other quad in a call of its own,
// the same calls whatever the damage. llvmpipe draws a quad differently
// with other triangles in its call: a 67 x 77 quad with repeated texture
// rows, drawn in one call with a rotated quad far from it that crosses the
// screen's edge (or with one corner at x = -1e20), showed some rows from
// other texels than drawn alone, so its pixels would change with a quad
// that comes or goes elsewhere. The quads drawn outside the damage are
// outside the scissor and cost their vertices only.
void DrawStepQuads(const QuadVertex* vertices, const FrameStep& step) {
  std::size_t runStart = step.firstQuad, runLength = 0;
  const auto draw = [](std::size_t first, std::size_t count) {
    if (count == 0) return;
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(first * 6 * sizeof(GLuint)));
  };
  for (std::size_t q = step.firstQuad; q < step.firstQuad + step.quadCount; ++q) {
    if (InsideTheScreen(vertices + q * 4)) {
      if (runLength == 0) runStart = q;
      ++runLength;
      continue;
    }
    draw(runStart, runLength);
    runLength = 0;
    draw(q, 1);
  }
  draw(runStart, runLength);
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
  SdlDrawableSize(gl.drawableWidth, gl.drawableHeight);
  TargetScreen(true);
  GlClearOpaque(0);
  return true;
}

void GlCloseScreen() {
  if (gl.program) glDeleteProgram(gl.program);
  if (gl.vertexArray) glDeleteVertexArrays(1, &gl.vertexArray);
  if (gl.vertexBuffer) glDeleteBuffers(1, &gl.vertexBuffer);
  if (gl.indexBuffer) glDeleteBuffers(1, &gl.indexBuffer);
  gl = Renderer{};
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
  // A frame drawn through in parts (more quads than its record holds) starts
  // its record again at 0: only its first part may blacken the drawable,
  // which clears the screen's pixels too.
  TargetScreen(from == 0 && !ServicesRecord().frameDrawn);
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
      GlClearOpaque(step.clearColour);
      continue;
    }
    UseBlendPair(step);
    glBindTexture(GL_TEXTURE_2D, step.texture);
    DrawStepQuads(vertices, step);
  }
}

// Each rectangle is drawn as the whole frame would draw it: the clear, then
// every quad that reaches it, in order, inside its scissor. Rectangles that
// share no pixel (as AddDamage leaves them) are drawn step by step, each step
// in all of them in turn, so that a pixel still sees the frame's steps in
// order and the picture's clears are copied from the fill all at once,
// before anything else of the frame is drawn into it.
void GlDrawDamage(const QuadVertex* vertices, std::size_t quadCount, const FrameStep* steps,
                  std::size_t stepCount, const Damage& damage, ClearRects clearRects) {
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
      } else if (disjoint && clearRects != nullptr) {
        clearRects(step.clearColour, damage);
        continue;
      }
      for (int r = firstRect; r < endRect; ++r) {
        ScissorTo(damage.rects[r]);
        if (step.quadCount == 0) {
          GlClearOpaque(step.clearColour);
        } else {
          DrawStepQuads(vertices, step);
        }
      }
    }
  }
  TargetScreen(false);
}

bool GlReadWindow(std::uint8_t* rgba) {
  const std::size_t rowBytes = static_cast<std::size_t>(gl.width) * 4;
  std::vector<std::uint8_t> bottomUp;
  try {
    bottomUp.resize(rowBytes * gl.height);
  } catch (const std::exception&) {
    SetError("out of memory for the readback");
    return false;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const ScreenRect screen = WindowRows({0, 0, gl.width, gl.height});
  glReadPixels(screen.x, screen.y, gl.width, gl.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  for (int row = 0; row < gl.height; ++row) {
    std::memcpy(rgba + rowBytes * row, bottomUp.data() + rowBytes * (gl.height - 1 - row),
                rowBytes);
  }
  return glGetError() == GL_NO_ERROR;
}

}  // namespace platform_internal
