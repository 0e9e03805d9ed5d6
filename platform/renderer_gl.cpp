// The OpenGL 3.3 core renderer: the offscreen screen, textures, and the quad
// batch drawn the way Direct3D 9 draws pre-transformed quads.
//
// Pixel mapping: the vertex shader adds 0.5 to x and y before mapping to clip
// space, which undoes Direct3D 9's pixel-centre convention, so a quad given
// at (10 - 0.5, 20 - 0.5)..(80 - 0.5, 90 - 0.5) covers columns 10..79 and
// rows 20..89 with texel (i, j) on pixel (10 + i, 20 + j). w = 1 / rhw makes
// the interpolation perspective-correct. Screen y runs down while GL's runs
// up, so the framebuffer holds the picture with row 0 at the bottom; the
// readback and the window blit account for that. Positions never come from
// gl_FragCoord (Mesa can flip it when one program draws into an FBO and the
// window).
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "platform/internal.h"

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

// Showing the screen in the window is a plain copy: no tint, no blending,
// which lets a software rasteriser take its fast copying path.
const char* const CopyFragmentShader = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D image;
out vec4 fragColour;
void main() {
  fragColour = texture(image, vTexCoord);
}
)";

struct Target {
  GLuint framebuffer = 0;
  GLuint colour = 0;
};

struct Renderer {
  int width = 0, height = 0;
  // Drawn into, and shown again when the window needs repainting: between a
  // present and the next frame's first clear or draw it holds the presented
  // frame, and a repaint asked for later is left to the coming present.
  Target screen;
  GLuint program = 0;      // quads
  GLuint copyProgram = 0;  // the screen into the window
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  GLuint presentArray = 0;  // the one quad that shows the screen in the window
  GLuint presentBuffer = 0;
  std::size_t vertexCapacityQuads = 0;
  std::size_t indexCapacityQuads = 0;
  int blendSrc = -1, blendDst = -1;  // pair set on the context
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

GLuint BuildProgram(GLuint vs, const char* fragmentSource) {
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
  if (!fs) return 0;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512] = "";
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    SetError("shaders do not link: %s", log);
    glDeleteProgram(program);
    return 0;
  }
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "image"), 0);
  glUniform2f(glGetUniformLocation(program, "screenSize"), static_cast<float>(gl.width),
              static_cast<float>(gl.height));
  return program;
}

// Both programs share one vertex shader, compiled once.
bool BuildPrograms() {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, VertexShader);
  if (!vs) return false;
  gl.program = BuildProgram(vs, FragmentShader);
  gl.copyProgram = gl.program ? BuildProgram(vs, CopyFragmentShader) : 0;
  glDeleteShader(vs);  // freed with the last program that holds it
  return gl.copyProgram != 0;
}

bool MakeTarget(Target& t) {
  glGenTextures(1, &t.colour);
  glBindTexture(GL_TEXTURE_2D, t.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gl.width, gl.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &t.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    SetError("the offscreen framebuffer is incomplete");
    return false;
  }
  return true;
}

void DeleteTarget(Target& t) {
  if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
  if (t.colour) glDeleteTextures(1, &t.colour);
  t = Target{};
}

// Fills `target` with an opaque colour. The colour mask keeps alpha out of
// every later draw: the back buffer stands for a desktop format without
// alpha bits, where destination alpha always reads as 1.
void ClearTarget(GLuint framebuffer, float r, float g, float b) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(r, g, b, 1.0f);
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
    // The strip 0-1-2, 2-1-3 of every quad, written once per growth.
    std::vector<GLuint> indices(capacity * 6);
    for (std::size_t q = 0; q < capacity; ++q) {
      const GLuint b = static_cast<GLuint>(q * 4);
      const GLuint quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
      std::memcpy(&indices[q * 6], quad, sizeof quad);
    }
    glBindVertexArray(gl.vertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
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

// The screen's texture is shown in the window by the quad program itself,
// as one opaque quad at 1:1, rather than by glBlitFramebuffer: on llvmpipe a
// blit needs shaders of its own, whose compilation made the first present
// take longer than everything else the program draws.
void BuildPresentQuad() {
  constexpr std::uint32_t white = 0xFFFFFFFFu;
  const float right = static_cast<float>(gl.width) - 0.5f;
  const float bottom = static_cast<float>(gl.height) - 0.5f;
  // GL keeps the screen's top row last, so v runs from 1 at the top to 0.
  const QuadVertex corners[4] = {
      {-0.5f, -0.5f, 0.0f, 1.0f, white, 0.0f, 1.0f},   // top-left
      {right, -0.5f, 0.0f, 1.0f, white, 1.0f, 1.0f},   // top-right
      {-0.5f, bottom, 0.0f, 1.0f, white, 0.0f, 0.0f},  // bottom-left
      {right, bottom, 0.0f, 1.0f, white, 1.0f, 0.0f},  // bottom-right
  };
  glGenVertexArrays(1, &gl.presentArray);
  glGenBuffers(1, &gl.presentBuffer);
  glBindVertexArray(gl.presentArray);
  glBindBuffer(GL_ARRAY_BUFFER, gl.presentBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indexBuffer);
  SetVertexLayout();
}

}  // namespace

bool GlOpenScreen(int width, int height) {
  if (epoxy_gl_version() < 33) {
    SetError("OpenGL 3.3 is not available (version %d)", epoxy_gl_version());
    return false;
  }
  gl = Renderer{};
  gl.width = width;
  gl.height = height;
  if (!MakeTarget(gl.screen) || !BuildPrograms()) {
    GlCloseScreen();
    return false;
  }
  BuildVertexArray();
  BuildPresentQuad();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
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
  ClearTarget(gl.screen.framebuffer, 0.0f, 0.0f, 0.0f);
  if (glGetError() != GL_NO_ERROR) {
    SetError("OpenGL failed while setting up the screen");
    GlCloseScreen();
    return false;
  }
  return true;
}

void GlCloseScreen() {
  DeleteTarget(gl.screen);
  if (gl.program) glDeleteProgram(gl.program);
  if (gl.copyProgram) glDeleteProgram(gl.copyProgram);
  if (gl.vertexArray) glDeleteVertexArrays(1, &gl.vertexArray);
  if (gl.vertexBuffer) glDeleteBuffers(1, &gl.vertexBuffer);
  if (gl.indexBuffer) glDeleteBuffers(1, &gl.indexBuffer);
  if (gl.presentArray) glDeleteVertexArrays(1, &gl.presentArray);
  if (gl.presentBuffer) glDeleteBuffers(1, &gl.presentBuffer);
  gl = Renderer{};
}

void GlClear(std::uint32_t colour) {
  ClearTarget(gl.screen.framebuffer, static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
              static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
              static_cast<float>(colour & 0xFF) / 255.0f);
}

namespace {

// Copies a whole target 1:1 to its place in the window (the top-left corner
// here); whatever of a larger drawable (a high-density display) lies outside
// it is black.
void ShowInWindow(const Target& source) {
  int drawableWidth = 0, drawableHeight = 0;
  SdlDrawableSize(drawableWidth, drawableHeight);
  const Services& s = State();
  // Only a drawable larger than the screen has parts the blit leaves alone;
  // clearing costs a full pass over it on a software rasteriser, so skip it
  // when the blit covers everything.
  if (drawableWidth != gl.width || drawableHeight != gl.height || s.screenX != 0 ||
      s.screenY != 0) {
    ClearTarget(0, 0.0f, 0.0f, 0.0f);
  }
  const int top = drawableHeight - s.screenY;  // GL's y of the screen's top edge
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(s.screenX, top - gl.height, gl.width, gl.height);
  glDisable(GL_BLEND);
  glUseProgram(gl.copyProgram);
  glBindVertexArray(gl.presentArray);
  glBindTexture(GL_TEXTURE_2D, source.colour);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  glEnable(GL_BLEND);
}

}  // namespace

void GlPresent() {
  ShowInWindow(gl.screen);
}

void GlRepaint() {
  ShowInWindow(gl.screen);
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

void GlDrawBatch(const QuadVertex* vertices, std::size_t quadCount, const QuadRun* runs,
                 std::size_t runCount) {
  EnsureCapacity(quadCount);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.screen.framebuffer);
  glViewport(0, 0, gl.width, gl.height);
  glUseProgram(gl.program);
  glBindVertexArray(gl.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
  // Rewritten in place rather than orphaned: a frame is a few hundred bytes,
  // and orphaning made llvmpipe allocate fresh storage every frame.
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quadCount * 4 * sizeof(QuadVertex)),
                  vertices);
  for (std::size_t i = 0; i < runCount; ++i) {
    const QuadRun& run = runs[i];
    if (run.blendSrc != gl.blendSrc || run.blendDst != gl.blendDst) {
      glBlendFunc(BlendFactor(run.blendSrc), BlendFactor(run.blendDst));
      gl.blendSrc = run.blendSrc;
      gl.blendDst = run.blendDst;
    }
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(run.firstQuad * 6 * sizeof(GLuint)));
  }
}

bool GlReadScreen(std::uint8_t* rgba) {
  const std::size_t rowBytes = static_cast<std::size_t>(gl.width) * 4;
  std::vector<std::uint8_t> bottomUp(rowBytes * gl.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.screen.framebuffer);
  glReadPixels(0, 0, gl.width, gl.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  for (int row = 0; row < gl.height; ++row) {
    std::memcpy(rgba + rowBytes * row, bottomUp.data() + rowBytes * (gl.height - 1 - row),
                rowBytes);
  }
  return glGetError() == GL_NO_ERROR;
}

}  // namespace platform_internal
