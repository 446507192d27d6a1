// Random features through the object information store and their sentences
// in the five languages: every text ends within its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "source/chartsvc/xp_describe.h"

namespace {

// Hands out the input one byte at a time; once it runs out every read yields zero, so each loop
// below ends after a fixed number of reads whatever the input length.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t u8() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint32_t u32() { return u8() | (uint32_t)u8() << 8 | (uint32_t)u8() << 16 | (uint32_t)u8() << 24; }
};

// Kept across runs and reset at the start of each.
XP_OBJSLIST_CONTEXT g_list;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  XP_DESCRIPTION_GUARD guard;
  (void)xp_reset_objectinfo_list(&g_list);
  // Up to 23 features per run.
  const int features = r.u8() % 24;
  for (int f = 0; f < features; ++f) {
    // A feature without attributes on the card: its object entry and group.
    g_list.sFeatureCtx = FEATURECONTEXT2{};
    g_list.sFeatureCtx.sFeatureRecordInfo.ucS57Type = r.u8();
    g_list.sFeatureCtx.sFeatureRecordInfo.bGroupFlag = r.u8() & 1;
    (void)xp_load_object_info(nullptr, &g_list, 1);
    // Its attributes as the chart engine reads them, into the last description.
    const SINT open = g_list.sObjsInfo.iMaxLines < XP_MAX_DESCRIPTIONS ? g_list.sObjsInfo.iMaxLines : XP_MAX_DESCRIPTIONS - 1;
    // Index of the newest description. When iMaxLines has reached XP_MAX_DESCRIPTIONS, the last
    // slot is used again.
    XP_OBJ_DESCR& d = g_list.sObjsInfo.sObjDescr[open];
    const int attributes = r.u8() % 40;
    for (int a = 0; a < attributes; ++a) {
      ATTRIBUTEINFO2 info{};
      // A nine-bit code: the low byte plus one more bit, so 0 to 511.
      info.usAttributeCode = (UINT16)(r.u8() | (r.u8() & 1) << 8);
      info.ucAttributeType = r.u8() % 10;
      info.ucUnitOfMeasure = r.u8();
      const uint8_t kind = r.u8();
      // One kind in four sets the value's eight raw bytes, so NaN and infinity can occur. The rest
      // give a list with a signed count from -128 to 127.
      if (kind % 4 == 0) {
        uint64_t bits = (uint64_t)r.u32() | (uint64_t)r.u32() << 32;
        memcpy(&info.uAttributeValue.fFloat, &bits, sizeof bits);
      } else {
        info.uAttributeValue.sList.iNoInList = (SINT)(int8_t)r.u8();
        for (int i = 0; i < 24; ++i) info.uAttributeValue.sList.ucAttributeListValue[i] = r.u8();
      }
      // The status follows kind % 6. For example, kind 0 pairs raw float bits with XP_OK, and kind
      // 3 pairs a list with XP_VALUE_NOT_AVAILABLE.
      static const U32 statuses[] = {XP_OK, XP_OK, XP_OK, XP_VALUE_NOT_AVAILABLE, XP_VALUE_UNKNOWN, 0x10008116u};
      (void)xp_load_attributes(&d, &info, statuses[kind % 6]);
    }
    // About one feature in eight gets a master relation.
    if (r.u8() % 8 == 0) {
      d.sMasterRelationInfo = {1, (UCHAR)(r.u8() % 4), (UCHAR)(r.u8() & 1), (UCHAR)(r.u8() & 1), (UCHAR)(r.u8() & 1)};
    }
  }
  const SINT count = g_list.sObjsInfo.iMaxLines;
  for (SINT i = 0; i < count && i < XP_MAX_DESCRIPTIONS; ++i) {
    for (U32 language = 0; language <= 4; ++language) {
      (void)xp_Init(language, nullptr, nullptr, nullptr, 1 + (language + (U32)i) % 4);
      // One spare byte holding 0x55 is checked afterwards. A change to it, or no terminator within
      // the first XP_TEXT_SIZE bytes, aborts the run.
      char text[XP_TEXT_SIZE + 1];
      memset(text, 0x55, sizeof text);
      text[0] = '\0';
      BOOL abbreviated = TRUE;
      (void)xp_GetNaturalLanguageString(&g_list.sObjsInfo.sObjDescr[i], text, &abbreviated);
      if (text[XP_TEXT_SIZE] != 0x55 || memchr(text, 0, XP_TEXT_SIZE) == nullptr) abort();
    }
  }
  return 0;
}
