// The program's scene as a whole Dear ImGui program (bench/imgui_scene.h) on
// Debian's stock SDL2 and OpenGL3 backends: the same 600 x 200 window, the
// same two images as textures, the same pacing as the program and the bare
// window, so that the harness can measure all three from outside alike.
//
// Ends on the release of Escape (as the program does) or on SIGTERM.
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "assets/images.h"
#include "bench/imgui_scene.h"
#include "bench/png_texture.h"
#include "bench/window_pacing.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnTerminate(int) {
  stopRequested = 1;
}

ImTextureID AsTextureId(GLuint texture) {
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
}

int Fail(const char* what) {
  std::fprintf(stderr, "bb-imgui-window: %s: %s\n", what, SDL_GetError());
  SDL_Quit();
  return 1;
}

}  // namespace

int main() {
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("cannot start SDL");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  SDL_Window* window = SDL_CreateWindow("imgui scene", 0, 0, 600, 200, SDL_WINDOW_OPENGL);
  if (window == nullptr) return Fail("cannot open a window");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) return Fail("cannot create a GL context");
  // The program draws its own pointer and shows no other.
  SDL_ShowCursor(SDL_DISABLE);

  swap_pacing::Pacing pacer = StartWindowPacing(window);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  SetImGuiSceneStyle();
  if (!ImGui_ImplSDL2_InitForOpenGL(window, context) || !ImGui_ImplOpenGL3_Init("#version 330")) {
    return Fail("cannot start the ImGui backends");
  }

  GLuint sheet = TextureFromPng(ButtonSheetImage, ButtonSheetImageSize);
  GLuint pointer = TextureFromPng(PointerImage, PointerImageSize);
  if (sheet == 0 || pointer == 0) return Fail("cannot decode the embedded images");

  bool running = true;
  while (running && stopRequested == 0) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      if (event.type == SDL_KEYUP && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        running = false;
      }
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    BuildImGuiScene(AsTextureId(sheet), AsTextureId(pointer));
    ImGui::Render();

    glViewport(0, 0, 600, 200);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SwapWindowPaced(pacer, window);
  }

  glDeleteTextures(1, &sheet);
  glDeleteTextures(1, &pointer);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  StopWindowPacing();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
