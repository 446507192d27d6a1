// The GPU on this machine: Mesa's EGL on the surfaceless platform (software
// rendering, no window system needed) with an off-screen buffer of one
// screen standing for the board's framebuffer window.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "source/platform/gpu.h"
#include "source/platform/host/host_gpu_plane.h"
#include "source/platform/platform.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <mutex>
#include <vector>

namespace {

constexpr EGLint SCREEN_WIDTH = 800;
constexpr EGLint SCREEN_HEIGHT = 600;

bool bHasClientExtension(const char* name) {
  const char* list = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (list == nullptr) return false;
  const size_t len = strlen(name);
  for (const char* p = strstr(list, name); p != nullptr; p = strstr(p + len, name)) {
    if ((p == list || p[-1] == ' ') && (p[len] == ' ' || p[len] == '\0')) return true;
  }
  return false;
}

// The plane: the last frame read back, top row first.
std::mutex s_planeLock;
std::vector<U16> s_plane;

void vWriteFb0(const std::vector<U16>& plane) {
  if (PLATFORM_pcHostRoot()[0] == '\0') return;  // never the machine's own device
  (void)PLATFORM_bMakeDirs(PLATFORM_sResolvePath("/dev").c_str());
  const std::string path = PLATFORM_sResolvePath("/dev/fb0");
  // A whole frame replaces the last one at once: it is written beside the
  // plane and renamed over it, so a reader opening the file meets one whole
  // frame, never half of two. A mapping of the replaced file keeps the
  // last frame whole until its reader maps the new one (the television
  // copy does when the file is replaced).
  const std::string part = path + ".part";
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const size_t bytes = plane.size() * sizeof(U16);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = write(fd, (const char*)plane.data() + done, bytes - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  close(fd);
  if (done != bytes || rename(part.c_str(), path.c_str()) != 0) (void)unlink(part.c_str());
}

}  // namespace

EGLDisplay PLATFORM_eglGetDisplay(void) {
  if (bHasClientExtension("EGL_MESA_platform_surfaceless")) {
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get != nullptr) {
      EGLDisplay display = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (display != EGL_NO_DISPLAY) return display;
    }
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

EGLint PLATFORM_eglSurfaceType(void) { return EGL_PBUFFER_BIT; }

EGLSurface PLATFORM_eglCreateSurface(EGLDisplay display, EGLConfig config) {
  const EGLint attributes[] = {EGL_WIDTH, SCREEN_WIDTH, EGL_HEIGHT, SCREEN_HEIGHT, EGL_NONE};
  return eglCreatePbufferSurface(display, config, attributes);
}

void PLATFORM_vGpuSwapBuffers(EGLDisplay display, EGLSurface surface) {
  (void)eglSwapBuffers(display, surface);
  std::vector<U8> rgba((size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<U16> plane((size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
  for (EGLint y = 0; y < SCREEN_HEIGHT; ++y) {
    // GL rows run bottom-up.
    const U8* src = &rgba[(size_t)(SCREEN_HEIGHT - 1 - y) * SCREEN_WIDTH * 4];
    U16* dst = &plane[(size_t)y * SCREEN_WIDTH];
    for (EGLint x = 0; x < SCREEN_WIDTH; ++x, src += 4) {
      dst[x] = (U16)(((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3));
    }
  }
  vWriteFb0(plane);
  std::lock_guard<std::mutex> lock(s_planeLock);
  s_plane.swap(plane);
}

void HOST_GPU_vComposePlane(U16* pixels, int stride_pixels) {
  std::lock_guard<std::mutex> lock(s_planeLock);
  if (s_plane.empty()) return;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    U16* row = pixels + (size_t)y * stride_pixels;
    const U16* plane = &s_plane[(size_t)y * SCREEN_WIDTH];
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (row[x] == HOST_GPU_CHROMA_KEY) row[x] = plane[x];
    }
  }
}
