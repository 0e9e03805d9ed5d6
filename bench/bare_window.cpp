// The references the program is measured against, paced the way the program
// paces itself: bb-bare-window, an SDL2 + OpenGL 3.3 window of the same size
// and title that only clears and presents, and bb-textured-window (this file
// built with BB_TEXTURED_QUAD), which also draws one 70 x 70 quad from the
// button sheet with alpha blending: one shader, one texture, the least any
// program that shows a texture pays. Whatever the program costs beyond these
// is its own. The bare one links no image decoder, so that its memory and
// start-up stay the floor.
//
// The title is the program's, so that a compositor's rule for the program's
// window places this one alike (sway tiles an unplaced window over the whole
// output, which costs several times as much to present).
//
// Ends on the release of Escape (as the program does) or on SIGTERM.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <csignal>
#include <cstdio>

#include "bench/window_pacing.h"
#if BB_TEXTURED_QUAD
#include "assets/images.h"
#include "bench/png_texture.h"
#endif

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnTerminate(int) {
  stopRequested = 1;
}

constexpr int Width = 600;
constexpr int Height = 200;
#if BB_TEXTURED_QUAD
constexpr const char* Name = "bb-textured-window";
constexpr int QuadSize = 70;  // one button cell of the sheet, at the window's top-left corner
constexpr float SheetWidth = 280.0f;
constexpr float SheetHeight = 144.0f;

const char* const VertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
out vec2 vTexCoord;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
  vTexCoord = texCoord;
}
)";

const char* const FragmentShader = R"(#version 330 core
in vec2 vTexCoord;
uniform sampler2D image;
out vec4 fragColour;
void main() {
  fragColour = texture(image, vTexCoord);
}
)";

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok ? shader : 0;
}

// The quad's program, vertex array and texture, left bound and ready to
// draw; false when any of it fails.
bool PrepareTexturedQuad() {
  GLuint vertex = CompileShader(GL_VERTEX_SHADER, VertexShader);
  GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, FragmentShader);
  if (vertex == 0 || fragment == 0) return false;
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) return false;
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "image"), 0);

  const float right = -1.0f + 2.0f * QuadSize / Width;
  const float bottom = 1.0f - 2.0f * QuadSize / Height;
  const float u = QuadSize / SheetWidth;
  const float v = QuadSize / SheetHeight;
  const float vertices[] = {-1.0f, 1.0f,   0.0f, 0.0f, right, 1.0f,   u, 0.0f,
                            -1.0f, bottom, 0.0f, v,    right, bottom, u, v};
  GLuint vertexArray = 0, buffer = 0;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));

  glActiveTexture(GL_TEXTURE0);
  if (TextureFromPng(ButtonSheetImage, ButtonSheetImageSize) == 0) return false;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}
#else
constexpr const char* Name = "bb-bare-window";
bool PrepareTexturedQuad() {
  return true;
}
#endif

}  // namespace

int main() {
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s: %s\n", Name, SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  SDL_Window* window = SDL_CreateWindow("inlcude test", 0, 0, Width, Height, SDL_WINDOW_OPENGL);
  if (window == nullptr) {
    std::fprintf(stderr, "%s: %s\n", Name, SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr || !PrepareTexturedQuad()) {
    std::fprintf(stderr, "%s: %s\n", Name,
                 context == nullptr ? SDL_GetError() : "cannot prepare the textured quad");
    if (context != nullptr) SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }

  swap_pacing::Pacing pacer = StartWindowPacing(window);

  glViewport(0, 0, Width, Height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

  bool running = true;
  while (running && stopRequested == 0) {
    glClear(GL_COLOR_BUFFER_BIT);
#if BB_TEXTURED_QUAD
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
#endif
    SwapWindowPaced(pacer, window);

    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_KEYUP && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        running = false;
      }
    }
  }

  StopWindowPacing();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
