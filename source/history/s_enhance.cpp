// The imaging enhance dialog: three rows (sensitivity, contrast, sharpness)
// with their values in boxes, arrows at the highlighted row, drawn as a
// layer over every view; the cursor key moves between rows and steps the
// values, the exit key closes it.
#include "source/history/s_enhance.h"

#include <atomic>
#include <cstdio>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu_controls.h"

namespace {

// Every language slot gets the same English text, so text() returns the same string whatever
// nCurrentLanguage() is. The array does not compile if the macro supplies more initialisers than
// NUMBER_OF_LANGUAGES.
#define ENHANCE_TEXT_RECORD(name, text)                                                          \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
ENHANCE_TEXT_RECORD(DI_Enhance, "DI Enhance");
ENHANCE_TEXT_RECORD(Sensitivity, "Sensitivity");
ENHANCE_TEXT_RECORD(Contrast, "Contrast");
ENHANCE_TEXT_RECORD(Sharpness, "Sharpness");
ENHANCE_TEXT_RECORD(Off, "Off");
ENHANCE_TEXT_RECORD(Low, "Low");
ENHANCE_TEXT_RECORD(Med, "Med");
ENHANCE_TEXT_RECORD(High, "High");
ENHANCE_TEXT_RECORD(On, "On");
ENHANCE_TEXT_RECORD(Auto, "Auto");

// These are indices into gCOLOR_pcolColorTable, read through entry(). kBack fills the body, kFill
// fills the title strip and the value boxes, and kLine draws the outlines, the text and the
// arrows.
constexpr U32 kFill = 128, kBack = 129, kLine = 131;
// This mask is registered as the dialog's non-cursor keys on open and unregistered with the same
// mask on close.
constexpr U32 kDialogKeys = 0xFFEF;
// kRow is the vertical step between rows and also the height of each value box.
constexpr S32 kRow = 18;
// The height holds three rows plus 16 px of margin: 3 × 18 + 16 = 70.
constexpr S32 kHeight = 3 * kRow + 16;

// These are atomics because keys change them on the history task while the layer callback reads
// them on the view task.
std::atomic<BOOLEAN> s_bDiEnhanceDialogActive{FALSE};
std::atomic<S32> s_s32DiActiveDialogItem{1};
// The layout is computed at the first draw and again after a change of
// language (view task).
std::atomic<BOOLEAN> s_bLayoutStale{TRUE};
// Only vLayout writes these, on the draw thread. They stay 0 until the first draw.
S32 s_s32ValueBoxWidth = 0, s_s32Width = 0, s_s32TitleWidth = 0;
// This is the dialog's lower-left corner. y grows upward: the title strip sits above ay + h, and
// the sensitivity row is the highest row.
POINT s_Anchor = {0, 0};

// key is a four-character database id. min and max bound the arrow steps, and dflt is the value
// read when nothing is stored.
struct ITEM {
  const char* key;
  U32 min, max, dflt;
};
// Items 1 to 4; the fourth is not reachable by the keys.
const ITEM kItems[4] = {{"SDSS", 1, 20, 10}, {"SDSN", 1, 20, 10}, {"SDSL", 0, 3, 0}, {"SDCM", 0, 1, 0}};

// The key must have at least four characters.
FOURCHARID key4(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }
COLOR entry(U32 k) { return gCOLOR_pcolColorTable[k]; }
const FONT_DEF* font() { return std_11x14_font_def_ptr.load(); }
const char* text(DB_TEXT_RECORD r) { return r[nCurrentLanguage()]; }
S32 width(const char* t) { return (S32)G_STRING_u32GetWidth(font(), t); }

// v starts at the item's default, and that default is what returns if the fetch leaves v
// untouched.
U32 u32Value(S32 item) {
  const ITEM& it = kItems[item - 1];
  U32 v = it.dflt;
  (void)H_DATABASE_bFetchU32(key4(it.key), &v);
  return v;
}

// A stored sharpness (restored, or from another unit) beyond the four
// texts reads as the nearest of them.
U32 u32Shown(S32 item, U32 v) {
  // A stored sharpness of 7 shows as 3 (High), and a stored item-4 value of 5 shows as 1 (On).
  // Items 1 and 2 pass through unchanged.
  if (item == 3 && v > 3) return 3;
  if (item == 4 && v > 1) return 1;
  return v;
}

void vValueText(S32 item, U32 v, char* out, size_t n) {
  static const DB_TEXT_RECORD sharpness[4] = {Off, Low, Med, High};
  if (item == 3) {
    snprintf(out, n, "%s", text(sharpness[u32Shown(3, v)]));
  } else if (item == 4) {
    snprintf(out, n, "%s", text(u32Shown(4, v) != 0 ? On : Off));
  } else if (item == 1 && v == 0) {
    snprintf(out, n, "%s", text(Auto));
  } else {
    snprintf(out, n, "%02u", v);
  }
}

// The value box is sized to the widest text it can ever hold, so the box does not change width as
// the values step.
void vLayout(void) {
  S32 vb = width(text(Auto));
  char t[16];
  // Each number is measured separately because the font's digits may differ in width.
  for (U32 v = 1; v <= 20; ++v) {
    snprintf(t, sizeof t, "%02u", v);
    if (width(t) > vb) vb = width(t);
  }
  for (DB_TEXT_RECORD r : {Off, Low, Med, High, On})
    if (width(text(r)) > vb) vb = width(text(r));
  s_s32ValueBoxWidth = vb + 4;
  s_s32TitleWidth = width(text(DI_Enhance));
  S32 widest = s_s32TitleWidth;
  for (DB_TEXT_RECORD r : {Sensitivity, Contrast, Sharpness})
    if (width(text(r)) > widest) widest = width(text(r));
  // The 33 px covers the labels' 5 px left margin, the left arrow between the label and the box,
  // and the 15 px right of the box where the right arrow sits.
  s_s32Width = widest + s_s32ValueBoxWidth + 33;
  // The dialog is centred on x = 400. For example, a width of 200 puts the anchor at (300, 105).
  s_Anchor = POINT{400 - s_s32Width / 2, 105};
}

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void vPut(BITMAP* b, S32 x, S32 y, const char* t) {
  // Adding the descender height lifts the baseline so descenders stay above y.
  POINT at{x, y + (S32)G_FONTS_u32GetDescenderHeight(font())};
  G_STRING_vPut(b, entry(kLine), &at, font(), t);
}

}  // namespace

BOOLEAN S_ENHANCE_bActive(void) { return s_bDiEnhanceDialogActive.load(); }
S32 S_ENHANCE_s32Item(void) { return s_s32DiActiveDialogItem.load(); }
// The layout is only marked stale here; vLayout runs at the next draw on the view task.
void S_ENHANCE_vLanguageChanged(void) { s_bLayoutStale.store(TRUE); }

void S_ENHANCE_vCreateDialog(void) {
  // The item and the active flag are set before the keys and the layer are registered, so the
  // first key or draw already sees the dialog open on row 1.
  vClick(TRUE);
  s_s32DiActiveDialogItem.store(1);
  s_bDiEnhanceDialogActive.store(TRUE);
  (void)U_KEYBOARD_bRegisterKeys(M_HISTORY, kDialogKeys, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  (void)U_VIEW_bRegisterLayer(&T_N_HISTORY_vRenderDiEnhance, DI_ENHANCE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  // Menus are removed after the layer is registered.
  T_MENU_vRemoveMenus();
}

void S_ENHANCE_vClose(BOOLEAN bClick) {
  // exchange makes closing happen once: a second call, or a close when the dialog was never
  // opened, unregisters nothing and makes no click.
  if (!s_bDiEnhanceDialogActive.exchange(FALSE)) return;
  (void)U_KEYBOARD_bUnregisterKeys(M_HISTORY, kDialogKeys);
  (void)U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_CURSOR);
  (void)U_VIEW_bUnRegisterLayer(DI_ENHANCE_LAYER);
  if (bClick) vClick(TRUE);
}

void S_ENHANCE_vKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr || pKey->state != KEY_DOWN) return;
  if (pKey->key == KEY_MASK_EXIT) {
    S_ENHANCE_vClose(TRUE);
    return;
  }
  if (pKey->key != KEY_MASK_CURSOR) return;
  S32 item = s_s32DiActiveDialogItem.load();
  // An item outside 1 to 3 is treated as row 1 for this key only; the stored item is not changed.
  if (item < 1 || item > 3) item = 1;
  switch (pKey->cursor) {
    // North moves to a lower item number, which is the row drawn higher. At row 1 the key gives
    // the bad click and the row stays.
    case CURSOR_NORTH:
      if (item == 1) {
        vClick(FALSE);
      } else {
        s_s32DiActiveDialogItem.store(item - 1);
        vClick(TRUE);
      }
      break;
    case CURSOR_SOUTH:
      if (item == 3) {
        vClick(FALSE);
      } else {
        s_s32DiActiveDialogItem.store(item + 1);
        vClick(TRUE);
      }
      break;
    case CURSOR_EAST:
    // Example: a stored sensitivity of 0 is raised to the minimum 1, and East then stores 2. At
    // sensitivity 20, East gives the bad click and stores nothing. A stored sharpness of 5 reads
    // as 3, and West stores 2.
    case CURSOR_WEST: {
      const ITEM& it = kItems[item - 1];
      U32 v = u32Shown(item, u32Value(item));
      const BOOLEAN up = pKey->cursor == CURSOR_EAST;
      if (v < it.min) v = it.min;
      if ((up && v >= it.max) || (!up && v <= it.min)) {
        vClick(FALSE);
        break;
      }
      H_DATABASE_bUpdateValueU32(key4(it.key), up ? v + 1 : v - 1, P_NORMAL);
      vClick(TRUE);
      break;
    }
    // Cursor directions other than the four handled here return without a view update.
    default:
      return;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_vRenderDiEnhance(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  // exchange lets only one draw recompute the layout after each language change.
  if (s_bLayoutStale.exchange(FALSE)) vLayout();
  const S32 ax = s_Anchor.x, ay = s_Anchor.y, w = s_s32Width, h = kHeight, vb = s_s32ValueBoxWidth;
  // The filled shapes are drawn first and the double outlines over them. The title strip starts 3
  // px below the body's top edge so the two overlap.
  G_BOX_vDrawRoundedFilled(pBitmap, entry(kBack), POINT{ax - 1, ay - 1}, (U32)(w + 2), (U32)(h + 2), 6);
  G_BOX_vDrawRoundedFilled(pBitmap, entry(kFill), POINT{ax - 1, ay + h - 3}, (U32)(w + 2), 26, 6);
  G_BOX_vDrawRounded(pBitmap, entry(kLine), POINT{ax, ay}, (U32)w, (U32)h, 5);
  G_BOX_vDrawRounded(pBitmap, entry(kLine), POINT{ax + 1, ay + 1}, (U32)(w - 2), (U32)(h - 2), 3);
  G_BOX_vDrawRounded(pBitmap, entry(kLine), POINT{ax, ay + h - 2}, (U32)w, 24, 5);
  G_BOX_vDrawRounded(pBitmap, entry(kLine), POINT{ax + 1, ay + h - 1}, (U32)(w - 2), 22, 3);
  vPut(pBitmap, ax + (w - s_s32TitleWidth) / 2, ay + h + 3, text(DI_Enhance));
  const struct {
    S32 item;
    DB_TEXT_RECORD label;
    S32 y;
  } rows[3] = {{3, Sharpness, ay + 7}, {2, Contrast, ay + kRow + 10}, {1, Sensitivity, ay + 2 * kRow + 13}};
  const S32 active = s_s32DiActiveDialogItem.load();
  for (const auto& r : rows) {
    vPut(pBitmap, ax + 5, r.y, text(r.label));
    const POINT box{ax + w - vb - 15, r.y - 2};
    G_BOX_vDrawRoundedFilled(pBitmap, entry(kFill), box, (U32)vb, kRow, 3);
    G_BOX_vDrawRounded(pBitmap, entry(kLine), box, (U32)vb, kRow, 3);
    const U32 v = u32Value(r.item);
    char t[32];
    vValueText(r.item, v, t, sizeof t);
    vPut(pBitmap, box.x + (vb - width(t)) / 2, box.y + 2, t);
    // Only the highlighted row gets arrows.
    if (r.item != active) continue;
    const ITEM& it = kItems[r.item - 1];
    const U32 shown = u32Shown(r.item, v);
    // The arrows follow vKey's limits: a left arrow only when West can step and a right arrow only
    // when East can. A stored sensitivity of 0 reads below the minimum, so it gets no left arrow.
    if (shown > it.min) U_MENU_vDrawArrowLeft(pBitmap, POINT{ax + w - vb - 19, box.y + 2}, 14, entry(kLine));
    if (shown < it.max) U_MENU_vDrawArrowRight(pBitmap, POINT{ax + w - 12, box.y + 2}, 14, entry(kLine));
  }
}
