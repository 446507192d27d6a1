// The boxes the weather view task puts over every view: the receiver's alert
// message in a title box (layer 286), the weather warning banner (layer 287)
// and the queue of yes/no questions (layer 308), with the advisory texts the
// banner and the info texts share.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "data/icons.h"
#include "source/accessory/acc_text.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu_controls.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_local.h"

using namespace satwx;

namespace {

// ------------------------------------------------------------ texts
ACC_TEXT_RECORD(SWX_Tornado_Watch, "Tornado Watch");
// Each text record is indexed by the language number, as the lookups below do with
// pText[u32Language()].
ACC_TEXT_RECORD(SWX_Tornado, "Tornado");
ACC_TEXT_RECORD(SWX_Inland_Hurricane_Wind, "Inland Hurricane Wind");
ACC_TEXT_RECORD(SWX_Hurricane_Force_Wind, "Hurricane Force Wind");
ACC_TEXT_RECORD(SWX_Hurricane, "Hurricane");
ACC_TEXT_RECORD(SWX_Typhoon, "Typhoon");
ACC_TEXT_RECORD(SWX_Severe_Thunderstorm_Watch, "Severe T'Storm Watch");
ACC_TEXT_RECORD(SWX_Severe_Thunderstorm, "Severe Thunderstorm");
ACC_TEXT_RECORD(SWX_Storm, "Storm");
ACC_TEXT_RECORD(SWX_Tropical_Storm, "Tropical Storm");
ACC_TEXT_RECORD(SWX_Inland_Tropical_Storm, "Inland Tropical Storm");
ACC_TEXT_RECORD(SWX_Dust_Storm, "Dust Storm");
ACC_TEXT_RECORD(SWX_Flood_Watch, "Flood Watch");
ACC_TEXT_RECORD(SWX_Flash_Flood, "Flash Flood");
ACC_TEXT_RECORD(SWX_Coastal_Flood, "Coastal Flood");
ACC_TEXT_RECORD(SWX_Lake_Shore_Flood, "Lake Shore Flood");
ACC_TEXT_RECORD(SWX_High_Surf, "High Surf");
ACC_TEXT_RECORD(SWX_Flood, "Flood");
ACC_TEXT_RECORD(SWX_Winter_Watch, "Winter Watch");
ACC_TEXT_RECORD(SWX_Heavy_Snow, "Heavy Snow");
ACC_TEXT_RECORD(SWX_Heavy_Sleet, "Heavy Sleet");
ACC_TEXT_RECORD(SWX_Lake_Effect_Snow, "Lake Effect Snow");
ACC_TEXT_RECORD(SWX_Freeze, "Freeze");
ACC_TEXT_RECORD(SWX_Heavy_Freezing_Spray, "Heavy Freezing Spray");
ACC_TEXT_RECORD(SWX_Blizzard, "Blizzard");
ACC_TEXT_RECORD(SWX_Ice_Storm, "Ice Storm");
ACC_TEXT_RECORD(SWX_Winter_Storm, "Winter Storm");
ACC_TEXT_RECORD(SWX_Wind_Watch, "Wind Watch");
ACC_TEXT_RECORD(SWX_High_Wind, "High Wind");
ACC_TEXT_RECORD(SWX_Wind_Chill, "Wind Chill");
ACC_TEXT_RECORD(SWX_Gale, "Gale");
ACC_TEXT_RECORD(SWX_Excessive_Heat, "Excessive Heat");
ACC_TEXT_RECORD(SWX_Other_Watch, "Other Watch");
ACC_TEXT_RECORD(SWX_Red_Flag, "Red Flag");
ACC_TEXT_RECORD(SWX_Tsunami, "Tsunami");
ACC_TEXT_RECORD(SWX_Avalanche, "Avalanche");
ACC_TEXT_RECORD(SWX_Special_Marine, "Special Marine");
ACC_TEXT_RECORD(SWX_Earthquake, "Earthquake");
ACC_TEXT_RECORD(SWX_Law_Enforcement, "Law Enforcement");
ACC_TEXT_RECORD(SWX_Hazardous_Materials, "Hazardous Materials");
ACC_TEXT_RECORD(SWX_Nuclear_Power_Plant, "Nuclear Power Plant");
ACC_TEXT_RECORD(SWX_Radiological_Hazard, "Radiological Hazard");
ACC_TEXT_RECORD(SWX_Civil_Danger, "Civil Danger");
ACC_TEXT_RECORD(SWX_Fire, "Fire");
ACC_TEXT_RECORD(SWX_Shelter_In_Place, "Shelter In Place");
ACC_TEXT_RECORD(SWX_Volcano, "Volcano");
ACC_TEXT_RECORD(SWX_Other_Alert, "Other Alert");
ACC_TEXT_RECORD(SWX_None, "None");
ACC_TEXT_RECORD(SWX_Unknown_Advisory, "Unknown Advisory");

ACC_TEXT_RECORD(SwxAlert_CheckAntenna, "CHECK ANTENNA");
ACC_TEXT_RECORD(SwxAlert_NoSignal, "NO SIGNAL");
ACC_TEXT_RECORD(SwxAlert_ChUnavailable, "CH UNAVAILABLE");
ACC_TEXT_RECORD(SwxAlert_ChUnauthorized, "CH UNAUTHORIZED");
ACC_TEXT_RECORD(SWX_Clear_SWX_NVM, "Clear SWX NVM?");
ACC_TEXT_RECORD(Confirm, "Confirm:");
ACC_TEXT_RECORD(No, "No");
ACC_TEXT_RECORD(Yes, "Yes");

using TEXT_RECORD = const char* const*;

// Pairs a one-byte advisory code with the text record that names it.
struct ADVISORY {
  U8 u8Code;
  TEXT_RECORD pText;
};
// Searched front to back by T_SATWX_pGetAdvisoryText, so the first entry of a code wins. A code
// that is not listed reads as "Unknown Advisory".
constexpr ADVISORY s_aAdvisories[] = {
    {0x00, SWX_Tornado_Watch},
    {0x01, SWX_Tornado},
    {0x11, SWX_Inland_Hurricane_Wind},
    {0x12, SWX_Hurricane_Force_Wind},
    {0x13, SWX_Hurricane},
    {0x14, SWX_Typhoon},
    {0x20, SWX_Severe_Thunderstorm_Watch},
    {0x21, SWX_Severe_Thunderstorm},
    {0x22, SWX_Storm},
    {0x23, SWX_Tropical_Storm},
    {0x24, SWX_Inland_Tropical_Storm},
    {0x25, SWX_Dust_Storm},
    {0x30, SWX_Flood_Watch},
    {0x31, SWX_Flash_Flood},
    {0x32, SWX_Coastal_Flood},
    {0x33, SWX_Lake_Shore_Flood},
    {0x34, SWX_High_Surf},
    {0x35, SWX_Flood},
    {0x40, SWX_Winter_Watch},
    {0x41, SWX_Heavy_Snow},
    {0x42, SWX_Heavy_Sleet},
    {0x43, SWX_Lake_Effect_Snow},
    {0x44, SWX_Freeze},
    {0x45, SWX_Heavy_Freezing_Spray},
    {0x46, SWX_Blizzard},
    {0x47, SWX_Ice_Storm},
    {0x48, SWX_Winter_Storm},
    {0x50, SWX_Wind_Watch},
    {0x51, SWX_High_Wind},
    {0x52, SWX_Wind_Chill},
    {0x53, SWX_Gale},
    {0x61, SWX_Excessive_Heat},
    {0x70, SWX_Other_Watch},
    {0x71, SWX_Red_Flag},
    {0x72, SWX_Tsunami},
    {0x73, SWX_Avalanche},
    {0x74, SWX_Special_Marine},
    {0x75, SWX_Earthquake},
    {0x76, SWX_Law_Enforcement},
    {0x77, SWX_Hazardous_Materials},
    {0x78, SWX_Nuclear_Power_Plant},
    {0x79, SWX_Radiological_Hazard},
    {0x7A, SWX_Civil_Danger},
    {0x7B, SWX_Fire},
    {0x7C, SWX_Shelter_In_Place},
    {0x7D, SWX_Volcano},
    {0x7E, SWX_Other_Alert},
    {0x80, SWX_None},
};

// All bits set and all bits clear; only the title box draws with these two colours.
constexpr COLOR WHITE = 0xFFFF;
constexpr COLOR BLACK = 0x0000;

// Takes signed 32-bit coordinates so callers can compute positions such as x0 + B - 28 - wy
// without casts, then narrows them to PIXEL.
void vText(BITMAP* b, COLOR c, const FONT_DEF* f, S32 x, S32 y, const char* text) {
  POINT at = {(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, c, &at, f, text);
}

// ------------------------------------------------------------ confirmations
constexpr U16 CONF_LINE_WIDTH = 533;
// A question keeps at most this many wrapped lines; the splitter's further lines are dropped.
constexpr int CONF_MAX_LINES = 10;

// One queued yes/no question, singly linked in the order it was queued. The head is the one shown
// and answered.
struct SWX_CONF_NODE {
  SWX_CONF_NODE* pNext;
  const char* pStatement;
  // The language at queue time; the box's Confirm, No and Yes texts use it, so they match the
  // statement even after the language changes.
  U32 nLang;
  // From 0 to CONF_MAX_LINES; 0 when there was no font or no statement.
  int nLines;
  LINEOFTEXT lines[CONF_MAX_LINES];
  // Either may be null; answering then only clicks.
  void (*pYes)(void);
  void (*pNo)(void);
  U32 u32Serial;  // tells a node from a later one at the same address
};

// The list is changed on the view task and drawn in the compositor's task:
// both hold s_mtxConf, so a node is never freed while it is drawn. The
// answers run with the lock released (they queue or remove questions).
std::mutex s_mtxConf;
// Head of the queue, or null when nothing is queued. Keys and the layer are registered only while
// it is non-null.
SWX_CONF_NODE* s_pConf = nullptr;
// Incremented under s_mtxConf for every queued node, so two nodes queued one after the other never
// share a serial.
U32 s_u32NextSerial = 1;

// With s_mtxConf held: the head goes; true when it was the last, and the
// caller then releases the keys and the layer once it has let go of the
// lock (the compositor's draw takes it).
bool bRemoveHeadLocked(void) {
  SWX_CONF_NODE* pOld = s_pConf;
  // With nothing queued it reports false, so a second cancel does not release the keys and layer
  // again.
  if (pOld == nullptr) return false;
  s_pConf = pOld->pNext;
  // The node is gone after this; callers keep no pointer to it.
  H_MEMORY_vFree(pOld);
  // True only when this removal emptied the queue.
  return s_pConf == nullptr;
}

// Exactly what the first question took.
void vReleaseConf(void) {
  (void)U_KEYBOARD_bUnregisterKeys(M_SATWX, SATWX_KEYS_BUT_CURSOR | KEY_MASK_CURSOR);
  (void)U_VIEW_bUnRegisterLayer(SATWX_CONF_LAYER);
}

}  // namespace

// ------------------------------------------------------------ advisory text
const char* T_SATWX_pGetAdvisoryText(U32 u32WarningType) {
  // u8Code is widened before the compare, so a warning type above 0xFF never matches. For example,
  // 0x13 gives the Hurricane text and 0x15 gives the unknown text.
  for (const ADVISORY& a : s_aAdvisories) {
    // Looked up on every call, so the text follows the current language.
    if (a.u8Code == u32WarningType) return a.pText[u32Language()];
  }
  return SWX_Unknown_Advisory[u32Language()];
}

const char* T_SATWX_pBannerAdvisoryText(U8 u8Code) {
  // A banner whose code is SATWX_ADVISORY_NONE shows the unknown text and skips the table; every
  // other code goes through the lookup.
  if (u8Code == SATWX_ADVISORY_NONE) return SWX_Unknown_Advisory[u32Language()];
  return T_SATWX_pGetAdvisoryText(u8Code);
}

// ------------------------------------------------------------ title box
void T_SATWX_vDrawTitleBox(BITMAP* pBitmap, const char* pTitle) {
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  // An empty title is not null, so it still draws an empty box.
  if (pBitmap == nullptr || pTitle == nullptr || pFont == nullptr) return;
  const S32 W = (S32)pBitmap->pixels_wide;
  S32 t = (S32)G_STRING_u32GetWidth(pFont, pTitle);
  S32 ty = 386;
  // The 16x17 text needs at least 38 pixels of margin. Otherwise the 11x14 font is tried and the
  // text is set 2 pixels further down (388). If that font is absent, the large font and its width
  // stay.
  const bool bFits = t + 38 < W;
  if (!bFits) {
    const FONT_DEF* pSmall = std_11x14_font_def_ptr.load();
    if (pSmall != nullptr) pFont = pSmall;
    t = (S32)G_STRING_u32GetWidth(pFont, pTitle);
    ty = 388;
  }
  S32 B = 384, x = (W - 384) / 2;
  // Box width: 384 when the large text is under 345 wide, or when the small text's screen is under
  // 384 wide; text plus 39 for other large text; the full screen otherwise. With W = 800: t = 300
  // gives B = 384, x = 208; t = 400 gives B = 439, x = 180.
  if ((bFits && t < 345) || (!bFits && W < 384)) {
    B = 384;
    x = (W - 384) / 2;
  } else if (bFits) {
    B = t + 39;
    x = (W - t - 39) / 2;
  } else {
    // Small text on a screen at least 384 wide fills the whole width.
    B = W;
    x = 0;
  }
  // White fill of 50 rows at y 370, framed by two black outlines inset 1 and 2 pixels.
  G_BOX_vDrawRoundedFilled(pBitmap, WHITE, POINT{(PIXEL)x, 370}, (U32)B, 50, 6);
  G_BOX_vDrawRounded(pBitmap, BLACK, POINT{(PIXEL)(x + 1), 371}, (U32)(B - 2), 48, 5);
  G_BOX_vDrawRounded(pBitmap, BLACK, POINT{(PIXEL)(x + 2), 372}, (U32)(B - 4), 46, 3);
  // The text is centred on the screen, not on the box; the two agree because the box is centred
  // too.
  vText(pBitmap, BLACK, pFont, (W - t) / 2, ty, pTitle);
}

// ------------------------------------------------------------ receiver alert and banner
void T_SATWX_vDrawSwxAlert(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  // A copy of the warning state, so the drawing works on values that do not change under it.
  SATWX_WARNING_STATE st{};
  T_SATWX_vReadWarningState(&st);
  TEXT_RECORD pText = nullptr;
  switch (st.u32SwxAlert) {
    case SWXALERT_CHECK_ANTENNA:
      pText = SwxAlert_CheckAntenna;
      break;
    case SWXALERT_SIGNAL:
      pText = SwxAlert_NoSignal;
      break;
    case SWXALERT_CH_UNAVAILABLE:
      pText = SwxAlert_ChUnavailable;
      break;
    case SWXALERT_CH_UNAUTHORIZED:
      pText = SwxAlert_ChUnauthorized;
      break;
    // SWXALERT_NONE, SWXALERT_LOADING and unknown values leave the title empty, yet the box is
    // still drawn.
    default:
      break;
  }
  // At most 19 characters of a translation reach the box.
  char acText[20] = "";
  if (pText != nullptr) snprintf(acText, sizeof acText, "%s", pText[u32Language()]);
  T_SATWX_vDrawTitleBox(pBitmap, acText);
}

void T_SATWX_vDrawWarningAlert(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  SATWX_WARNING_STATE st{};
  T_SATWX_vReadWarningState(&st);
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  // Nothing is drawn unless the banner is in use and both the bitmap and the font exist.
  if (!st.bBannerInUse || pBitmap == nullptr || pFont == nullptr) return;
  // Longer translations are cut to the 49 characters the banner holds.
  char sMessageText[50];
  // The ring index is reduced modulo the ring size, so a running count still lands inside
  // as16Type. Narrowing to U8 keeps the low byte: 0x0113 reads as 0x13, and -1 reads as 0xFF,
  // which is unknown.
  const U8 u8Code = (U8)st.as16Type[st.u32Current % SATWX_WARNING_RING];
  // The prefix is 15 characters, leaving 34 for the advisory name.
  snprintf(sMessageText, sizeof sMessageText, "Weather Alert: %s", T_SATWX_pBannerAdvisoryText(u8Code));
  U_DIALOG_vDrawDialog(pBitmap, sMessageText, pFont, 2, 533, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

// ------------------------------------------------------------ confirmations
namespace satwx {

// Frees every queued node head first, under the lock. The serial counter keeps counting.
void vResetConfirmations(void) {
  std::lock_guard<std::mutex> lock(s_mtxConf);
  while (s_pConf != nullptr) {
    SWX_CONF_NODE* p = s_pConf;
    s_pConf = p->pNext;
    H_MEMORY_vFree(p);
  }
}

// Answers the shown question. Yes removes it here after its action; No leaves the removal to its
// action.
void vAnswerConfirmation(CONF_ANSWER eAnswer) {
  void (*pAction)(void) = nullptr;
  SWX_CONF_NODE* pShown = nullptr;
  U32 u32Serial = 0;
  {
    std::lock_guard<std::mutex> lock(s_mtxConf);
    // With nothing queued there is no action and no click.
    if (s_pConf == nullptr) return;
    pShown = s_pConf;
    // The serial is kept with the address because the action may free the node and queue a new one
    // at the same address.
    u32Serial = pShown->u32Serial;
    pAction = eAnswer == CONF_YES ? pShown->pYes : pShown->pNo;
  }
  // A null action is skipped, but the key click still sounds.
  if (pAction != nullptr) pAction();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  // A No action that does not remove the question leaves it shown.
  if (eAnswer == CONF_NO) return;
  // The shown question goes once: an answer that removed it already (the
  // clear-memory question's No) leaves the next question queued.
  bool bLast = false;
  {
    std::lock_guard<std::mutex> lock(s_mtxConf);
    // Removed only if the head is still the same node. If the Yes action cancelled it and queued
    // another, that one stays.
    if (s_pConf == pShown && s_pConf->u32Serial == u32Serial) bLast = bRemoveHeadLocked();
  }
  // Released outside the lock, as bRemoveHeadLocked requires.
  if (bLast) vReleaseConf();
}

}  // namespace satwx

// Queues a question behind any already queued. The first one shown registers the keys and the
// layer.
BOOLEAN T_SATWX_bConfirmationSetup(const char* pStatement, void (*pYes)(void), void (*pNo)(void)) {
  auto* pNode = static_cast<SWX_CONF_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(SWX_CONF_NODE)));
  // The allocation does not wait; on failure the question is dropped, neither action ever runs,
  // and FALSE is returned.
  if (pNode == nullptr) {
    log_me("SATWX: no memory for the question \"%s\", dropped", pStatement != nullptr ? pStatement : "");
    return FALSE;
  }
  // Zeroing leaves pNext null, the tail marker.
  memset(pNode, 0, sizeof *pNode);
  // Only the pointer is kept.
  pNode->pStatement = pStatement;
  pNode->nLang = u32Language();
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  // With no font or no statement the box shows only Confirm, No and Yes.
  const U16 n = pFont != nullptr && pStatement != nullptr
                    ? U_DIALOG_u16ExtractTextIntoLines(pStatement, lines, pFont, CONF_LINE_WIDTH)
                    : 0;
  // For example, 12 split lines keep the first 10.
  pNode->nLines = std::min<int>(n, CONF_MAX_LINES);
  for (int i = 0; i < pNode->nLines; ++i) pNode->lines[i] = lines[i];
  pNode->pYes = pYes;
  pNode->pNo = pNo;
  bool bFirst = false;
  {
    std::lock_guard<std::mutex> lock(s_mtxConf);
    // The serial is taken under the lock so that concurrent setups get distinct values.
    pNode->u32Serial = s_u32NextSerial++;
    // An empty queue makes this node the head, shown at once; otherwise the tail is found by
    // walking the list.
    if (s_pConf == nullptr) {
      s_pConf = pNode;
      bFirst = true;
    } else {
      SWX_CONF_NODE* pTail = s_pConf;
      while (pTail->pNext != nullptr) pTail = pTail->pNext;
      pTail->pNext = pNode;
    }
  }
  // Only the first question registers; later ones use the same keys and layer. Registration
  // happens after the lock is released, mirroring the release path.
  if (bFirst) {
    (void)U_KEYBOARD_bRegisterKeys(M_SATWX, SATWX_KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                   REGISTER_DIALOG_BOX);
    (void)U_KEYBOARD_bRegisterKeys(M_SATWX, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    (void)U_VIEW_bRegisterLayer(&T_SATWX_vRenderConf, SATWX_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                                nullptr);
  }
  // TRUE even if a registration failed, since those results are discarded.
  return TRUE;
}

// Drops whatever question is at the head, with no serial check. It is the clear-memory question's
// No action, which is why vAnswerConfirmation leaves No answers to it.
void T_SATWX_vCancelConf(void) {
  bool bLast = false;
  {
    std::lock_guard<std::mutex> lock(s_mtxConf);
    bLast = bRemoveHeadLocked();
  }
  if (bLast) vReleaseConf();
}

// Counted under the lock, so the count matches one state of the queue.
int T_SATWX_nQueuedConfirmations(void) {
  std::lock_guard<std::mutex> lock(s_mtxConf);
  int n = 0;
  for (const SWX_CONF_NODE* p = s_pConf; p != nullptr; p = p->pNext) ++n;
  return n;
}

BOOLEAN T_SATWX_bConfirmClearNVM(void) {
  // Yes sends the clear request to the data task; No removes the question.
  return T_SATWX_bConfirmationSetup(SWX_Clear_SWX_NVM[u32Language()], &T_SATWX_vClearNVM, &T_SATWX_vCancelConf);
}

void T_SATWX_vClearNVM(void) {
  // Zero-filled, so every field other than the command is 0.
  auto* m = static_cast<MSG_SATWX_CLEAR_NVM*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_CLEAR_NVM)));
  m->header.Cmd = CMD_ID_SATWX_DIAGNOSTIC_CLEAR_NVM;
  vSendToData(m);
}

// Draws only the head question, under the lock, so the node cannot be freed mid-draw.
void T_SATWX_vRenderConf(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  if (pBitmap == nullptr || pFont == nullptr) return;
  std::lock_guard<std::mutex> lock(s_mtxConf);
  const SWX_CONF_NODE* q = s_pConf;
  if (q == nullptr) return;
  // A stored language outside the table falls back to language 0.
  const U32 lang = q->nLang < (U32)NUMBER_OF_LANGUAGES ? q->nLang : 0;
  const S32 n = q->nLines;
  const S32 t = (S32)G_STRING_u32GetWidth(pFont, Confirm[lang]);
  const S32 i = (S32)G_ICON_u32GetWidth(&confirm_icon);
  S32 m = 0;
  for (int k = 0; k < n; ++k) m = std::max<S32>(m, q->lines[k].u16WidthOfLine);
  // Width covers the Confirm row (two icon widths plus the text, plus 16) or the widest line plus
  // 20, whichever the test picks. With i = 20, t = 80: m = 100 gives 136, and m = 300 gives 320.
  const S32 B = m + 4 < 2 * i + t ? 2 * i + t + 16 : m + 20;
  // 24 pixels per line plus 78 for the Confirm row and the arrow row; for example, 2 lines give
  // 126.
  const S32 D = 24 * n + 78;
  const S32 x0 = ((S32)pBitmap->pixels_wide - B) / 2;
  const S32 y0 = ((S32)pBitmap->pixels_high - D) / 2;
  const S32 top = y0 + D;
  G_BOX_vDrawRounded(pBitmap, colTable(67), POINT{(PIXEL)x0, (PIXEL)y0}, (U32)B, (U32)D, 5);
  G_BOX_vDrawRounded(pBitmap, colTable(67), POINT{(PIXEL)(x0 + 1), (PIXEL)(y0 + 1)}, (U32)(B - 2), (U32)(D - 2), 3);
  G_BOX_vDrawRoundedFilled(pBitmap, colTable(71), POINT{(PIXEL)(x0 + 2), (PIXEL)(y0 + 2)}, (U32)(B - 4), (U32)(D - 4),
                           3);
  // A divider 36 pixels from top spans the full box width.
  G_LINE_vDraw(pBitmap, colTable(67), POINT{(PIXEL)x0, (PIXEL)(top - 36)}, POINT{(PIXEL)(x0 + B - 1), (PIXEL)(top - 36)});
  const S32 tx = x0 + (B - t) / 2;
  vText(pBitmap, colTable(68), pFont, tx, top - 28, Confirm[lang]);
  // The icon ends 6 pixels before the Confirm text.
  G_ICON_vPut(pBitmap, &confirm_icon, POINT{(PIXEL)(tx - 6 - i), (PIXEL)(top - 29)});
  char cBuffer[100];
  for (int k = 0; k < n; ++k) {
    // Line text is not terminated, so each line is copied and cut to 99 characters before drawing.
    const size_t len = std::min<size_t>(q->lines[k].u8NumberOfCharsInLine, sizeof cBuffer - 1);
    memcpy(cBuffer, q->lines[k].pcStartOfText, len);
    cBuffer[len] = '\0';
    vText(pBitmap, colTable(68), pFont, x0 + 10, top - 36 - 24 * (k + 1), cBuffer);
  }
  // No sits by the left arrow; Yes is right-aligned to end 28 pixels from the box's right edge,
  // beside the right arrow.
  U_MENU_vDrawArrowLeft(pBitmap, POINT{(PIXEL)(x0 + 23), (PIXEL)(y0 + 5)}, 26, colTable(68));
  vText(pBitmap, colTable(68), pFont, x0 + 31, y0 + 9, No[lang]);
  U_MENU_vDrawArrowRight(pBitmap, POINT{(PIXEL)(x0 + B - 24), (PIXEL)(y0 + 5)}, 26, colTable(68));
  const S32 wy = (S32)G_STRING_u32GetWidth(pFont, Yes[lang]);
  vText(pBitmap, colTable(68), pFont, x0 + B - 28 - wy, y0 + 9, Yes[lang]);
}
