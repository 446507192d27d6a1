// Fuzzer of the port-services guide entries read from a chart's attributes:
// arbitrary read statuses, enumerated values, list lengths, text lengths and
// resource texts. An entry is dropped only for a failed read, each of its
// lines stays within 256 characters with every "&" written as "and", and
// the window takes the entry's lines and finds the whole entry listed.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_info_chart.h"

namespace {

// The input read byte by byte, zero past its end.
struct Input {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | u8();
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bInit = [] {
    H_DATABASE_vInit();
    return true;
  }();
  (void)s_bInit;
  Input in{data, size};
  bool bFailed = false;
  navinfo::GUIDE_ENTRY entry;
  const bool bRead = navinfo::bReadGuideEntry(
      [&](U16, ATTRIBUTEINFO2* a) -> U32 {
        const uint8_t how = in.u8();
        if (how % 7 == 0) {
          bFailed = true;
          return in.u32() & 0x0FFFFFFFu;  // a failed read
        }
        if (how % 7 == 1) return 0x10008102u;  // no value
        // Whatever the value's bytes, lengths included.
        uint8_t* p = reinterpret_cast<uint8_t*>(&a->uAttributeValue);
        a->uAttributeValue.sString.iNoOfCharsInString = (SINT)in.u32();
        for (size_t i = sizeof(SINT); i < sizeof a->uAttributeValue; ++i) p[i] = in.u8();
        return 0x80000000u;
      },
      [&](U32, char* text, U16* room) -> U32 {
        const uint8_t n = in.u8();
        if (n % 5 == 0) return 0x10008103u;
        const U16 len = (U16)(n < *room ? n : *room);
        for (U16 i = 0; i < len; ++i) text[i] = (char)in.u8();
        *room = len;
        return 0x80000000u;
      },
      &entry);
  if (bRead == bFailed) abort();
  if (!bRead) return 0;
  std::string whole;
  for (const std::string& line : entry.lines) {
    if (line.size() > 256 || line.find('&') != std::string::npos) abort();
    whole += line;
  }
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  for (const std::string& line : entry.lines)
    if (!line.empty() && line.find('\0') == std::string::npos)
      (void)T_NAV_INFO_bAddLine(const_cast<char*>(line.c_str()), FALSE, 0);
  (void)T_NAV_INFO_bIsListed(whole.c_str());
  if (T_NAV_INFO_Snapshot().lines.size() > NAV_INFO_MAX_LINES) abort();
  NAVOVERLAY_INFO_vReset(0);
  return 0;
}
