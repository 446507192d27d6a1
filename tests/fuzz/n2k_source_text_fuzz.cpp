// Fuzzer of a device's source text as the registry reduces it and the source
// menus show it: any 64 bytes (not always zero-terminated). The reduced
// text stays within its 64 bytes, is zero-terminated and never longer than
// the text; the menu text ends within its buffer.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "source/nmea2k/guisourceselect.h"
#include "source/nmea2k/nmea2ksource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[N2K_SOURCE_TEXT];
  memset(text, 0, sizeof text);
  memcpy(text, data, size < sizeof text ? size : sizeof text);
  for (U32 t = 0; t <= e_NMEA2kSourceMAX; ++t) {
    char out[N2K_SOURCE_TEXT + 1];
    NMEA2kSource_vReduceText((E_SOURCE_TYPE)t, text, out);
    if (out[N2K_SOURCE_TEXT] != '\0' || strlen(out) > strnlen(text, N2K_SOURCE_TEXT)) __builtin_trap();
  }
  // The menu text of the source: terminated within its buffer.
  char item[N2K_MENU_TEXT];
  memset(item, 0x55, sizeof item);
  GUI_vFormSourceMenuText(text, item);
  if (memchr(item, '\0', sizeof item) == nullptr) __builtin_trap();
  return 0;
}
