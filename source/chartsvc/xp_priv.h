// Shared state and helpers of the object descriptions.
#pragma once

#include <cstring>

#include "source/chartsvc/xp_describe.h"

namespace xp {

typedef void (*PHRASE_BUILDER)(const XP_OBJ_DESCR* descr, char* text);
extern const PHRASE_BUILDER* g_pfPhraseConstr;
extern const PHRASE_BUILDER Eng_PhraseConstr[22];
extern const PHRASE_BUILDER Fre_PhraseConstr[22];
extern const PHRASE_BUILDER Ger_PhraseConstr[22];
extern const PHRASE_BUILDER Ita_PhraseConstr[22];
extern const PHRASE_BUILDER Spa_PhraseConstr[22];

// Attribute and object codes the rules use.
enum : UINT {
  A_BCNSHP = 1, A_BOYSHP = 2, A_CALSGN = 5, A_CAT_TS = 6, A_CATACH = 7, A_CATAIR = 8, A_CATBUA = 10, A_CATCAM = 11,
  A_CATCAN = 12, A_CATCHP = 14, A_CATCOA = 15, A_CATCON = 16, A_CATCRN = 18, A_CATCTR = 19, A_CATDAM = 20,
  A_CATDIS = 21, A_CATDOC = 22, A_CATDPG = 23, A_CATFIF = 24, A_CATFOG = 26, A_CATGAT = 29, A_CATHAF = 30,
  A_CATHLK = 31, A_CATICE = 32, A_CATLMK = 36, A_CATLND = 37, A_CATMFA = 38, A_CATMOR = 39, A_CATMPA = 40,
  A_CATNAV = 41, A_CATOBS = 42, A_CATOFP = 43, A_CATOLB = 44, A_CATPIL = 45, A_CATPLE = 47, A_CATPRA = 48,
  A_CATPYL = 49, A_CATRAS = 51, A_CATREA = 52, A_CATRSC = 54, A_CATRTB = 55, A_CATRUN = 56, A_CATSCF = 57,
  A_CATSEA = 58, A_CATSIL = 59, A_CATSIT = 60, A_CATSIW = 61, A_CATSLC = 62, A_CATSLO = 63, A_CATVEG = 67,
  A_CATWAT = 68, A_CATWED = 69, A_CATWRK = 70, A_COLOUR = 72, A_DRVAL1 = 82, A_DRVAL2 = 83, A_DUNITS = 84,
  A_ELEVAT = 85, A_FUNCTN = 89, A_HORCLR = 92, A_HUNITS = 96, A_JRSDTN = 99, A_LITCHR = 101, A_MARSYS = 103,
  A_NATION = 106, A_NATSUR = 108, A_OBJNAM = 109, A_RESTRN = 120, A_SIGPER = 128, A_TOPSHP = 135, A_VALDCO = 138,
  A_VALNMR = 142, A_VALSOU = 143, A_VERCLR = 146, A_WATLEV = 151, A_zipcde = 202, A_telnum = 221, A_strnam = 223,
  A_citynm = 224, A_county = 225, A_stanam = 226,
};
enum : UINT {
  O_BCNCAR = 5, O_BOYCAR = 11, O_DAYMAR = 40, O_FOGSIG = 56, O_LIGHTS = 71, O_LNDMRK = 76, O_TOPMAR = 143,
  O_UWTROC = 154, O_POIWRK = 213, O_PSGIIO = 214, O_PANPHO = 215,
};

inline bool bOk(U32 st) { return (st >> 28) == 8; }
inline bool bError(U32 st) { return (st >> 28) == 0; }

// Appends src to a XP_TEXT_SIZE buffer, cut at XP_TEXT_SIZE - 1 bytes.
inline void vCat(char* dst, const char* src) {
  const size_t n = strnlen(dst, XP_TEXT_SIZE - 1);
  size_t m = 0;
  while (n + m < (size_t)XP_TEXT_SIZE - 1 && src[m] != '\0') {
    dst[n + m] = src[m];
    ++m;
  }
  dst[n + m] = '\0';
}
// Appends at most limit bytes of src.
inline void vCatN(char* dst, const char* src, size_t limit) {
  const size_t n = strnlen(dst, XP_TEXT_SIZE - 1);
  size_t m = 0;
  while (m < limit && n + m < (size_t)XP_TEXT_SIZE - 1 && src[m] != '\0') {
    dst[n + m] = src[m];
    ++m;
  }
  dst[n + m] = '\0';
}
inline void vCopy(char* dst, const char* src) {
  dst[0] = '\0';
  vCat(dst, src);
}
// The number text of a real: whole numbers in decimal, others with format.
void vNumber(double value, const char* format, char* out);
// The name read from OBJNAM under a class: found and the text.
bool bName(UINT code, const XP_OBJ_DESCR* descr, char* name);
// The value of an attribute of a class: found, and where.
bool bFind(UINT code, UINT attribute, const XP_OBJ_DESCR* descr, SINT* entry);

}  // namespace xp
