// The navigation confirmation queue (see t_nav_conf.h).
#include "source/nav/t_nav_conf.h"

#include <string.h>

#include <algorithm>

#include "source/common/language.h"
#include "data/icons.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu_controls.h"

namespace {

NAV_LOCAL_TEXT(Confirm, "Confirm:");
NAV_LOCAL_TEXT(No, "No");
NAV_LOCAL_TEXT(Yes, "Yes");

constexpr U16 LINE_WIDTH = 533;
constexpr U32 ALL_BUT_CURSOR = 0xFFEF;
constexpr U32 ALL_KEYS_BUT_POWER = 0xFFFE;

CONF_INFO_TAG* s_pConf = nullptr;

struct ConfLock {
  ConfLock() { L_MUTEX_LockWait(RES_NAV_CONF); }
  ~ConfLock() { L_MUTEX_Unlock(RES_NAV_CONF); }
  ConfLock(const ConfLock&) = delete;
  ConfLock& operator=(const ConfLock&) = delete;
};

COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The last question left: the keys and the box go.
void vReleaseKeysAndLayer(void) {
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, ALL_KEYS_BUT_POWER);
  (void)U_VIEW_bUnRegisterLayer(NAV_CONF_LAYER);
}

// With RES_NAV_CONF held.
void vRemoveHead(void) {
  CONF_INFO_TAG* pOld = s_pConf;
  if (pOld == nullptr) return;
  s_pConf = pOld->pNext;
  if (s_pConf == nullptr) vReleaseKeysAndLayer();
  H_MEMORY_vFree(pOld);
}

void vText(BITMAP* b, COLOR c, const FONT_DEF* f, S32 x, S32 y, const char* text) {
  POINT at = {(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, c, &at, f, text);
}

}  // namespace

void T_NAV_CONF_vSetup(const char* pStatement, MENU_ACTION_FUNC pYes, MENU_ACTION_FUNC pNo) {
  const int lang = nCurrentLanguage();
  T_NAV_CONF_vShowOptions(Confirm[lang], &confirm_icon, pStatement, No[lang], Yes[lang], pNo, pYes);
}

void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, MENU_ACTION_FUNC pfLeftAction,
                             MENU_ACTION_FUNC pfRightAction) {
  CONF_INFO_TAG* pNode = static_cast<CONF_INFO_TAG*>(H_MEMORY_pvMallocNoWait(sizeof(CONF_INFO_TAG)));
  if (pNode == nullptr) {
    log_me("NAV: no memory for the question \"%s\", dropped", pStatement != nullptr ? pStatement : "");
    vClick(FALSE);
    return;
  }
  log_me("NAV: question \"%s\"", pStatement != nullptr ? pStatement : "");
  memset(pNode, 0, sizeof *pNode);
  pNode->pStatement = pStatement;
  pNode->nLang = (U32)nCurrentLanguage();
  pNode->pYes = pfRightAction;
  pNode->pNo = pfLeftAction;
  pNode->pTitle = pTitle;
  pNode->pTitleIcon = pTitleIcon;
  pNode->pLeftChoice = pLeftChoice;
  pNode->pRightChoice = pRightChoice;
  // The splitter may give up to twenty lines; the box holds ten.
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  const U16 n = pFont != nullptr ? U_DIALOG_u16ExtractTextIntoLines(pStatement, lines, pFont, LINE_WIDTH) : 0;
  if (n > NAV_CONF_MAX_LINES) log_me("NAV: question of %u lines cut at %d", (unsigned)n, NAV_CONF_MAX_LINES);
  pNode->nLines = std::min<int>(n, NAV_CONF_MAX_LINES);
  for (int i = 0; i < pNode->nLines; ++i) pNode->lines[i] = lines[i];

  ConfLock lock;
  if (s_pConf == nullptr) {
    s_pConf = pNode;
    (void)U_KEYBOARD_bRegisterKeys(M_NAV, ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                   REGISTER_DIALOG_BOX);
    (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    (void)U_VIEW_bRegisterLayer(&T_NAV_CONF_vRender, NAV_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                                nullptr);
    return;
  }
  CONF_INFO_TAG* pTail = s_pConf;
  while (pTail->pNext != nullptr) pTail = pTail->pNext;
  pTail->pNext = pNode;
}

BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  MENU_ACTION_FUNC pAction = nullptr;
  bool bAnswered = false;
  {
    ConfLock lock;
    if (s_pConf == nullptr) return FALSE;
    switch (pMsg->key) {
      case KEY_MASK_EXIT:
        pAction = s_pConf->pNo;
        bAnswered = true;
        break;
      case KEY_MASK_CURSOR:
        if (pMsg->cursor == CURSOR_EAST || pMsg->cursor == CURSOR_WEST) {
          pAction = pMsg->cursor == CURSOR_EAST ? s_pConf->pYes : s_pConf->pNo;
          bAnswered = true;
        } else {
          vClick(FALSE);
        }
        break;
      case KEY_MASK_GOTO:
      case KEY_MASK_INFO:
      case KEY_MASK_MARK:
        vClick(FALSE);
        break;
      default:
        return FALSE;
    }
    // The answered question leaves the queue before its action runs, so an
    // action that removes questions never meets its own.
    if (bAnswered) vRemoveHead();
  }
  // The action runs on this task after the queue's lock is released: an
  // action that takes the navigation data's lock (mutex 9) then keeps the
  // order 9 before 11 of the one-second update.
  if (bAnswered) {
    if (pAction != nullptr) {
      pAction();
    } else {
      vClick(TRUE);
    }
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void T_NAV_CONF_vRemoveAllMatching(const char* pStatement) {
  ConfLock lock;
  if (s_pConf == nullptr) return;
  CONF_INFO_TAG** ppLink = &s_pConf;
  while (*ppLink != nullptr) {
    CONF_INFO_TAG* pNode = *ppLink;
    if (pNode->pStatement == pStatement) {
      *ppLink = pNode->pNext;
      H_MEMORY_vFree(pNode);
    } else {
      ppLink = &pNode->pNext;
    }
  }
  if (s_pConf == nullptr) vReleaseKeysAndLayer();
}

void T_NAV_CONF_vReset(U32 u32Priority) {
  (void)u32Priority;
  ConfLock lock;
  while (s_pConf != nullptr) vRemoveHead();
}

void T_NAV_CONF_vResetState(void) {
  ConfLock lock;
  vRemoveHead();
}

int T_NAV_CONF_nQueued(void) {
  ConfLock lock;
  int n = 0;
  for (const CONF_INFO_TAG* p = s_pConf; p != nullptr; p = p->pNext) ++n;
  return n;
}

void T_NAV_CONF_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  if (pBitmap == nullptr || pFont == nullptr) return;
  if (L_MUTEX_LockTime(RES_NAV_CONF, 100) != lsSUCCESS) return;
  const CONF_INFO_TAG* q = s_pConf;
  if (q != nullptr) {
    const bool bBand = q->pTitle != nullptr || q->pTitleIcon != nullptr;
    const S32 band = bBand ? 36 : 0;
    const S32 H = 24 * q->nLines + (bBand ? 78 : 42);
    S32 L = 0;
    for (int i = 0; i < q->nLines; ++i) L = std::max<S32>(L, q->lines[i].u16WidthOfLine);
    const S32 T = q->pTitle != nullptr ? (S32)G_STRING_u32GetWidth(pFont, q->pTitle) : 0;
    const S32 I = q->pTitleIcon != nullptr ? (S32)G_ICON_u32GetWidth(q->pTitleIcon) : 0;
    S32 W = L + 4 < 2 * I + T ? 2 * I + T + 16 : L + 20;
    const S32 wl = q->pLeftChoice != nullptr ? (S32)G_STRING_u32GetWidth(pFont, q->pLeftChoice) : 0;
    const S32 wr = q->pRightChoice != nullptr ? (S32)G_STRING_u32GetWidth(pFont, q->pRightChoice) : 0;
    W = std::max(W, wl + wr);
    const S32 x0 = ((S32)pBitmap->pixels_wide - W) / 2;
    const S32 y0 = ((S32)pBitmap->pixels_high - H) / 2;
    G_BOX_vDrawRounded(pBitmap, colour(67), POINT{(PIXEL)x0, (PIXEL)y0}, (U32)W, (U32)H, 5);
    G_BOX_vDrawRounded(pBitmap, colour(67), POINT{(PIXEL)(x0 + 1), (PIXEL)(y0 + 1)}, (U32)(W - 2), (U32)(H - 2), 3);
    G_BOX_vDrawRoundedFilled(pBitmap, colour(71), POINT{(PIXEL)(x0 + 2), (PIXEL)(y0 + 2)}, (U32)(W - 4),
                             (U32)(H - 4), 3);
    if (bBand) {
      G_LINE_vDraw(pBitmap, colour(67), POINT{(PIXEL)x0, (PIXEL)(y0 + H - 36)},
                   POINT{(PIXEL)(x0 + W - 1), (PIXEL)(y0 + H - 36)});
      const S32 tx = x0 + (W - T) / 2;
      if (q->pTitle != nullptr) vText(pBitmap, colour(68), pFont, tx, y0 + H - 28, q->pTitle);
      if (q->pTitleIcon != nullptr) {
        G_ICON_vPut(pBitmap, q->pTitleIcon, POINT{(PIXEL)(tx - I - 6), (PIXEL)(y0 + H - 29)});
      }
    }
    char line[102];
    for (int i = 0; i < q->nLines; ++i) {
      const size_t n = std::min<size_t>(q->lines[i].u8NumberOfCharsInLine, 100);
      memcpy(line, q->lines[i].pcStartOfText, n);
      line[n] = '\0';
      vText(pBitmap, colour(68), pFont, x0 + 10, y0 + H - band - 24 * (i + 1), line);
    }
    U_MENU_vDrawArrowLeft(pBitmap, POINT{(PIXEL)(x0 + 23), (PIXEL)(y0 + 5)}, 26, colour(68));
    if (q->pLeftChoice != nullptr) vText(pBitmap, colour(68), pFont, x0 + 31, y0 + 9, q->pLeftChoice);
    U_MENU_vDrawArrowRight(pBitmap, POINT{(PIXEL)(x0 + W - 24), (PIXEL)(y0 + 5)}, 26, colour(68));
    if (q->pRightChoice != nullptr) vText(pBitmap, colour(68), pFont, x0 + W - 28 - wr, y0 + 9, q->pRightChoice);
  }
  L_MUTEX_Unlock(RES_NAV_CONF);
}
