// The sharing screens on layer GATEWAY_MENU_LAYER. The sharing task sets
// the state (and the menu lines) under RES_CONJUNX and copies the figures
// the screens show there after each of its messages and ticks; the view
// task draws from that copy under the same mutex, never from the task's
// own state. Menus and synchronisation screens take the current
// view's place (the layer is then a view of its own and CVEW names it);
// the status screen opened from the menu lies over every view.
#include "source/unitlink/t_gateway_nav_screens.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "data/icons.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_gateway.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu.h"
#include "source/unitlink/t_gateway_nav_connect.h"
#include "source/unitlink/t_gateway_nav_local.h"
#include "source/unitlink/t_gateway_nav_steps.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/unitlink_upcalls.h"

using namespace gwnav;

BOOLEAN gwnav::s_bUnitChanged = FALSE;
BOOLEAN gwnav::s_bNetworkChanged = FALSE;

namespace {

constexpr U32 ALL_BUT_CURSOR = 0xFFEF;
constexpr U32 PANEL_WIDTH = 380;
constexpr COLOR MID_GREY = 0x8410;
// Colour table entries: body, shade, frame, text, highlight.
constexpr U32 C_BODY = 128, C_SHADE = 129, C_FRAME = 130, C_TEXT = 131, C_HIGHLIGHT = 140;

// Set once both key masks are registered; vRegisterKeys and vRemoveLocked use it so registration
// and unregistration each happen once, however often a screen is opened or closed.
BOOLEAN s_bKeysRegistered = FALSE;
// TRUE while GATEWAY_MENU_LAYER is registered. vSetViewState ignores new states while it is FALSE,
// and vRemoveLocked unregisters the layer only when it is set.
BOOLEAN s_bLayerUp = FALSE;
// The view the layer replaced when it was opened as a view of its own. It is written back to CVEW
// on removal; NO_VIEW_PRIORITY means the layer is an overlay and there is nothing to restore.
LAYER_ID s_eUsurpedView = NO_VIEW_PRIORITY;
// Index of the last animation frame drawn, 0 to 11. It advances once per redraw, so the animation
// speed follows the redraw rate.
U16 s_u16SyncIconCnt = 0;

// The sharing task's figures as the screens show them (RES_CONJUNX).
struct SHOWN {
  CONJUNX_STATUS status;
  BOOLEAN bPrimaryUnit, bLocalSync, bRemoteSync, bResults;
  CONJUNX_SYNC_RESULTS results;
};
// Compared and copied bytewise in vPublishScreenFigures, so it must stay a plain structure with no
// pointers to data owned elsewhere.
SHOWN s_shown;

const ICON* const s_SyncIconSequence[12] = {
    &BarSync_1_icon, &BarSync_2_icon, &BarSync_3_icon, &BarSync_4_icon,  &BarSync_5_icon,  &BarSync_6_icon,
    &BarSync_7_icon, &BarSync_8_icon, &BarSync_9_icon, &BarSync_10_icon, &BarSync_11_icon, &BarSync_12_icon,
};

COLOR col(U32 entry) { return gCOLOR_pcolColorTable[entry]; }
const FONT_DEF* pFont11() { return std_11x14_font_def_ptr.load(); }
const FONT_DEF* pFont16() { return std_16x17_font_def_ptr.load(); }
// Gives 0 for a missing font or string, so the layout arithmetic below still works when a font is
// not loaded yet.
S32 nWidth(const FONT_DEF* f, const char* s) { return f != nullptr && s != nullptr ? (S32)G_STRING_u32GetWidth(f, s) : 0; }
// Falls back to 14 pixels without a font, so row heights stay positive.
S32 nHeight(const FONT_DEF* f) { return f != nullptr ? (S32)G_STRING_u32GetHeight(f) : 14; }

// The text's cell with its bottom row at y (the anchor is the baseline).
void vText(BITMAP* b, U32 c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
  if (f == nullptr || s == nullptr) return;
  // y grows upward here, so lifting the baseline by the descender puts the cell's lowest row at y.
  // For example, y 100 with descender 3 puts the baseline at 103.
  POINT p{x, y + (S32)f->u32Descender};
  G_STRING_vPut(b, col(c), &p, f, s);
}
void vTextRight(BITMAP* b, U32 c, S32 right, S32 y, const FONT_DEF* f, const char* s) {
  // Right-aligns the text by starting it its own width left of the edge. A 30-pixel string ending
  // at 300 starts at 270.
  vText(b, c, right - nWidth(f, s), y, f, s);
}
void vCount(BITMAP* b, S32 right, S32 y, int n) {
  char t[16];
  // Any int fits in 16 bytes, sign included, so the count is never cut.
  snprintf(t, sizeof t, "%d", n);
  vTextRight(b, C_TEXT, right, y, pFont16(), t);
}
void vFill(BITMAP* b, U32 c, S32 x, S32 y, S32 w, S32 h) {
  if (w > 0 && h > 0) G_BOX_vDrawFilled(b, col(c), POINT{x, y}, (U32)w, (U32)h);
}
// Draws n outlines, each one pixel inside the last. With n 3 on 100 by 50 they are 100x50, 98x48
// and 96x46; an inner outline that would have no size is skipped.
void vFrame(BITMAP* b, U32 c, S32 x, S32 y, S32 w, S32 h, int n) {
  for (int i = 0; i < n; ++i)
    if (w - 2 * i > 0 && h - 2 * i > 0) G_BOX_vDraw(b, col(c), POINT{x + i, y + i}, (U32)(w - 2 * i), (U32)(h - 2 * i));
}
void vHLine(BITMAP* b, S32 x0, S32 x1, S32 y) { G_LINE_vDraw(b, col(C_FRAME), POINT{x0, y}, POINT{x1, y}); }
void vVLine(BITMAP* b, S32 x, S32 y0, S32 y1) { G_LINE_vDraw(b, col(C_FRAME), POINT{x, y0}, POINT{x, y1}); }

struct Window {
  S32 left, right, bottom, top;
  // The midpoints use integer division, so left 0 and right 639 give 319.
  S32 cx() const { return (left + right) / 2; }
  S32 cy() const { return (bottom + top) / 2; }
};
Window window(const BITMAP* b, const WINDOW_SPECIFICATION* w) {
  // A window whose clip right edge does not lie past its left edge counts as absent, and the whole
  // bitmap is used instead.
  if (w != nullptr && w->drawWindow.s32ClipRight > w->drawWindow.s32ClipLeft)
    return {w->drawWindow.s32ClipLeft, w->drawWindow.s32ClipRight, w->drawWindow.s32ClipBottom,
            w->drawWindow.s32ClipTop};
  // The fallback covers every pixel. A 640 by 480 bitmap gives left 0, right 639, bottom 0, top
  // 479.
  return {0, (S32)b->pixels_wide - 1, 0, (S32)b->pixels_high - 1};
}

// The text wrapped to the width, each line cut to nMax characters.
std::vector<std::string> vWrap(const char* text, const FONT_DEF* f, S32 width, size_t nMax) {
  std::vector<std::string> out;
  if (f == nullptr || text == nullptr || width <= 0) return out;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // The dialog helper fills at most U_DIALOG_MAX_LINES entries, and only the first n returned are
  // read. Each entry points into text, so the strings are copied before text can go away.
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(text, lines, f, (U16)width);
  for (U16 i = 0; i < n; ++i)
    out.emplace_back(lines[i].pcStartOfText, std::min<size_t>(lines[i].u8NumberOfCharsInLine, nMax));
  return out;
}

// The header box near the top of the window; returns the point at its
// lower left corner (where the menu lines start, downward).
POINT T_GATEWAY_NAV_pointDrawMenuHeader(BITMAP* b, const Window& w, const char* title, const char* description,
                                        const ICON* icon) {
  const FONT_DEF* f = pFont11();
  const S32 lineH = nHeight(f) + 6;
  const S32 x = w.cx() - (S32)PANEL_WIDTH / 2;
  // An icon takes its width plus 4 pixels of gap off the first description line, and the wrap
  // width is reduced by the same amount for every line.
  const S32 iconW = icon != nullptr ? icon->nWidth + 4 : 0;
  std::vector<std::string> lines = vWrap(description, f, (S32)PANEL_WIDTH - 16 - iconW, 120);
  const S32 titleH = nHeight(f) + 12;
  const S32 bodyH = (S32)lines.size() * lineH + 8;
  // The panel hangs from 20 pixels below the window's top. Titles and bodies are placed by
  // subtracting heights, because y grows upward.
  const S32 top = w.top - 20;
  // Title box with its double outline.
  vFill(b, C_BODY, x, top - titleH, (S32)PANEL_WIDTH, titleH);
  vFrame(b, C_TEXT, x, top - titleH, (S32)PANEL_WIDTH, titleH, 2);
  // Centres the title: a 120-pixel title in a window centred at 320 starts at 260.
  vText(b, C_TEXT, w.cx() - nWidth(f, title) / 2, top - titleH + 6, f, title);
  // The description below it.
  const S32 bodyTop = top - titleH;
  vFill(b, C_SHADE, x, bodyTop - bodyH, (S32)PANEL_WIDTH, bodyH);
  vFrame(b, C_TEXT, x, bodyTop - bodyH, (S32)PANEL_WIDTH, bodyH, 1);
  // The first description line's cell starts one line height below the body top. With 14-pixel
  // text, lineH is 20 and the first line sits at bodyTop minus 20.
  S32 y = bodyTop - 4 - lineH + 4;
  for (size_t i = 0; i < lines.size(); ++i) {
    S32 tx = x + 8;
    if (i == 0 && icon != nullptr) {
      G_ICON_vPut(b, icon, POINT{tx, y - 2});
      tx += iconW;
    }
    vText(b, C_TEXT, tx, y, f, lines[i].c_str());
    y -= lineH;
  }
  // The corner returned is the body's lower left, so the menu lines start directly beneath the
  // description box.
  return POINT{x, bodyTop - bodyH};
}

// The menu lines under the header; returns the y of their lower edge.
S32 nDrawMenuLines(BITMAP* b, const Window& w, S32 top) {
  const FONT_DEF* f = pFont11();
  const S32 x = w.cx() - (S32)PANEL_WIDTH / 2;
  const GATEWAY_MENU_CTRL& c = s_CurMenuCtrl;
  // Every menu line is 26 pixels tall. Line i spans from top minus 26 times (i+1) up to top minus
  // 26 times i, so four lines end 104 pixels below top.
  const S32 h = 26;
  for (int i = 0; i < c.numItems; ++i) {
    const S32 y = top - (i + 1) * h;
    // nCurPos is compared with each index; a value outside 0 to numItems-1 leaves no line lit.
    const bool lit = i == c.nCurPos;
    vFill(b, lit ? C_HIGHLIGHT : C_BODY, x, y, (S32)PANEL_WIDTH, h);
    // The lit line swaps colours, with body-coloured text on the highlight colour, so it reads as
    // inverted. Every pMenuItem up to numItems must point at a valid item.
    vText(b, lit ? C_BODY : C_TEXT, x + 10, y + (h - nHeight(f)) / 2, f, c.pMenuItem[i]->pString);
    if (lit) {
      // The arrow at the line's right end.
      const S32 ax = x + (S32)PANEL_WIDTH - 18, ay = y + h / 2;
      // Seven vertical strokes shrink from 13 pixels (d 0) to 1 pixel (d 6) while moving right,
      // which forms a triangle pointing right.
      for (S32 d = 0; d < 7; ++d) G_LINE_vDraw(b, col(C_BODY), POINT{ax + d, ay - 6 + d}, POINT{ax + d, ay + 6 - d});
    }
    vHLine(b, x, x + (S32)PANEL_WIDTH - 1, y);
  }
  const S32 bottom = top - c.numItems * h;
  vFrame(b, C_TEXT, x, bottom, (S32)PANEL_WIDTH, c.numItems * h + 1, 1);
  return bottom;
}

// The setup menu has no icon and nothing drawn under its lines; the line texts come from
// s_CurMenuCtrl.
void vDrawSetupMenu(BITMAP* b, const Window& w) {
  const POINT header = T_GATEWAY_NAV_pointDrawMenuHeader(b, w, "Conjunx Setup",
                                                         "Choose how to participate in the navigation network.  "
                                                         "Changes can be made on the Conjunx menu at any time.",
                                                         nullptr);
  (void)nDrawMenuLines(b, w, header.y);
}

void T_GATEWAY_NAV_vDrawSyncMenu(BITMAP* b, const Window& w) {
  const POINT header = T_GATEWAY_NAV_pointDrawMenuHeader(
      b, w, "Conjunx Sync", "Changes have been made outside of the network.  Please choose which data to keep.",
      &changes_icon);
  // The comparison table starts 10 pixels under the menu's lower edge.
  S32 y = nDrawMenuLines(b, w, header.y) - 10;
  const FONT_DEF* f = pFont11();
  // Rows fit the waypoint icon or 14 pixels, whichever is more, plus 12 pixels of margin.
  const S32 rowH = std::max<S32>(Waypoint1_icon.nHeight, 14) + 12;
  const S32 x = w.cx() - (S32)PANEL_WIDTH / 2;
  // The label column, this head's column and the link's column begin at 0, 140 and 260 pixels
  // across the panel.
  const S32 col1 = x + 140, col2 = x + 260;
  vFill(b, C_BODY, x, y - 3 * rowH, (S32)PANEL_WIDTH, 3 * rowH);
  vFrame(b, C_TEXT, x, y - 3 * rowH, (S32)PANEL_WIDTH, 3 * rowH, 1);
  vVLine(b, col1, y - 3 * rowH, y - 1);
  vVLine(b, col2, y - 3 * rowH, y - 1);
  for (int r = 1; r < 3; ++r) vHLine(b, x, x + (S32)PANEL_WIDTH - 1, y - r * rowH);
  // Heading row.
  S32 ty = y - rowH + (rowH - nHeight(f)) / 2;
  vText(b, C_TEXT, x + 6, ty, f, "Existing Data");
  char model[17];
  const CONJUNX_STATUS& c = s_shown.status;
  // The model text is copied into 17 bytes, so names longer than 16 characters are cut.
  // bPrimaryUnit picks which head's model is this head.
  snprintf(model, sizeof model, "%s", MODEL_pcFetchModelText(s_shown.bPrimaryUnit ? c.u1Model : c.u2Model));
  S32 hx = col1 + 6;
  // The changes icon goes before this head's name when s_bUnitChanged is set, and the name moves
  // right by the icon's width plus 4.
  if (s_bUnitChanged) {
    G_ICON_vPut(b, &changes_icon, POINT{hx, y - rowH + (rowH - changes_icon.nHeight) / 2});
    hx += changes_icon.nWidth + 4;
  }
  vText(b, C_TEXT, hx, ty, f, model);
  hx = col2 + 6;
  // In the same way, s_bNetworkChanged marks the link's column.
  if (s_bNetworkChanged) {
    G_ICON_vPut(b, &changes_icon, POINT{hx, y - rowH + (rowH - changes_icon.nHeight) / 2});
    hx += changes_icon.nWidth + 4;
  }
  vText(b, C_TEXT, hx, ty, f, "Network");
  // Count rows.
  const S16 ws = s_shown.bPrimaryUnit ? c.u1WyptShared : c.u2WyptShared;
  const S16 rs = s_shown.bPrimaryUnit ? c.u1RteShared : c.u2RteShared;
  const struct {
    const ICON* icon;
    const char* label;
    int unit, link;
  } rows[2] = {{&Waypoint1_icon, "Wypts", ws, c.ConjunxWyptFull}, {&route_icon, "Routes", rs, c.ConjunxRteFull}};
  for (int r = 0; r < 2; ++r) {
    const S32 rb = y - (r + 2) * rowH;
    G_ICON_vPut(b, rows[r].icon, POINT{x + 6, rb + (rowH - rows[r].icon->nHeight) / 2});
    vText(b, C_TEXT, x + 12 + rows[r].icon->nWidth, rb + (rowH - nHeight(f)) / 2, f, rows[r].label);
    // Counts are right-aligned 8 pixels inside the right edge of each column, in the larger font.
    vCount(b, col2 - 8, rb + (rowH - nHeight(pFont16())) / 2, rows[r].unit);
    vCount(b, x + (S32)PANEL_WIDTH - 8, rb + (rowH - nHeight(pFont16())) / 2, rows[r].link);
  }
}

void T_GATEWAY_NAV_vDrawConfirmMenu(BITMAP* b, const Window& w, const char* question) {
  const FONT_DEF* f = pFont16();
  // The question is wrapped to 533 pixels and each line is cut to 100 characters.
  std::vector<std::string> lines = vWrap(question, f, 533, 100);
  S32 widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, nWidth(f, l.c_str()));
  // The box is wide enough for the widest question line, the No/Yes footer and the centred
  // "Confirm:" heading, whichever needs most.
  const S32 width = std::max({widest + 20, nWidth(f, "Yes") + nWidth(f, "No") + 51,
                              nWidth(f, "Confirm:") + 16 + 2 * confirm_icon.nWidth});
  const S32 headH = std::max<S32>(confirm_icon.nHeight, nHeight(f)) + 8;
  const S32 footH = nHeight(f) + 12;
  // Each question line takes 24 pixels; the heading, an 8-pixel gap and the footer are added. Two
  // lines with 17-pixel text give headH 25, footH 29 and a height of 110.
  const S32 height = headH + (S32)lines.size() * 24 + 8 + footH;
  // The box is centred on the window's middle in both directions.
  const S32 x = w.cx() - width / 2, y = w.cy() - height / 2;
  vFill(b, C_BODY, x, y, width, height);
  vFrame(b, C_TEXT, x, y, width, height, 3);
  // "Confirm:" with its icon, a line under them.
  const S32 headY = y + height - headH;
  const S32 hw = confirm_icon.nWidth + 6 + nWidth(f, "Confirm:");
  G_ICON_vPut(b, &confirm_icon, POINT{w.cx() - hw / 2, headY + 4});
  vText(b, C_TEXT, w.cx() - hw / 2 + confirm_icon.nWidth + 6, headY + (headH - nHeight(f)) / 2, f, "Confirm:");
  vHLine(b, x + 3, x + width - 4, headY);
  S32 ly = headY - 24;
  for (const std::string& l : lines) {
    vText(b, C_TEXT, w.cx() - nWidth(f, l.c_str()) / 2, ly + 4, f, l.c_str());
    ly -= 24;
  }
  // "No" at the left with a left arrow, "Yes" at the right with a right one.
  const S32 fy = y + 6, ay = fy + nHeight(f) / 2;
  for (S32 d = 0; d < 7; ++d) {
    // The left strokes grow from one pixel outward as d rises, so the left arrow points left; the
    // right strokes grow toward the box, so that arrow points right.
    G_LINE_vDraw(b, col(C_TEXT), POINT{x + 10 + d, ay - d}, POINT{x + 10 + d, ay + d});
    G_LINE_vDraw(b, col(C_TEXT), POINT{x + width - 11 - d, ay - d}, POINT{x + width - 11 - d, ay + d});
  }
  vText(b, C_TEXT, x + 20, fy, f, "No");
  vTextRight(b, C_TEXT, x + width - 20, fy, f, "Yes");
}

// Places a lock icon before the name of a head that is not participating, returns through pNext
// where the name should start, and returns the model text.
const char* pcModel(U32 model, BOOLEAN participating, BITMAP* b, S32 x, S32 y, S32* pNext) {
  if (!participating) {
    G_ICON_vPut(b, &lock_small_conjunx_icon, POINT{x, y});
    x += lock_small_conjunx_icon.nWidth + 4;
  }
  *pNext = x;
  return MODEL_pcFetchModelText(model);
}

void vDrawAnimation(BITMAP* b, const Window& w, S32 panelTop) {
  // With no run under way nothing is drawn and the frame index stays where it is.
  if (!s_shown.bLocalSync && !s_shown.bRemoteSync) return;
  // The index wraps: after 11 comes 0, so the 12 frames cycle.
  s_u16SyncIconCnt = (U16)((s_u16SyncIconCnt + 1) % 12);
  const ICON* icon = s_SyncIconSequence[s_u16SyncIconCnt];
  // The frame sits 8 pixels above the panel's top, because y grows upward.
  G_ICON_vPut(b, icon, POINT{w.cx() - icon->nWidth / 2, panelTop + 8});
}

// The figures of the link and both heads; on the synchronisation view and
// the summary, while a run is under way, the next animation frame above
// the panel.
void T_GATEWAY_NAV_vDrawStatusScreen(BITMAP* b, const Window& w) {
  // A local run takes precedence over a remote one in the title; with neither, the plain status
  // title is shown.
  const char* title = s_shown.bLocalSync    ? "Local Sync In Progress"
                      : s_shown.bRemoteSync ? "Remote Sync In Progress"
                                            : "Conjunx Status";
  T_GATEWAY_NAV_vDrawTitleBox(b, title);
  const FONT_DEF* f = pFont11();
  const FONT_DEF* g = pFont16();
  // Rows are at least 28 pixels, or the waypoint icon plus 4 if that is taller.
  const S32 rowH = std::max<S32>(Waypoint1_icon.nHeight + 4, 28);
  const S32 x = w.cx() - (S32)PANEL_WIDTH / 2;
  const S32 colA = x + 200, colB = x + 290, right = x + (S32)PANEL_WIDTH;
  const CONJUNX_STATUS& s = s_shown.status;
  // Upper box: the link's empty and full places.
  const S32 upperH = 3 * rowH, lowerH = 7 * rowH;
  // Centred, then lowered so that the title box (410 to 460) and the
  // animation above the panel stay clear of each other.
  const S32 top = w.cy() + (upperH + lowerH + 20) / 2 - 70;
  S32 y = top - upperH;
  vFill(b, C_BODY, x, y, (S32)PANEL_WIDTH, upperH);
  vFrame(b, C_TEXT, x, y, (S32)PANEL_WIDTH, upperH, 1);
  const S32 upY = top - rowH + (rowH - nHeight(f)) / 2;
  vText(b, C_TEXT, x + 10, upY, f, "Conjunx");
  vTextRight(b, C_TEXT, colB - 10, upY, f, "Empty");
  vTextRight(b, C_TEXT, right - 10, upY, f, "Full");
  vHLine(b, x, right - 1, top - rowH);
  const struct {
    const ICON* icon;
    const char* label;
    int empty, full;
  } up[2] = {{&Waypoint1_icon, "Wypts", s.ConjunxWyptEmpty, s.ConjunxWyptFull},
             {&route_icon, "Routes", s.ConjunxRteEmpty, s.ConjunxRteFull}};
  for (int r = 0; r < 2; ++r) {
    const S32 rb = top - (r + 2) * rowH;
    // The second row is shaded at half alpha so that the two rows can be told apart.
    if (r == 1) G_BOX_vDrawFilledAlpha(b, col(C_SHADE), POINT{x + 1, rb}, PANEL_WIDTH - 2, (U32)rowH, 128);
    G_ICON_vPut(b, up[r].icon, POINT{x + 10, rb + (rowH - up[r].icon->nHeight) / 2});
    vText(b, C_TEXT, x + 16 + up[r].icon->nWidth, rb + (rowH - nHeight(f)) / 2, f, up[r].label);
    vCount(b, colB - 10, rb + (rowH - nHeight(g)) / 2, up[r].empty);
    vCount(b, right - 10, rb + (rowH - nHeight(g)) / 2, up[r].full);
  }
  vVLine(b, colA, y, top - rowH);
  vVLine(b, colB, y, top - rowH);
  // Lower box: both heads, a heading row and the two groups.
  const S32 ltop = y - 20;
  y = ltop - lowerH;
  vFill(b, C_BODY, x, y, (S32)PANEL_WIDTH, lowerH);
  vFrame(b, C_TEXT, x, y, (S32)PANEL_WIDTH, lowerH, 1);
  const S32 colU = x + 120;
  const S32 headY = ltop - rowH + (rowH - nHeight(f)) / 2;
  vText(b, C_TEXT, x + 10, headY, f, "Units");
  S32 n1 = 0, n2 = 0;
  const S32 lockY = ltop - rowH + (rowH - lock_small_conjunx_icon.nHeight) / 2;
  // Each head's name starts in its column, moved right past a lock icon if that head is not
  // participating.
  const char* name1 = pcModel(s.u1Model, s.u1Participating, b, colU + 6, lockY, &n1);
  vText(b, C_TEXT, n1, headY, f, name1);
  const char* name2 = pcModel(s.u2Model, s.u2Participating, b, colB + 6, lockY, &n2);
  vText(b, C_TEXT, n2, headY, f, name2);
  vHLine(b, x, right - 1, ltop - rowH);
  const struct {
    const char* group;
    const char* label;
    int u1, u2;
  } low[4] = {{"Shared", "Wypts", s.u1WyptShared, s.u2WyptShared},
              {nullptr, "Routes", s.u1RteShared, s.u2RteShared},
              {"Locked", "Wypts", s.u1WyptLocked, s.u2WyptLocked},
              {nullptr, "Routes", s.u1RteLocked, s.u2RteLocked}};
  S32 rb = ltop - rowH;
  for (int r = 0; r < 4; ++r) {
    // A group label takes a row of its own before its first entry, which is why four entries fill
    // six rows under the heading.
    if (low[r].group != nullptr) {
      rb -= rowH;
      vText(b, C_TEXT, x + 10, rb + (rowH - nHeight(f)) / 2, f, low[r].group);
    }
    rb -= rowH;
    // Every Routes row, at odd r, is shaded like the upper box's second row.
    if (r % 2 == 1) G_BOX_vDrawFilledAlpha(b, col(C_SHADE), POINT{x + 1, rb}, PANEL_WIDTH - 2, (U32)rowH, 128);
    vText(b, C_TEXT, x + 30, rb + (rowH - nHeight(f)) / 2, f, low[r].label);
    vCount(b, colB - 10, rb + (rowH - nHeight(g)) / 2, low[r].u1);
    vCount(b, right - 10, rb + (rowH - nHeight(g)) / 2, low[r].u2);
  }
  vVLine(b, colU, y, ltop);
  vVLine(b, colB, y, ltop);
  const GWNAVDATA_VIEW_STATE state = s_eNavDataViewState;
  // The animation is drawn only on the summary and synchronisation states; the plain status and
  // cancel-confirmation screens stay still.
  if (state == GWNAVDATA_SYNC_COMPLETE || state == GWNAVDATA_SYNC_VIEW) vDrawAnimation(b, w, top);
}

// The summary of the finished run over the status screen.
void T_GATEWAY_NAV_vAddedRemovededMsg(BITMAP* b, const Window& w) {
  if (!s_shown.bResults) return;
  // The lines come from the copied results, so the drawing never touches the live results that the
  // sharing task may free.
  const std::vector<std::string> lines = T_GATEWAY_NAV_vSummaryLines(&s_shown.results, s_shown.results.bLocallyInitiated);
  // A run with both sides changed and all counts zero gives no lines, and then no box is drawn.
  if (lines.empty()) return;
  const FONT_DEF* f = pFont11();
  S32 widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, nWidth(f, l.c_str()));
  const S32 lineH = nHeight(f) + 2;
  // The box has 15 pixels of margin on each side and 11 at top and bottom. With three 16-pixel
  // lines it is 70 tall.
  const S32 width = widest + 30, height = (S32)lines.size() * lineH + 22;
  const S32 x = w.cx() - width / 2, y = w.cy() - height / 2;
  vFill(b, C_BODY, x, y, width, height);
  vFrame(b, C_TEXT, x, y, width, height, 2);
  S32 ly = y + height - 11 - lineH;
  for (const std::string& l : lines) {
    vText(b, C_TEXT, x + 15, ly + 2, f, l.c_str());
    ly -= lineH;
  }
}

// Under RES_CONJUNX.
void vRegisterKeys() {
  if (s_bKeysRegistered) return;
  (void)T_KEYBOARD_bRegisterKeys(M_GATEWAY_NAV, ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
  (void)T_KEYBOARD_bRegisterKeys(M_GATEWAY_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  s_bKeysRegistered = TRUE;
}

// The caller holds RES_CONJUNX. Each step is guarded by its own flag or sentinel, so calling this
// again after a removal only sets the state.
void vRemoveLocked() {
  if (s_bKeysRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_GATEWAY_NAV, ALL_BUT_CURSOR);
    (void)U_KEYBOARD_bUnregisterKeys(M_GATEWAY_NAV, KEY_MASK_CURSOR);
    s_bKeysRegistered = FALSE;
  }
  // Snapshots are given back before the view is restored and the layer dropped.
  T_GATEWAY_NAV_vRestoreScreenShots();
  if (s_eUsurpedView != NO_VIEW_PRIORITY) {
    (void)H_DATABASE_bUpdateValueU32(FCID("CVEW"), (U32)s_eUsurpedView, P_NORMAL);
    s_eUsurpedView = NO_VIEW_PRIORITY;
  }
  if (s_bLayerUp) {
    (void)U_VIEW_bUnRegisterLayer(GATEWAY_MENU_LAYER);
    s_bLayerUp = FALSE;
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  // The log line is written only when a screen was actually showing, so repeated removals stay
  // quiet.
  if (s_eNavDataViewState != GWNAVDATA_NO_VIEW) log_me("GATEWAY NAV: sharing screen closed");
  s_eNavDataViewState = GWNAVDATA_NO_VIEW;
}

// Used only for log lines; NO_VIEW and any value outside the enumeration read "none".
const char* pcStateName(GWNAVDATA_VIEW_STATE s) {
  switch (s) {
    case GWNAVDATA_STATUS_VIEW: return "status";
    case GWNAVDATA_OVERWRITE_NETWORK: return "overwrite network confirmation";
    case GWNAVDATA_OVERWRITE_UNIT: return "overwrite unit confirmation";
    case GWNAVDATA_CONFIRM_1: return "erase confirmation";
    case GWNAVDATA_CONFIRM_2: return "erase and stop confirmation";
    case GWNAVDATA_CONFIRM_3: return "cancel confirmation";
    case GWNAVDATA_SYNC_COMPLETE: return "summary";
    case GWNAVDATA_SETUP_MENU: return "setup menu";
    case GWNAVDATA_SYNC_MENU: return "synchronisation menu";
    case GWNAVDATA_SYNC_VIEW: return "synchronisation";
    default: return "none";
  }
}

}  // namespace

LAYER_ID T_GATEWAY_NAV_eUsurpedViewNow(void) {
  // The lock is held for the read and released on return.
  Conjunx lock;
  return s_eUsurpedView;
}

GWNAVDATA_VIEW_STATE T_GATEWAY_NAV_eViewState(void) {
  Conjunx lock;
  return s_eNavDataViewState;
}

BOOLEAN T_GATEWAY_NAV_bAskingUser(void) {
  // The state is read under the lock and the lock is released before the switch. States 3 to 7 and
  // both menus wait for a choice; the status, synchronisation, summary and no-view states do not.
  switch (T_GATEWAY_NAV_eViewState()) {
    case GWNAVDATA_OVERWRITE_NETWORK:
    case GWNAVDATA_OVERWRITE_UNIT:
    case GWNAVDATA_CONFIRM_1:
    case GWNAVDATA_CONFIRM_2:
    case GWNAVDATA_CONFIRM_3:
    case GWNAVDATA_SETUP_MENU:
    case GWNAVDATA_SYNC_MENU: return TRUE;
    default: return FALSE;
  }
}

void T_GATEWAY_NAV_vSetViewState(GWNAVDATA_VIEW_STATE eState) {
  Conjunx lock;
  // Asking for no view is a full removal, not just a state change.
  if (eState == GWNAVDATA_NO_VIEW) {
    vRemoveLocked();
    return;
  }
  // Without the layer there is nothing to show the state.
  if (!s_bLayerUp) return;
  // Only a real change is logged; the redraw is requested either way.
  if (s_eNavDataViewState != eState) log_me("GATEWAY NAV: sharing screen: %s", pcStateName(eState));
  s_eNavDataViewState = eState;
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_GATEWAY_NAV_vStartSyncView(BOOLEAN bUsurp, GWNAVDATA_VIEW_STATE eState) {
  Conjunx lock;
  // Only the first request to take over a view replaces anything. A second request while a view is
  // already replaced falls through to the overlay branch, and that branch does nothing when the
  // layer is up.
  if (bUsurp && s_eUsurpedView == NO_VIEW_PRIORITY) {
    // The layer becomes a view of its own and the current one.
    if (s_bLayerUp) (void)U_VIEW_bUnRegisterLayer(GATEWAY_MENU_LAYER);
    const LAYER_ID current = U_VIEW_eCurrentView();
    // If the layer is itself the current view, nothing is recorded, so removal never writes the
    // layer back into CVEW.
    s_eUsurpedView = current == GATEWAY_MENU_LAYER ? NO_VIEW_PRIORITY : current;
    (void)U_VIEW_bRegisterLayer(&T_GATEWAY_NAV_vDrawSyncView, GATEWAY_MENU_LAYER, USED_BY_NONE, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
    (void)H_DATABASE_bUpdateValueU32(FCID("CVEW"), (U32)GATEWAY_MENU_LAYER, P_NORMAL);
    s_bLayerUp = TRUE;
  } else if (!s_bLayerUp) {
    (void)U_VIEW_bRegisterLayer(&T_GATEWAY_NAV_vDrawSyncView, GATEWAY_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
    s_bLayerUp = TRUE;
  }
  // Keys are needed on every sharing screen; the flag inside keeps this from registering them
  // twice.
  vRegisterKeys();
  s_eNavDataViewState = eState;
  // Unlike vSetViewState, this logs every opening, even when the state is unchanged.
  log_me("GATEWAY NAV: sharing screen: %s", pcStateName(eState));
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_GATEWAY_NAV_vRemoveNavDataView(void) {
  Conjunx lock;
  vRemoveLocked();
}

void T_GATEWAY_NAV_vPublishScreenFigures(void) {
  SHOWN now;
  // Zeroing first also clears the padding bytes, so the memcmp below sees real changes only.
  // Otherwise stray padding could call for a redraw on every tick.
  memset(&now, 0, sizeof now);
  // The task's own fields are copied before the lock is taken; only the results, which are
  // replaced and freed under the lock, are read inside it.
  memcpy(&now.status, &s_ConjunxStatus, sizeof now.status);
  now.bPrimaryUnit = s_bPrimaryUnit;
  now.bLocalSync = s_bLocalSyncInProgress;
  now.bRemoteSync = s_bRemoteSyncInProgress;
  Conjunx lock;
  // The results are replaced and freed under the lock: read under it.
  if (s_ptSyncResults != nullptr) {
    now.bResults = TRUE;
    memcpy(&now.results, s_ptSyncResults, sizeof now.results);
  }
  // When nothing the screens show has changed, no copy is made and no redraw is requested.
  if (memcmp(&now, &s_shown, sizeof now) == 0) return;
  memcpy(&s_shown, &now, sizeof now);
  // A screen up shows the new figures.
  if (s_eNavDataViewState != GWNAVDATA_NO_VIEW) (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_GATEWAY_NAV_vConjunxStatus(void) {
  // The status screen opens as an overlay and does not replace the current view.
  T_GATEWAY_NAV_vStartSyncView(FALSE, GWNAVDATA_STATUS_VIEW);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_GATEWAY_NAV_vEraseConfirmed(void) {
  const U8 zero = 0;
  // The erase request carries a single zero byte as its data.
  U_GATEWAY_vPostDataTo(M_GATEWAY, GW_ND_Erase_Conjunx, &zero, 1);
  T_GATEWAY_NAV_vRemoveNavDataView();
  U_MENU_vClearMenus();
  // The other head is forgotten; a run of its under way ends here without
  // being taken over: a tracked run would read the link being erased.
  T_GATEWAY_NAV_vForgetRemote();
  // The pending flag is cleared first, so finishing the remote run here does not leave a
  // completion waiting.
  if (s_bRemoteSyncInProgress) {
    s_bSyncCompletionPending = FALSE;
    T_GATEWAY_NAV_vRemoteSyncComplete();
  }
  // The question says so: this head no longer takes part (no run starts;
  // "Start Participating" joins again).
  T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECT_NONE);
  log_me("GATEWAY NAV: the link erased by the user");
}

void T_GATEWAY_NAV_vSendCancelSyncView(void) {
  // Nothing is sent while the other head is offline.
  if (s_bRemoteOnLine) vWrite1(GW_REG_NAVDATA_SYNC_COMMAND, NDC_CANCEL_SYNC_VIEW, GWN_RSP_CANCEL_SYNC_VIEW, 0);
}

std::vector<std::string> T_GATEWAY_NAV_vSummaryLines(const CONJUNX_SYNC_RESULTS* r, BOOLEAN bInitiatedLocal) {
  std::vector<std::string> out;
  if (r == nullptr) return out;
  // This line goes first, before any counts.
  if (!r->bUnitChanged) out.emplace_back("No Change in Unit Data");
  const struct {
    U16 n;
    const char* item;
    const char* phrase;
  } counts[] = {
      {r->u16UnitWayptShares, "Waypoints", "Shared"},
      {r->u16UnitWayptLocks, "Waypoints", "Locked"},
      {r->u16UnitWayptAdds, "Waypoints", "added to Unit"},
      {r->u16UnitWayptDels, "Waypoints", "removed from Unit"},
      {r->u16ConjunxWayptAdds, "Waypoints", "added to Conjunx"},
      {r->u16ConjunxWayptDels, "Waypoints", "removed from Conjunx"},
      {r->u16UnitRouteShares, "Routes", "Shared"},
      {r->u16UnitRouteLocks, "Routes", "Locked"},
      {r->u16UnitRouteAdds, "Routes", "added to Unit"},
      {r->u16UnitRouteDels, "Routes", "removed from Unit"},
      {r->u16ConjunxRouteAdds, "Routes", "added to Conjunx"},
      {r->u16ConjunxRouteDels, "Routes", "removed from Conjunx"},
  };
  for (const auto& c : counts) {
    if (c.n == 0) continue;
    char line[81];
    // Counts are padded to four columns and each line is limited to 80 characters. A count of 3
    // gives "   3 Waypoints added to Unit".
    snprintf(line, sizeof line, "%4d %s %s", (int)c.n, c.item, c.phrase);
    out.emplace_back(line);
  }
  // An unchanged link is reported only for a run this head started.
  if (!r->bConjunxChanged && bInitiatedLocal) out.emplace_back("No Change in Conjunx Data");
  return out;
}

void T_GATEWAY_NAV_vDrawSyncView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindow) {
  // Nothing is locked or drawn without a bitmap.
  if (pBitmap == nullptr) return;
  Conjunx lock;
  const GWNAVDATA_VIEW_STATE state = s_eNavDataViewState;
  // A state outside 1 to 11 ends the program.
  if (state < GWNAVDATA_NO_VIEW || state > GWNAVDATA_SYNC_VIEW) FATAL_ERROR("Error Conjunx View Not Valid");
  // A draw that finds no view removes the screen itself, since the lock is already held.
  if (state == GWNAVDATA_NO_VIEW) {
    vRemoveLocked();
    return;
  }
  const Window w = window(pBitmap, pWindow);
  // The menu and synchronisation states, 9 and up, clear any open menus so that none lie over this
  // view.
  if (state >= GWNAVDATA_SETUP_MENU) U_MENU_vClearMenus();
  // States from CONFIRM_3 upward are drawn on a mid-grey background filling the whole window. The
  // overwrite and erase confirmations are drawn over what is already there.
  if (state >= GWNAVDATA_CONFIRM_3) G_BOX_vDrawFilled(pBitmap, MID_GREY, POINT{w.left, w.bottom}, (U32)(w.right - w.left + 1), (U32)(w.top - w.bottom + 1));
  switch (state) {
    case GWNAVDATA_SETUP_MENU: vDrawSetupMenu(pBitmap, w); break;
    case GWNAVDATA_SYNC_MENU: T_GATEWAY_NAV_vDrawSyncMenu(pBitmap, w); break;
    case GWNAVDATA_OVERWRITE_NETWORK:
      // The overwrite questions appear over the synchronisation menu, which stays visible behind
      // them.
      T_GATEWAY_NAV_vDrawSyncMenu(pBitmap, w);
      T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, w, "Overwrite data on network and put this unit's data on it?");
      break;
    case GWNAVDATA_OVERWRITE_UNIT:
      T_GATEWAY_NAV_vDrawSyncMenu(pBitmap, w);
      T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, w, "Overwrite data on this unit and put network data on it?");
      break;
    case GWNAVDATA_CONFIRM_1: T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, w, "Erase Conjunx"); break;
    case GWNAVDATA_CONFIRM_2:
      T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, w,
                                     "Stop participating on the Conjunx and erase all data stored on the Conjunx?");
      break;
    case GWNAVDATA_CONFIRM_3:
      T_GATEWAY_NAV_vDrawStatusScreen(pBitmap, w);
      T_GATEWAY_NAV_vDrawConfirmMenu(pBitmap, w, "Cancel sync and stop participating?");
      break;
    case GWNAVDATA_SYNC_COMPLETE:
      T_GATEWAY_NAV_vDrawStatusScreen(pBitmap, w);
      T_GATEWAY_NAV_vAddedRemovededMsg(pBitmap, w);
      break;
    // STATUS_VIEW and SYNC_VIEW both reach this case and differ only in the animation, which the
    // status screen draws itself.
    default: T_GATEWAY_NAV_vDrawStatusScreen(pBitmap, w); break;
  }
}
