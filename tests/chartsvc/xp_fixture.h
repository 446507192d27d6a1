// Descriptions written entry by entry for the tests of the object texts.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include "source/chartsvc/xp_describe.h"

namespace xp_test {

// Chart text 4 of every chart is the system text "Withy" (in the language
// chosen): a name without a card.
constexpr ULONG NAME_WITHY = 4;

struct Descr {
  XP_OBJ_DESCR d{};
  Descr& obj(UINT code) { return add(0, code, XP_OBJECT_VALUE{}); }
  Descr& e(UINT attribute, UCHAR value) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 1;
    v.unAttributeValue.ucEnum = value;
    return add(1, attribute, v);
  }
  Descr& list(UINT attribute, std::initializer_list<UCHAR> values) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 2;
    v.unAttributeValue.sList.iNoInList = (SINT)values.size();
    SINT i = 0;
    for (UCHAR c : values) v.unAttributeValue.sList.ucAttributeListValue[i++] = c;
    return add(1, attribute, v);
  }
  // A real with its unit (2 metres, 3 feet, 4 fathoms).
  Descr& f(UINT attribute, double value, UCHAR unit = 0) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 4;
    v.unAttributeValue.fFloat = value;
    return add((XP_OBJECT_TYPE)(1 + 16 * unit), attribute, v);
  }
  Descr& text(UINT attribute, const std::string& s) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 7;
    v.unAttributeValue.sString.iNoOfCharsInString = (SINT)s.size();
    memcpy(v.unAttributeValue.sString.cString, s.data(), s.size() < 15 ? s.size() : 15);
    return add(1, attribute, v);
  }
  Descr& resource(UINT attribute, ULONG index) {
    XP_OBJECT_VALUE v{};
    v.ucAttributeType = 8;
    v.unAttributeValue.ulUnsignedInteger = index;
    return add(1, attribute, v);
  }
  Descr& name() { return resource(109, NAME_WITHY); }
  // A master with its slaves as the store marks it.
  Descr& master(UCHAR slaves, bool light, bool fog, bool topmark) {
    d.sMasterRelationInfo = {1, slaves, (UCHAR)light, (UCHAR)fog, (UCHAR)topmark};
    return *this;
  }
  Descr& add(XP_OBJECT_TYPE type, UINT code, const XP_OBJECT_VALUE& v) {
    (void)xp_store_attributes(&d, type, (XP_OBJECT_CODE)code, &v);
    return *this;
  }
};

// The sentence of a description in a language (0 English, 1 French,
// 2 Spanish, 3 German, 4 Italian), depth unit 1 metres, 2 feet, 3 fathoms.
inline std::string Sentence(const XP_OBJ_DESCR& d, U32 language = 0, U32 depthUnit = 1) {
  XP_DESCRIPTION_GUARD guard;
  (void)xp_Init(language, nullptr, nullptr, nullptr, depthUnit);
  char text[XP_TEXT_SIZE] = "";
  BOOL abbreviated = TRUE;
  if (xp_GetNaturalLanguageString(&d, text, &abbreviated) != XP_OK) return "<error>";
  return text;
}

// One builder's text.
inline std::string Built(SINT slot, const XP_OBJ_DESCR& d, U32 language) {
  XP_DESCRIPTION_GUARD guard;
  (void)xp_Init(language, nullptr, nullptr, nullptr, 1);
  char text[XP_TEXT_SIZE] = "";
  xp_BuildPhrase(slot, &d, text);
  return text;
}

// Latin-1 bytes of a UTF-8 literal, as the tables hold them.
inline std::string L1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = (unsigned char)utf8[i];
    if (c < 0x80) {
      out += (char)c;
    } else if (i + 1 < utf8.size()) {
      out += (char)(((c & 0x1F) << 6) | ((unsigned char)utf8[++i] & 0x3F));
    }
  }
  return out;
}

}  // namespace xp_test
