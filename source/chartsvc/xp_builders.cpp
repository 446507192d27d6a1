// The phrase builders of the five description languages: word order,
// colour forms and connecting words of buoys, beacons, marks, lights, fog
// signals and topmarks. Every word comes from the language's phrase rows.
#include "source/chartsvc/xp_priv.h"

using namespace xp;

namespace {

// These values are used only in the compile-time tests of the builder templates.
enum LANG { EN, FR, DE, IT, ES };

// Colour rows of block b are colour + the block's offset.
constexpr UCHAR COLOUR_BLOCK[7] = {0, 15, 28, 41, 54, 67, 80};
// These codes index COLOUR_BLOCK. BUOYS is 3, whose block offset is 41, so colour 1 of a buoy is
// row 42.
enum : UCHAR { FIXED_LIGHTS = 1, LIGHTS = 2, BUOYS = 3, BEACONS = 4, TOPMARKS = 5, DAYMARKS = 6 };

// One phrase in a cleared work buffer.
class PHRASE {
 public:
  PHRASE() { m_acText[0] = '\0'; }
  PHRASE& add(const char* s) {
    vCat(m_acText, s);
    return *this;
  }
  // Row n of the current table, counted modulo 256, at most 50 bytes.
  PHRASE& row(UINT n) {
    // The UCHAR cast takes the row number modulo 256, so 300 reads row 44.
    vCatN(m_acText, xp_GetLangString((UCHAR)n), 50);
    return *this;
  }
  PHRASE& blank() { return add(" "); }
  void copyTo(char* out) const { vCopy(out, m_acText); }

 private:
  char m_acText[XP_TEXT_SIZE];
};

// The colour list of a COLOUR value in a block: "row-row-row".
void vColours(PHRASE& p, const XP_ATTRIB_VALUE& colour, UCHAR block) {
  // The colour count is clamped to the range 0 to 15. A colour outside 1 to 13 adds no row but
  // still adds its hyphen separator.
  const SINT n = colour.sList.iNoInList < 0 ? 0 : colour.sList.iNoInList > 15 ? 15 : colour.sList.iNoInList;
  for (SINT i = 0; i < n; ++i) {
    if (i > 0) p.add("-");
    const UCHAR c = colour.sList.ucAttributeListValue[i];
    // Only the thirteen colours have rows.
    if (c >= 1 && c <= 13) p.row((UINT)c + COLOUR_BLOCK[block]);
  }
}

// C(b): after the noun with a blank before it in French, Italian and
// Spanish, before it with a blank after it in English and German.
bool bColourFirst(LANG l) { return l == EN || l == DE; }
// For any one language only one of vColoursBefore and vColoursAfter writes anything, so a builder
// calls both, one on each side of the noun.
void vColoursBefore(LANG l, PHRASE& p, bool present, const XP_ATTRIB_VALUE& v, UCHAR block) {
  if (!present || !bColourFirst(l)) return;
  vColours(p, v, block);
  p.blank();
}
void vColoursAfter(LANG l, PHRASE& p, bool present, const XP_ATTRIB_VALUE& v, UCHAR block) {
  if (!present || bColourFirst(l)) return;
  p.blank();
  vColours(p, v, block);
}

// The value is copied only when the attribute is found; otherwise v is left as the caller set it,
// which is why callers zero-initialise it.
bool bAttribute(UINT code, UINT attribute, const XP_OBJ_DESCR* d, XP_ATTRIB_VALUE* v) {
  SINT e = 0;
  if (!bFind(code, attribute, d, &e)) return false;
  *v = d->unObjValue[e].unAttributeValue;
  return true;
}

// The name part of a builder: a blank, then the name in double quotes
// unless it already begins with one.
void vName(PHRASE& p, UINT code, const XP_OBJ_DESCR* d) {
  char name[XP_TEXT_SIZE];
  if (!bName(code, d, name)) return;
  p.blank();
  if (name[0] == '"') {
    p.add(name);
  } else {
    p.add("\"").add(name).add("\"");
  }
}

void vN(PHRASE& p, double value) {
  char n[XP_TEXT_SIZE];
  vNumber(value, "% 3.1f", n);
  p.blank().add(n);
}

struct LIGHT {
  ULONG litchr;
  SINT bK, bC, bP, bR;
  XP_ATTRIB_VALUE colour;
  double period, range;
  explicit LIGHT(const XP_OBJ_DESCR* d) {
    // Zeroing the colour first means iNoInList starts at 0.
    colour = XP_ATTRIB_VALUE{};
    xp_get_light_attrib_values(&litchr, &bK, &colour, &bC, &period, &bP, &range, &bR, d);
  }
  // Characteristic codes up to 20 map to row code + 92 and higher codes to code + 88. For example,
  // 2 gives row 94 and 25 gives row 113.
  UINT kRow() const { return litchr <= 20 ? (UINT)(litchr + 92) : (UINT)(litchr + 88); }
};

// Returns the low byte of the first object code, or 0 when the description has no lines.
UINT uFirstClass(const XP_OBJ_DESCR* d) { return d->iMaxLines > 0 ? (UINT)(d->uiObjCode[0] & 0xFF) : 0; }

// Buoys (slot 1) and beacons (slot 2).
template <LANG L>
void vMark(const XP_OBJ_DESCR* d, char* out, UINT kindOffset, UINT shapeAttribute, UINT shapeOffset, UCHAR block) {
  const UINT cls = uFirstClass(d);
  XP_ATTRIB_VALUE colour{}, shape{};
  const bool bC = bAttribute(cls, A_COLOUR, d, &colour);
  const bool bS = bAttribute(cls, shapeAttribute, d, &shape);
  PHRASE p;
  vColoursBefore(L, p, bC, colour, block);
  // The kind row is the class plus kindOffset, and the shape row is the shape enum plus
  // shapeOffset. Buoys use offsets 117 and 149, beacons 129 and 157.
  p.row(cls + kindOffset);
  if (bS) p.blank().row(shape.ucEnum + shapeOffset);
  vColoursAfter(L, p, bC, colour, block);
  vName(p, cls, d);
  p.copyTo(out);
}

// The head of a light phrase: colours, characteristic and the word light
// in the language's order; German names the light in its characteristic.
template <LANG L>
void vLightHead(PHRASE& p, const LIGHT& l, UCHAR block, UINT noun) {
  // English and German put the colours first, then the characteristic. Only English then adds the
  // noun, and German writes no noun row here. The other languages write the noun, then the
  // characteristic, then the colours.
  if (L == EN || L == DE) {
    if (l.bC) {
      vColours(p, l.colour, block);
      p.blank();
    }
    if (l.bK) p.row(l.kRow());
    if (L == EN) p.blank().row(noun);
  } else {
    p.row(noun);
    if (l.bK) p.blank().row(l.kRow());
    if (l.bC) {
      p.blank();
      vColours(p, l.colour, block);
    }
  }
}

// " with" or its Italian "di" and French/Spanish "avec"/"con".
template <LANG L>
void vWith(PHRASE& p) {
  if (L == DE) return;
  p.blank().row(L == IT ? 15 : 13);
}
template <LANG L>
void vPeriod(PHRASE& p, const LIGHT& l) {
  // Rows 4 and 5 surround the period, and the number appears only when the light has a period.
  p.blank().row(4);
  if (l.bP) vN(p, l.period);
  p.blank().row(5);
}
template <LANG L>
void vRange(PHRASE& p, const LIGHT& l) {
  p.blank().row(6);
  if (l.bR) vN(p, l.range);
  p.blank().row(7);
}

template <LANG L>
void b00(const XP_OBJ_DESCR* d, char* out) {
  vCopy(out, xp_ch2_GetS57CodeTextShortDescription((SINT)uFirstClass(d)));
}
template <LANG L>
void b01(const XP_OBJ_DESCR* d, char* out) {
  vMark<L>(d, out, 117, A_BOYSHP, 149, BUOYS);
}
template <LANG L>
void b02(const XP_OBJ_DESCR* d, char* out) {
  vMark<L>(d, out, 129, A_BCNSHP, 157, BEACONS);
}
template <LANG L>
void b03(const XP_OBJ_DESCR* d, char* out) {
  const LIGHT l(d);
  PHRASE p;
  // French and Spanish open the phrase with row 15. Every language but German puts row 14 between
  // the period and the range.
  if (L == FR || L == ES) p.row(15).blank();
  vLightHead<L>(p, l, LIGHTS, 3);
  vWith<L>(p);
  vPeriod<L>(p, l);
  if (L != DE) p.blank().row(14);
  vRange<L>(p, l);
  p.copyTo(out);
}
template <LANG L>
void b04(const XP_OBJ_DESCR* d, char* out) {
  const LIGHT l(d);
  PHRASE p;
  vLightHead<L>(p, l, LIGHTS, 3);
  vWith<L>(p);
  vPeriod<L>(p, l);
  p.copyTo(out);
}
template <LANG L>
void b05(const XP_OBJ_DESCR* d, char* out) {
  const LIGHT l(d);
  PHRASE p;
  vLightHead<L>(p, l, LIGHTS, 3);
  vWith<L>(p);
  vRange<L>(p, l);
  p.copyTo(out);
}
template <LANG L>
void b06(const XP_OBJ_DESCR* d, char* out) {
  const LIGHT l(d);
  PHRASE p;
  vLightHead<L>(p, l, LIGHTS, 3);
  p.copyTo(out);
}
// Fixed lights: no characteristic.
template <LANG L>
void vFixedHead(PHRASE& p, const LIGHT& l) {
  // The copy with bK cleared means vLightHead never writes a characteristic. The English and
  // German branches are the same: colours in the fixed-light block, then row 8. The other
  // languages pass row 8 as the noun to vLightHead.
  LIGHT fixed = l;
  fixed.bK = 0;
  if (L == DE) {
    if (fixed.bC) {
      vColours(p, fixed.colour, FIXED_LIGHTS);
      p.blank();
    }
    p.row(8);
    return;
  }
  if (L == EN) {
    if (fixed.bC) {
      vColours(p, fixed.colour, FIXED_LIGHTS);
      p.blank();
    }
    p.row(8);
    return;
  }
  vLightHead<L>(p, fixed, FIXED_LIGHTS, 8);
}
template <LANG L>
void b07(const XP_OBJ_DESCR* d, char* out) {
  const LIGHT l(d);
  PHRASE p;
  vFixedHead<L>(p, l);
  vWith<L>(p);
  vRange<L>(p, l);
  p.copyTo(out);
}
template <LANG L>
void b08(const XP_OBJ_DESCR* d, char* out) {
  const LIGHT l(d);
  PHRASE p;
  vFixedHead<L>(p, l);
  p.copyTo(out);
}
template <LANG L>
void b09(const XP_OBJ_DESCR* d, char* out) {
  XP_ATTRIB_VALUE v{};
  // With no fog-signal category, out is left unchanged.
  if (!bAttribute(O_FOGSIG, A_CATFOG, d, &v)) return;
  PHRASE p;
  // The category row is the category enum plus 117, placed before row 9 in English and German and
  // after it elsewhere.
  if (L == EN || L == DE)
    p.row(v.ucEnum + 117U).blank().row(9);
  else
    p.row(9).blank().row(v.ucEnum + 117U);
  p.copyTo(out);
}
template <LANG L>
void b10(const XP_OBJ_DESCR* d, char* out) {
  XP_ATTRIB_VALUE colour{}, shape{};
  const bool bC = bAttribute(O_TOPMAR, A_COLOUR, d, &colour);
  const bool bS = bAttribute(O_TOPMAR, A_TOPSHP, d, &shape);
  PHRASE p;
  vColoursBefore(L, p, bC, colour, TOPMARKS);
  p.row(11);
  vColoursAfter(L, p, bC, colour, TOPMARKS);
  if (bS) p.row(shape.ucEnum + 164U);
  p.row(1);
  p.copyTo(out);
}
template <LANG L>
void b11(const XP_OBJ_DESCR* d, char* out) {
  XP_ATTRIB_VALUE colour{};
  const bool bC = bAttribute(O_DAYMAR, A_COLOUR, d, &colour);
  PHRASE p;
  vColoursBefore(L, p, bC, colour, DAYMARKS);
  p.row(10);
  vColoursAfter(L, p, bC, colour, DAYMARKS);
  vName(p, O_DAYMAR, d);
  p.copyTo(out);
}
template <LANG L>
void vCardinal(const XP_OBJ_DESCR* d, char* out, UINT cls, UINT kind) {
  XP_ATTRIB_VALUE q{};
  // The cardinal category row is the category enum plus 138. Buoys use kind row 128 and beacons
  // kind row 134.
  const bool bQ = bAttribute(cls, A_CATCAM, d, &q);
  PHRASE p;
  if (L == EN || L == DE) {
    if (bQ) p.row(q.ucEnum + 138U);
    p.blank().row(kind);
  } else {
    p.row(kind);
    if (bQ) p.blank().row(q.ucEnum + 138U);
  }
  vName(p, cls, d);
  p.copyTo(out);
}
template <LANG L>
void b12(const XP_OBJ_DESCR* d, char* out) {
  vCardinal<L>(d, out, O_BOYCAR, 128);
}
template <LANG L>
void b13(const XP_OBJ_DESCR* d, char* out) {
  vCardinal<L>(d, out, O_BCNCAR, 134);
}
template <LANG L>
void vRow(char* out, UINT n) {
  PHRASE p;
  p.row(n);
  p.copyTo(out);
}
template <LANG L>
void b14(const XP_OBJ_DESCR*, char* out) {
  // German and Italian use row 13 and the others row 12.
  vRow<L>(out, L == DE || L == IT ? 13 : 12);
}
template <LANG L>
void b15(const XP_OBJ_DESCR*, char* out) {
  vRow<L>(out, L == DE ? 13 : 14);
}
template <LANG L>
void b16(const XP_OBJ_DESCR*, char* out) {
  vRow<L>(out, 1);
}
template <LANG L>
void b17(const XP_OBJ_DESCR* d, char* out) {
  LIGHT l(d);
  // Clearing bC keeps colours out of the phrase. German ends after the period with no connecting
  // word.
  l.bC = 0;
  PHRASE p;
  if (L == EN || L == DE) {
    if (l.bK) p.row(l.kRow()).blank();
    if (L == EN) p.row(3);
    if (L == DE) {
      p.row(4);
      if (l.bP) vN(p, l.period);
      p.blank().row(5);
      p.copyTo(out);
      return;
    }
  } else {
    vLightHead<L>(p, l, LIGHTS, 3);
  }
  vWith<L>(p);
  vPeriod<L>(p, l);
  p.copyTo(out);
}
template <LANG L>
void b18(const XP_OBJ_DESCR* d, char* out) {
  LIGHT l(d);
  l.bC = 0;
  PHRASE p;
  if (L == EN || L == DE) {
    // This is the same head as b17 without the period part.
    if (l.bK) p.row(l.kRow()).blank();
    if (L == EN) p.row(3);
  } else {
    vLightHead<L>(p, l, LIGHTS, 3);
  }
  p.copyTo(out);
}
template <LANG L>
void b19(const XP_OBJ_DESCR*, char* out) {
  vRow<L>(out, 8);
}
template <LANG L>
void b20(const XP_OBJ_DESCR*, char* out) {
  vRow<L>(out, 3);
}
template <LANG L>
void b21(const XP_OBJ_DESCR*, char* out) {
  vRow<L>(out, 9);
}

// The position in this list is the builder's slot number: 0 is the short class text, 1 buoys, 2
// beacons, and 3 to 8 lights.
#define XP_BUILDERS(L)                                                                                          \
  {                                                                                                             \
    b00<L>, b01<L>, b02<L>, b03<L>, b04<L>, b05<L>, b06<L>, b07<L>, b08<L>, b09<L>, b10<L>, b11<L>, b12<L>, \
        b13<L>, b14<L>, b15<L>, b16<L>, b17<L>, b18<L>, b19<L>, b20<L>, b21<L>                                  \
  }

}  // namespace

namespace xp {
// Each table holds the same 22 builders instantiated for one language.
const PHRASE_BUILDER Eng_PhraseConstr[22] = XP_BUILDERS(EN);
const PHRASE_BUILDER Fre_PhraseConstr[22] = XP_BUILDERS(FR);
const PHRASE_BUILDER Ger_PhraseConstr[22] = XP_BUILDERS(DE);
const PHRASE_BUILDER Ita_PhraseConstr[22] = XP_BUILDERS(IT);
const PHRASE_BUILDER Spa_PhraseConstr[22] = XP_BUILDERS(ES);
}  // namespace xp

void xp_BuildPhrase(SINT slot, const XP_OBJ_DESCR* descr, char* text) {
  // A slot outside 0 to 21 leaves text unchanged. A valid slot is dispatched through
  // g_pfPhraseConstr.
  if (slot < 0 || slot > 21) return;
  g_pfPhraseConstr[slot](descr, text);
}
