// The GPU context and the textured shader.
#include "source/graphics/dd_lcd_gl.h"

#include <stdlib.h>

#include "source/lsvc/lsvc.h"
#include "source/platform/gpu.h"

// Each handle starts at its "none" value, and DD_LCD_vInitGraphicsLib creates only the handles
// still at that value, so a failed call can be repeated without building a second display, surface
// or context.
EGLDisplay gEglDisplay = EGL_NO_DISPLAY;
EGLSurface gEglSurface = EGL_NO_SURFACE;
EGLContext gEglContext = EGL_NO_CONTEXT;
// Zero handles mean "not built": the set-up tests program != 0 to skip rebuilding, and
// destroyShader skips zero handles.
shader_t g_texturedShader = {0, 0, 0};

namespace {

// s_nConfigs is 1 only once a configuration has been chosen; every failed choice sets it back to
// 0, so the next set-up call tries again.
EGLConfig s_eglConfig = nullptr;
EGLint s_nConfigs = 0;

// Bound by index before linking, so the 3D view can rely on positions at location 0 and texture
// co-ordinates at location 1 without querying the program.
const shader_attr_t s_texturedShaderAttributes[] = {{0, "inVertex"}, {1, "inTexCoord"}};

const char* const s_pcTexturedVertexShader =
    "attribute highp vec4 inVertex;\n"
    "attribute mediump vec2 inTexCoord;\n"
    "uniform mediump mat4 MVPMatrix;\n"
    "varying mediump vec2 TexCoord;\n"
    "void main()\n"
    "{\n"
    "  gl_Position = MVPMatrix * inVertex;\n"
    "  TexCoord = inTexCoord;\n"
    "}\n";

const char* const s_pcTexturedFragmentShader =
    "uniform sampler2D sTexture;\n"
    "varying mediump vec2 TexCoord;\n"
    "void main()\n"
    "{\n"
    "  gl_FragColor = texture2D(sTexture, TexCoord);\n"
    "}\n";

// Reads an info log of the reported length and traces it.
void vTraceLog(const char* what, const char* kind, GLuint object, bool program) {
  // When the driver reports no log, length stays 0 and a one-byte zeroed block is traced as an
  // empty string; calloc's zeroing also ends a full log.
  GLint length = 0;
  if (program) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  char* log = (char*)calloc((size_t)(length > 0 ? length : 1), 1);
  // Without memory nothing is traced.
  if (log == nullptr) return;
  if (length > 0) {
    if (program) {
      glGetProgramInfoLog(object, length, nullptr, log);
    } else {
      glGetShaderInfoLog(object, length, nullptr, log);
    }
  }
  log_me("%s %s error \"%s\"", what, kind, log);
  free(log);
}

}  // namespace

EGLConfig DD_LCD_eglConfig(void) { return s_eglConfig; }

// One source text with null lengths, so the text must end with a NUL byte.
BOOLEAN internalCompileShader(const char* const* ppcSource, GLuint shader) {
  glShaderSource(shader, 1, ppcSource, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return TRUE;
  vTraceLog("compile", "shader", shader, false);
  return FALSE;
}

// Handles of zero are skipped, so a shader that was built only partly can be torn down, and
// calling this twice does nothing the second time.
void destroyShader(shader_t* pShader) {
  if (pShader == nullptr) return;
  if (pShader->program != 0) glDeleteProgram(pShader->program);
  if (pShader->fragShader != 0) glDeleteShader(pShader->fragShader);
  if (pShader->vertexShader != 0) glDeleteShader(pShader->vertexShader);
  pShader->program = 0;
  pShader->fragShader = 0;
  pShader->vertexShader = 0;
}

BOOLEAN createTexturedShader(void) {
  shader_t& s = g_texturedShader;
  // Starts from zero handles so that a failure path deletes only what this call created.
  s = {0, 0, 0};
  s.fragShader = glCreateShader(GL_FRAGMENT_SHADER);
  if (s.fragShader == 0 || !internalCompileShader(&s_pcTexturedFragmentShader, s.fragShader)) return FALSE;
  s.vertexShader = glCreateShader(GL_VERTEX_SHADER);
  if (s.vertexShader == 0 || !internalCompileShader(&s_pcTexturedVertexShader, s.vertexShader)) {
    destroyShader(&s);
    return FALSE;
  }
  s.program = glCreateProgram();
  glAttachShader(s.program, s.fragShader);
  glAttachShader(s.program, s.vertexShader);
  // Attribute locations take effect only at link time, so binding must come before glLinkProgram.
  for (const shader_attr_t& attr : s_texturedShaderAttributes) glBindAttribLocation(s.program, (GLuint)attr.index, attr.label);
  glLinkProgram(s.program);
  GLint linked = GL_FALSE;
  glGetProgramiv(s.program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    vTraceLog("link", "program", s.program, true);
    destroyShader(&s);
    return FALSE;
  }
  // The program stays in use after set-up; the 3D view draws with it without selecting it again.
  glUseProgram(s.program);
  return TRUE;
}

BOOLEAN DD_LCD_vInitGraphicsLib(void) {
  if (gEglDisplay == EGL_NO_DISPLAY) {
    EGLDisplay display = PLATFORM_eglGetDisplay();
    if (display == EGL_NO_DISPLAY) {
      log_me("DD_LCD: no EGL display, the GPU draws nothing");
      return FALSE;
    }
    if (!eglInitialize(display, nullptr, nullptr)) {
      log_me("DD_LCD: EGL display not initialised (0x%x), the GPU draws nothing", (unsigned)eglGetError());
      return FALSE;
    }
    gEglDisplay = display;
    // The API is bound before any context is created, so that eglCreateContext makes an OpenGL ES
    // context.
    eglBindAPI(EGL_OPENGL_ES_API);
  }
  // A frame is built over several passes and shown after each: the colour
  // buffer must outlive eglSwapBuffers. A window surface may hand back
  // undefined contents unless asked to keep them; a swap of an off-screen
  // buffer leaves it as it was.
  const bool window = (PLATFORM_eglSurfaceType() & EGL_WINDOW_BIT) != 0;
  if (s_nConfigs != 1) {
    const EGLint preserved[] = {EGL_SURFACE_TYPE, PLATFORM_eglSurfaceType() | EGL_SWAP_BEHAVIOR_PRESERVED_BIT,
                                EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    const EGLint request[] = {EGL_SURFACE_TYPE, PLATFORM_eglSurfaceType(), EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                              EGL_NONE};
    s_nConfigs = 0;
    // The preserving configuration is tried only for window surfaces; if it is refused or none
    // matches, the plain request is tried next.
    if (!window || !eglChooseConfig(gEglDisplay, preserved, &s_eglConfig, 1, &s_nConfigs) || s_nConfigs != 1) {
      s_nConfigs = 0;
      if (!eglChooseConfig(gEglDisplay, request, &s_eglConfig, 1, &s_nConfigs) || s_nConfigs != 1) {
        s_nConfigs = 0;
        log_me("DD_LCD: no EGL configuration for OpenGL ES 2, the GPU draws nothing");
        return FALSE;
      }
      // Drawing still works without preserved contents, so the set-up logs this and carries on.
      if (window) log_me("DD_LCD: no EGL configuration that keeps the frame over a swap, partly built frames flicker");
    }
  }
  if (gEglSurface == EGL_NO_SURFACE) {
    gEglSurface = PLATFORM_eglCreateSurface(gEglDisplay, s_eglConfig);
    if (gEglSurface == EGL_NO_SURFACE) {
      log_me("DD_LCD: no EGL surface (0x%x), the GPU draws nothing", (unsigned)eglGetError());
      return FALSE;
    }
    EGLint types = 0;
    // Preservation is asked of the surface only when the chosen configuration supports it. A
    // refusal is logged, but the set-up goes on.
    if (window && eglGetConfigAttrib(gEglDisplay, s_eglConfig, EGL_SURFACE_TYPE, &types) &&
        (types & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) != 0 &&
        !eglSurfaceAttrib(gEglDisplay, gEglSurface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED)) {
      log_me("DD_LCD: the EGL surface does not keep the frame over a swap (0x%x)", (unsigned)eglGetError());
    }
  }
  if (gEglContext == EGL_NO_CONTEXT) {
    const EGLint request[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // A fresh context with nothing shared, asking for OpenGL ES version 2 to match the ES 2
    // configuration.
    gEglContext = eglCreateContext(gEglDisplay, s_eglConfig, EGL_NO_CONTEXT, request);
    if (gEglContext == EGL_NO_CONTEXT) {
      log_me("DD_LCD: no OpenGL ES 2 context (0x%x), the GPU draws nothing", (unsigned)eglGetError());
      return FALSE;
    }
  }
  // This runs on every call, including the calls after the first, so the calling thread ends up
  // with the context current.
  if (!eglMakeCurrent(gEglDisplay, gEglSurface, gEglSurface, gEglContext)) {
    log_me("DD_LCD: EGL context not made current (0x%x), the GPU draws nothing", (unsigned)eglGetError());
    return FALSE;
  }
  // The program is built once: a later call only makes the context current
  // in its thread.
  if (g_texturedShader.program != 0) {
    glUseProgram(g_texturedShader.program);
    return TRUE;
  }
  return createTexturedShader();
}
