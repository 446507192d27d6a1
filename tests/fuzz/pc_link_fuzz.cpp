// Fuzzer of the PC link's command stream on port 0: the receive state
// machine with the command letters and payload flags of the unit's table,
// each handler standing in by parsing its payload as "s" and "f" do. A
// payload never exceeds its buffer, an entry the parser takes is exactly
// the item it formats back, and the parser never reads past the payload.
#include <string.h>

#include <string>

#include "source/serial/t_pcc.h"

namespace {

void vCheckEntries(const char* pcPayload) {
  const size_t length = strlen(pcPayload);
  if (length > PCC_PAYLOAD_CHARS) __builtin_trap();
  const char* p = pcPayload;
  while (*p != '\0') {
    FOURCHARID key = 0;
    U32 value = 0;
    const char* next = nullptr;
    if (!T_PCC_bParseEntry(p, &key, &value, &next)) break;
    if (next <= p || next > pcPayload + length) __builtin_trap();
    char item[PCC_ENTRY_CHARS + 1];
    T_PCC_vFormatItem(key, value, item);
    FOURCHARID key2 = 0;
    U32 value2 = 0;
    if (!T_PCC_bParseEntry(item, &key2, &value2, nullptr) || key2 != key || value2 != value) __builtin_trap();
    p = next;
  }
}

BOOLEAN bHandler(char* pcPayload) {
  if (pcPayload != nullptr) vCheckEntries(pcPayload);
  return TRUE;
}

void vReply(const char*, int nSize) {
  if (nSize < 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PCC_COMMAND s_table[PCC_COMMANDS];
  static const bool s_bMade = [] {
    for (int i = 0; i < PCC_COMMANDS; ++i) {
      s_table[i] = T_PCC_pCommands()[i];
      s_table[i].pfn = &bHandler;
    }
    T_PCC_vSetSend(&vReply);
    return true;
  }();
  (void)s_bMade;
  PCC_RX rx;
  BOOLEAN keepGoing = TRUE;
  for (size_t i = 0; i < size; ++i) {
    T_PCC_vFeed(&rx, data[i], &keepGoing, s_table);
    if (rx.u32Used > PCC_PAYLOAD_CHARS) __builtin_trap();
  }
  T_PCC_vResetRx(&rx);
  return 0;
}
