// The rules that turn one description into a sentence: the rule of the
// object's class, or of a master with its light, fog signal and topmark.
#include <initializer_list>

#include "source/chartsvc/xp_phrases.h"

using namespace xp;

namespace {

// Every builder slot in this file reaches the text through this one call; the builder returns no
// status, so its callers report XP_OK themselves.
void vBuilder(SINT slot, const XP_OBJ_DESCR* d, char* text) { xp_BuildPhrase(slot, d, text); }

// A COLOUR attribute that is present but lists nothing counts as no colours, which sends the
// coloured-mark rules to the name-only phrase.
bool bColours(UINT cls, const XP_OBJ_DESCR* d) {
  const VALUE c = valueOf(cls, A_COLOUR, d);
  return c.present && c.value.unAttributeValue.sList.iNoInList > 0;
}

// The fallback used whenever a rule's required attribute is missing: phrase 09 built from the
// class and its object name alone.
U32 rule36(UINT cls, const XP_OBJ_DESCR* d, char* text) { return xp_lang_idependent_phrase09(cls, nameOf(cls, d), text); }

// Buoys, beacons and daymarks: a builder when the mark has colours.
U32 ruleColoured(UINT cls, const XP_OBJ_DESCR* d, char* text, SINT slot) {
  // Without colours the builder slot is skipped and the name-only phrase is written instead.
  if (!bColours(cls, d)) return rule36(cls, d, text);
  vBuilder(slot, d, text);
  return XP_OK;
}
// Only the presence of CATCAM is checked, not its value; class 11 uses slot 12 and class 5 uses
// slot 13.
U32 ruleCardinal(UINT cls, const XP_OBJ_DESCR* d, char* text, SINT slot) {
  if (!valueOf(cls, A_CATCAM, d).present) return rule36(cls, d, text);
  vBuilder(slot, d, text);
  return XP_OK;
}

// Picks a light builder slot from the flags that xp_get_light_attrib_values fills. If bK is zero
// the slot is 20. If litchr is 1 the slot is 19 without colour, otherwise 7 with range and 8
// without. For other lights without colour it is 17 with period and 18 without; with colour it is
// 3, 4, 5 or 6 by period and range. For example, litchr 2 with colour and period but no range
// gives slot 4.
U32 rule06_15(const XP_OBJ_DESCR* d, char* text) {
  ULONG litchr = 0;
  SINT bK = 0, bC = 0, bP = 0, bR = 0;
  XP_ATTRIB_VALUE colour{};
  double period = 0, range = 0;
  xp_get_light_attrib_values(&litchr, &bK, &colour, &bC, &period, &bP, &range, &bR, d);
  SINT slot = 0;
  if (!bK) {
    slot = 20;
  } else if (bC && colour.sList.iNoInList <= 0) {
    // A colour flag with an empty list drops the light to the name-only phrase instead of any
    // builder.
    return rule36(O_LIGHTS, d, text);
  } else if (litchr == 1) {
    slot = !bC ? 19 : bR ? 7 : 8;
  } else if (!bC) {
    slot = bP ? 17 : 18;
  } else {
    slot = bP ? (bR ? 3 : 4) : (bR ? 5 : 6);
  }
  vBuilder(slot, d, text);
  return XP_OK;
}

U32 rule16_17(const XP_OBJ_DESCR* d, char* text) {
  // Slot 9 when CATFOG is present, otherwise slot 21; the result is always XP_OK.
  vBuilder(valueOf(O_FOGSIG, A_CATFOG, d).present ? 9 : 21, d, text);
  return XP_OK;
}

U32 rule18(const XP_OBJ_DESCR* d, char* text) {
  // Builder slot 10 needs both a TOPSHP and a non-empty COLOUR list; missing either gives the
  // name-only phrase.
  if (!valueOf(O_TOPMAR, A_TOPSHP, d).present || !bColours(O_TOPMAR, d)) return rule36(O_TOPMAR, d, text);
  vBuilder(10, d, text);
  return XP_OK;
}

U32 rule19_20(const XP_OBJ_DESCR* d, char* text) {
  const NAME name = nameOf(O_LNDMRK, d);
  const VALUE function = valueOf(O_LNDMRK, A_FUNCTN, d);
  const VALUE category = valueOf(O_LNDMRK, A_CATLMK, d);
  // With CATLMK the category comes before the name in phrase 10; otherwise phrase 05 gets FUNCTN,
  // which is passed even when absent, with present set to false.
  if (category.present) return xp_lang_idependent_phrase10(O_LNDMRK, category, name, function, text);
  return xp_lang_idependent_phrase05(O_LNDMRK, name, function, text);
}

// The category attribute comes from s_Rule21_22, and it must be present for phrase 05 to be used.
U32 rule21_22(UINT cls, UINT cat, const XP_OBJ_DESCR* d, char* text) {
  const VALUE c = valueOf(cls, cat, d);
  if (!c.present) return rule36(cls, d, text);
  return xp_lang_idependent_phrase05(cls, nameOf(cls, d), c, text);
}

// Bridges and overhead cables and pipes: the clearances.
U32 rule23_24_29(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const VALUE vertical = valueOf(cls, A_VERCLR, d);
  if (!vertical.present) return rule36(cls, d, text);
  // VERCLR alone decides between the phrases; HORCLR is handed on whether or not it was found.
  return xp_lang_idependent_phrase02(cls, d, nameOf(cls, d), vertical, valueOf(cls, A_HORCLR, d), text);
}

U32 ruleCategory(UINT cls, UINT cat, const XP_OBJ_DESCR* d, char* text) {
  const VALUE c = valueOf(cls, cat, d);
  if (!c.present) return rule36(cls, d, text);
  return xp_lang_idependent_phrase04(cls, nameOf(cls, d), c, text);
}

// The category from s_Rule28 is required; VALSOU and WATLEV are passed as found, so phrase 01 sees
// their present flags.
U32 rule28(UINT cls, UINT cat, const XP_OBJ_DESCR* d, char* text) {
  const VALUE c = valueOf(cls, cat, d);
  if (!c.present) return rule36(cls, d, text);
  return xp_lang_idependent_phrase01(cls, d, nameOf(cls, d), c, valueOf(cls, A_VALSOU, d), valueOf(cls, A_WATLEV, d),
                                     text);
}

U32 rule30(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const VALUE low = valueOf(cls, A_DRVAL1, d);
  // DRVAL1 is required, while DRVAL2 and DUNITS are optional and passed with their present flags.
  if (!low.present) return rule36(cls, d, text);
  return xp_lang_idependent_phrase03(cls, d, nameOf(cls, d), low, valueOf(cls, A_DRVAL2, d),
                                     valueOf(cls, A_DUNITS, d), text);
}

U32 rule32(UINT cls, UINT attribute, const XP_OBJ_DESCR* d, char* text) {
  const VALUE a = valueOf(cls, attribute, d);
  if (!a.present) return rule36(cls, d, text);
  return xp_lang_idependent_phrase05(cls, nameOf(cls, d), a, text);
}

U32 rule33(UINT cls, UINT cat, const XP_OBJ_DESCR* d, char* text) {
  const VALUE restriction = valueOf(cls, A_RESTRN, d), category = valueOf(cls, cat, d);
  // Falls back only when both are missing, so either a restriction or a category alone is enough
  // for phrase 06.
  if (!restriction.present && !category.present) return rule36(cls, d, text);
  return xp_lang_idependent_phrase06(cls, nameOf(cls, d), restriction, category, text);
}

U32 rule34(UINT cls, UINT value, UINT unit, const XP_OBJ_DESCR* d, char* text) {
  const VALUE v = valueOf(cls, value, d);
  if (!v.present) return rule36(cls, d, text);
  // The value and unit attributes come from s_Rule34: class 75 reads ELEVAT with HUNITS.
  return xp_lang_idependent_phrase07(cls, d, nameOf(cls, d), v, valueOf(cls, unit, d), text);
}

U32 rule37(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  // Other classes return XP_OK and leave the text untouched.
  if (cls != O_UWTROC) return XP_OK;
  return xp_lang_idependent_phrase11(d, text);
}

// The port-services guide site's address line.
U32 rule38(const XP_OBJ_DESCR* d, char* text) {
  // The line is built in t and copied to text only at the end. A present name is followed by a
  // space, and each present attribute's phrase 12 text is followed by its separator, so a name,
  // telephone and zip code give "name tel - zip".
  char t[XP_TEXT_SIZE] = "";
  const NAME name = nameOf(O_PSGIIO, d);
  if (name.present) {
    vCat(t, name.text);
    vCat(t, " ");
  }
  struct PART {
    UINT attribute;
    const char* separator;
  };
  // The array order is the output order; absent attributes leave no separator behind.
  static const PART parts[] = {{A_telnum, " - "}, {A_strnam, " "}, {A_citynm, " "}, {A_stanam, " "},
                               {A_county, " "},   {A_NATION, " "}, {A_zipcde, ""}};
  U32 st = XP_OK;
  for (const PART& p : parts) {
    const VALUE v = valueOf(O_PSGIIO, p.attribute, d);
    if (!v.present) continue;
    char piece[XP_TEXT_SIZE] = "";
    st = xp_lang_idependent_phrase12(O_PSGIIO, v, piece);
    vCat(t, piece);
    vCat(t, p.separator);
  }
  vCopy(text, t);
  // The status is the last phrase 12 result, or XP_OK when no attribute was present.
  return st;
}

// Class and attribute codes are held in one byte each; every code in the tables below is under
// 256.
struct PAIR {
  UCHAR cls;
  UCHAR attribute;
};
// Each table maps a class to the attribute its rule reads; no class appears in more than one table
// or in the switch of xp_IdentifyTextStringRule.
const PAIR s_Rule21_22[] = {{19, A_FUNCTN}, {101, A_CATPLE}, {131, A_CATSLC}};
const PAIR s_Rule25_26[] = {{94, A_CATMOR}, {97, A_CATOFP}};
const PAIR s_Rule28[] = {{96, A_CATOBS}, {159, A_CATWRK}};
const PAIR s_Rule31[] = {{4, A_CATAIR},   {18, A_CATBUA},  {39, A_CATDAM},  {43, A_CATDIS},  {44, A_CATDPG},
                         {59, A_CATFIF},  {62, A_CATGAT},  {65, A_CATHAF},  {66, A_CATHLK},  {67, A_CATICE},
                         {107, A_CATPRA}, {108, A_CATPYL}, {112, A_CATRAS}, {123, A_CATRSC}, {124, A_CATRTB},
                         {125, A_CATRUN}, {128, A_CATSIL}, {129, A_CATSIT}, {130, A_CATSIW}, {134, A_CATSCF}};
const PAIR s_Rule32[] = {{2, A_CATACH},   {3, A_JRSDTN},   {22, A_CATCAN},  {24, A_RESTRN},  {28, A_CATCHP},
                         {29, A_CATCOA},  {30, A_CATCON},  {33, A_CATCRN},  {35, A_CATCTR},  {45, A_CATDOC},
                         {52, A_RESTRN},  {68, A_RESTRN},  {69, A_RESTRN},  {77, A_CATLND},  {95, A_CATNAV},
                         {98, A_CATOLB},  {100, A_CATPIL}, {102, A_RESTRN}, {106, A_RESTRN}, {118, A_CALSGN},
                         {126, A_NATSUR}, {127, A_CATSEA}, {132, A_CATSLO}, {133, A_CATSLO}, {137, A_RESTRN},
                         {144, A_CAT_TS}, {148, A_RESTRN}, {149, A_RESTRN}, {150, A_RESTRN}, {155, A_CATVEG},
                         {157, A_CATWAT}, {158, A_CATWED}};
const PAIR s_Rule33[] = {{1, A_CATACH}, {92, A_CATMFA}, {93, A_CATMPA}, {99, A_CATPRA}, {120, A_CATREA}};
struct TRIPLE {
  UCHAR cls;
  UCHAR value, unit;
};
const TRIPLE s_Rule34[] = {{42, A_VALDCO, A_DUNITS}, {75, A_ELEVAT, A_HUNITS}, {141, A_DRVAL1, A_DUNITS}};

// A linear scan that returns the first row for the class, or null.
template <size_t N>
const PAIR* pFind(const PAIR (&table)[N], UINT cls) {
  for (const PAIR& p : table)
    if (p.cls == cls) return &p;
  return nullptr;
}

}  // namespace

// A class missing from the table returns XP_OK with the text unchanged.
U32 xp_process_rule21_22_Objects(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const PAIR* p = pFind(s_Rule21_22, cls);
  return p == nullptr ? XP_OK : rule21_22(cls, p->attribute, d, text);
}
U32 xp_process_rule25_26_Objects(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const PAIR* p = pFind(s_Rule25_26, cls);
  return p == nullptr ? XP_OK : ruleCategory(cls, p->attribute, d, text);
}
U32 xp_process_rule28_Objects(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const PAIR* p = pFind(s_Rule28, cls);
  return p == nullptr ? XP_OK : rule28(cls, p->attribute, d, text);
}
U32 xp_process_rule31_Objects(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const PAIR* p = pFind(s_Rule31, cls);
  return p == nullptr ? XP_OK : ruleCategory(cls, p->attribute, d, text);
}
U32 xp_process_rule32_Objects(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const PAIR* p = pFind(s_Rule32, cls);
  return p == nullptr ? XP_OK : rule32(cls, p->attribute, d, text);
}
U32 xp_process_rule33_Objects(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  const PAIR* p = pFind(s_Rule33, cls);
  return p == nullptr ? XP_OK : rule33(cls, p->attribute, d, text);
}
U32 xp_process_rule34_Objects(UINT cls, const XP_OBJ_DESCR* d, char* text) {
  for (const TRIPLE& t : s_Rule34)
    if (t.cls == cls) return rule34(cls, t.value, t.unit, d, text);
  return XP_OK;
}

// First come the classes with fixed rules. Then classes 81 to 90 take phrase 08 with no
// attributes, then the tables in a fixed order, and finally the name-only phrase. For example,
// class 96 is found in s_Rule28 and goes to rule28 with CATOBS.
U32 xp_IdentifyTextStringRule(UINT code, const XP_OBJ_DESCR* d, char* text) {
  switch (code) {
    // Classes 12 to 16 use slot 1, 6 to 9 use slot 2, and 40 uses slot 11.
    case 12: case 13: case 14: case 15: case 16: return ruleColoured(code, d, text, 1);
    case 6: case 7: case 8: case 9: return ruleColoured(code, d, text, 2);
    case 40: return ruleColoured(code, d, text, 11);
    case 11: return ruleCardinal(code, d, text, 12);
    case 5: return ruleCardinal(code, d, text, 13);
    case 71: return rule06_15(d, text);
    case 56: return rule16_17(d, text);
    case 143: return rule18(d, text);
    case 76: return rule19_20(d, text);
    case 17: case 25: case 103: return rule23_24_29(code, d, text);
    case 72: case 73: return rule36(code, d, text);
    case 26: case 41: case 46: case 104: return rule30(code, d, text);
    case 154: return rule37(code, d, text);
    case 214: return rule38(d, text);
    default: break;
  }
  if (code >= 81 && code <= 90) return xp_lang_idependent_phrase08(text);
  if (pFind(s_Rule21_22, code)) return xp_process_rule21_22_Objects(code, d, text);
  if (pFind(s_Rule25_26, code)) return xp_process_rule25_26_Objects(code, d, text);
  if (pFind(s_Rule28, code)) return xp_process_rule28_Objects(code, d, text);
  if (pFind(s_Rule31, code)) return xp_process_rule31_Objects(code, d, text);
  if (pFind(s_Rule32, code)) return xp_process_rule32_Objects(code, d, text);
  if (pFind(s_Rule33, code)) return xp_process_rule33_Objects(code, d, text);
  for (const TRIPLE& t : s_Rule34)
    if (t.cls == code) return xp_process_rule34_Objects(code, d, text);
  return rule36(code, d, text);
}

// ------------------------------------------------------------ masters with slaves
namespace {

// BLANK adds a space, B14 to B16 add those builder slots, and the other pieces run the rule of a
// slave class.
enum PIECE : UCHAR { BLANK, B14, B15, B16, LIGHT, FOG, TOPMARK, WRECK };

U32 u32MasterSlave(const XP_OBJ_DESCR* d, char* text, std::initializer_list<PIECE> pieces) {
  // The buffers are per thread and reused; a nested call from within a piece would clear them.
  static thread_local char sentence[XP_TEXT_SIZE], piece[XP_TEXT_SIZE];
  sentence[0] = piece[0] = '\0';
  // The master's class is the low byte of the description's first entry. On an error nothing is
  // written to text.
  U32 st = xp_IdentifyTextStringRule(d->uiObjCode[0] & 0xFF, d, sentence);
  if (bError(st)) return st;
  for (PIECE p : pieces) {
    piece[0] = '\0';
    switch (p) {
      case BLANK: vCat(sentence, " "); continue;
      case B14: vBuilder(14, d, piece); break;
      case B15: vBuilder(15, d, piece); break;
      case B16: vBuilder(16, d, piece); break;
      case LIGHT:
      case FOG:
      case TOPMARK:
      case WRECK: {
        const UINT cls = p == LIGHT ? O_LIGHTS : p == FOG ? O_FOGSIG : p == TOPMARK ? O_TOPMAR : O_POIWRK;
        st = xp_IdentifyTextStringRule(cls, d, piece);
        if (bError(st)) return st;
        // Only topmark and wreck texts go through xp_FormatTextString before being appended.
        if (p == TOPMARK || p == WRECK) {
          st = xp_FormatTextString(piece);
          if (bError(st)) return st;
        }
        break;
      }
    }
    vCat(sentence, piece);
  }
  vCopy(text, sentence);
  // The status comes from the last slave rule or format call, or from the master's rule when no
  // such piece ran.
  return st;
}

}  // namespace

U32 xp_masterslave_object_rule01(const XP_OBJ_DESCR* d, char* t) {
  return u32MasterSlave(d, t, {BLANK, B14, BLANK, LIGHT, BLANK, B15, BLANK, FOG, B16, BLANK, TOPMARK});
}
U32 xp_masterslave_object_rule02(const XP_OBJ_DESCR* d, char* t) {
  return u32MasterSlave(d, t, {BLANK, B14, BLANK, LIGHT, B16, BLANK, TOPMARK});
}
U32 xp_masterslave_object_rule03(const XP_OBJ_DESCR* d, char* t) {
  return u32MasterSlave(d, t, {BLANK, B14, BLANK, FOG, B16, BLANK, TOPMARK});
}
U32 xp_masterslave_object_rule04(const XP_OBJ_DESCR* d, char* t) {
  return u32MasterSlave(d, t, {BLANK, B14, BLANK, LIGHT, BLANK, B15, BLANK, FOG, B16});
}
U32 xp_masterslave_object_rule05(const XP_OBJ_DESCR* d, char* t) {
  return u32MasterSlave(d, t, {BLANK, B14, BLANK, LIGHT, B16});
}
U32 xp_masterslave_object_rule06(const XP_OBJ_DESCR* d, char* t) {
  return u32MasterSlave(d, t, {BLANK, B14, BLANK, FOG, B16});
}
U32 xp_masterslave_object_rule07(const XP_OBJ_DESCR* d, char* t) { return u32MasterSlave(d, t, {B16, BLANK, TOPMARK}); }
U32 xp_masterslave_object_rule08(const XP_OBJ_DESCR* d, char* t) { return u32MasterSlave(d, t, {B16}); }
U32 xp_masterslave_object_rule09(const XP_OBJ_DESCR* d, char* t) { return u32MasterSlave(d, t, {B16, BLANK, WRECK}); }

// ------------------------------------------------------------ one description
U32 xp_GetNaturalLanguageString_MasterSlaveObject(const XP_OBJ_DESCR* d, char* text) {
  // The key is the slave count times 8 plus flag bits (light 4, fog 2, topmark 1). Two slaves with
  // a light and a topmark give 16 + 5 = 21, which is rule02. One slave with no flag, such as a
  // wreck, gives 8, which is rule09.
  const XP_MASTER_RELATION_INFO& m = d->sMasterRelationInfo;
  const int flags = (m.isLightPresent ? 4 : 0) | (m.isFogSignalPresent ? 2 : 0) | (m.isTopMarkPresent ? 1 : 0);
  switch (m.ucNoofSlaves * 8 + flags) {
    case 0: return xp_masterslave_object_rule08(d, text);
    case 8 + 4: return xp_masterslave_object_rule05(d, text);
    case 8 + 2: return xp_masterslave_object_rule06(d, text);
    case 8 + 1: return xp_masterslave_object_rule07(d, text);
    case 8: return xp_masterslave_object_rule09(d, text);
    case 16 + 5: return xp_masterslave_object_rule02(d, text);
    case 16 + 3: return xp_masterslave_object_rule03(d, text);
    case 16 + 6: return xp_masterslave_object_rule04(d, text);
    case 24 + 7: return xp_masterslave_object_rule01(d, text);
    default: return XP_OK;  // no rule: the text stays as it was
  }
}

// Builder slot 16 is appended even when the rule failed; the rule's status is returned.
U32 xp_GetNaturalLanguageString_SingleObject(const XP_OBJ_DESCR* d, char* text) {
  const U32 st = xp_IdentifyTextStringRule(d->uiObjCode[0] & 0xFF, d, text);
  char stop[XP_TEXT_SIZE] = "";
  vBuilder(16, d, stop);
  vCat(text, stop);
  return st;
}

U32 xp_GetNaturalLanguageString(const XP_OBJ_DESCR* d, char* text, BOOL* abbreviated) {
  XP_DESCRIPTION_GUARD guard;
  const U32 st = d->sMasterRelationInfo.isMaster ? xp_GetNaturalLanguageString_MasterSlaveObject(d, text)
                                                 : xp_GetNaturalLanguageString_SingleObject(d, text);
  // The text is formatted only when the status's top four bits are non-zero. abbreviated is set to
  // FALSE only when formatting succeeds; otherwise it keeps the caller's value.
  if ((st >> 28) != 0 && bOk(xp_FormatTextString(text)) && abbreviated != nullptr) *abbreviated = FALSE;
  return st;
}
