// Fuzzer of the info window's lines: arbitrary texts at arbitrary indents
// added until the window is full; every line stored fits the text area or
// is a single character, and the window keeps at most its 286 lines.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navoverlay/t_nav_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bInit = [] {
    H_DATABASE_vInit();
    return true;
  }();
  (void)s_bInit;
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  // Records: one indent byte, then the text up to a NUL.
  size_t at = 0;
  while (at < size) {
    const S32 indent = (S32)(int8_t)data[at++];
    const size_t end = at + strnlen((const char*)data + at, size - at);
    const std::string text((const char*)data + at, end - at);
    at = end + 1;
    char* heap = static_cast<char*>(H_MEMORY_pvMalloc(text.size() + 1));
    memcpy(heap, text.c_str(), text.size() + 1);
    (void)T_NAV_INFO_bAddLine(heap, TRUE, indent);
  }
  const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
  if (s.lines.size() > NAV_INFO_MAX_LINES) abort();
  for (U32 indent : s.indents)
    if (indent * NAV_INFO_INDENT_PIXELS >= NAV_INFO_TEXT_WIDTH) abort();
  NAVOVERLAY_INFO_vReset(0);
  return 0;
}
