// The item information pane. It keeps no state: each drawing reads the
// highlighted row and the item's record (RES_NAV_DATA is held by the
// layer's drawing). The row heights follow from the pane's own anchor, so
// the pane draws the same picture wherever it is placed.
#include "source/wpmanager/t_wpm_item_pane.h"

#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "data/nav_icons.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/u_fonts.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_icons.h"

namespace {

COLOR C(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }
POINT P(S32 x, S32 y) { return POINT{(PIXEL)x, (PIXEL)y}; }

void vText(BITMAP* b, S32 x, S32 y, const FONT_DEF* f, const char* t) {
  POINT at = P(x, y);
  G_STRING_vPut(b, C(32), &at, f, t);
}

void vBold(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 4 || h <= 4) return;
  T_NAV_GROUP_vDrawRoundedBoldBox(b, C(130), P(x, y), (U32)w, (U32)h, 3, 2);
}

struct GRID {
  S32 x0, W, h, g, k, P, L, b, s;
};

// The grid of the rows; FALSE when the pane is too low for it.
bool bGrid(POINT a, S32 W, S32 H, S32 h, GRID* out) {
  const S32 e = H - 4 - 6 * h - 36;
  if (e < 0) return false;
  GRID& r = *out;
  r.x0 = a.x;
  r.W = W;
  r.h = h;
  r.g = e / 7;
  r.k = h + 6 + e % 7;
  r.P = h + 6 + r.g;
  r.L = 32 * W / 100;
  r.b = a.y + 2 + r.g;
  r.s = ((68 * W) / 100 - 5) / 2 - r.k / 2;
  return true;
}

void vTextRow(BITMAP* b, const FONT_DEF* f, const GRID& r, S32 y, const char* label, const char* value, bool bCreated) {
  vText(b, r.x0 + 8, y + 8, f, label);
  vBold(b, r.x0 + r.L, y, r.W - r.L - (bCreated ? 3 : 5), r.h + 6);
  vText(b, r.x0 + r.L + 6, y + 8, f, value);
}

void vIconBox(BITMAP* b, const GRID& r, S32 x, S32 y, const ICON* icon) {
  vBold(b, x, y, r.k, r.k);
  if (icon == nullptr) return;
  G_ICON_vPut(b, icon, P(x + (r.k - (S32)G_ICON_u32GetWidth(icon)) / 2, y + (r.k - (S32)G_ICON_u32GetHeight(icon)) / 2));
}

void vIconRow(BITMAP* b, const GRID& r, S32 y, const ICON* kind, BOOLEAN bNotShared, BOOLEAN bHidden) {
  const NG_ICONS& icons = NG_Icons();
  vIconBox(b, r, r.x0 + r.L, y, kind);
  vIconBox(b, r, r.x0 + r.L + r.s, y, bNotShared ? icons.lock : icons.check);
  vIconBox(b, r, r.x0 + r.L + 2 * r.s, y, bHidden ? icons.notVisible : icons.visible);
}

const char* pcCreated(U32 t, char* pcOut, size_t size) {
  char acTime[INFO_STRING_SIZE] = "", acDate[INFO_STRING_SIZE] = "";
  T_INFO_vFormatTime(t, TRUE, TRUE, acTime, acDate, nullptr);
  snprintf(pcOut, size, "%s %s", acTime, acDate);
  return pcOut;
}

NAV_LOCAL_TEXT(tCreated, "Created");
NAV_LOCAL_TEXT(tLong, "Long.");
NAV_LOCAL_TEXT(tLat, "Lat.");
NAV_LOCAL_TEXT(tIconCat, "Icon Cat.");
NAV_LOCAL_TEXT(tName, "Name");
NAV_LOCAL_TEXT(tPrompt1, "Select An Item To");
NAV_LOCAL_TEXT(tPrompt2, "View Information");

}  // namespace

void T_NAV_GROUP_vDrawRoundedBoldBox(BITMAP* b, COLOR c, POINT a, U32 w, U32 h, U32 radius, U32 line) {
  for (U32 i = 0; i < line && 2 * i < w && 2 * i < h; ++i) {
    G_BOX_vDrawRounded(b, c, P(a.x + (S32)i, a.y + (S32)i), w - 2 * i, h - 2 * i, radius);
  }
}

void T_NAV_GROUP_vDrawItemInfoWaypoint(BITMAP* b, POINT a, U32 u32W, U32 u32H, const WAYPOINT* w, U16) {
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  if (b == nullptr || f == nullptr || w == nullptr) return;
  const int lang = nCurrentLanguage();
  GRID r;
  if (!bGrid(a, (S32)u32W, (S32)u32H, (S32)f->u32Height, &r)) return;
  char ac[64];
  vTextRow(b, f, r, r.b, tCreated[lang], pcCreated(w->u32DateTime, ac, sizeof ac), true);
  U32 sipf = F_DD_MM_MMM;
  (void)H_DATABASE_bFetchU32(FCID("SIPF"), &sipf);
  POSITION p = {};
  (void)nv_MeterToDegr(&w->pt, &p);
  char acLon[NAV_POSITION_TEXT_SIZE] = "", acLat[NAV_POSITION_TEXT_SIZE] = "";
  U_NAV_vFormatPosition(D_POSITION_LON, p.lon, acLon, (NAV_FORMAT_ENUM)sipf, (U32)lang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LAT, p.lat, acLat, (NAV_FORMAT_ENUM)sipf, (U32)lang, IPS_SPACE);
  vTextRow(b, f, r, r.b + r.P, tLong[lang], acLon, false);
  vTextRow(b, f, r, r.b + 2 * r.P, tLat[lang], acLat, false);
  const ICON* icon = w->u8Icon < NAV_ICONS_LARGE ? g_NAV_Icons_Large[w->u8Icon] : nullptr;
  vIconRow(b, r, r.b + 3 * r.P, icon, w->bWpNotShared(), w->bHide());
  vTextRow(b, f, r, r.b + 3 * r.P + r.k + r.g, tIconCat[lang], s_StringListIconCategory[NG_u8CategoryOfIcon(w->u8Icon)][lang],
           false);
  char acName[13] = {};
  memcpy(acName, w->sName, 12);
  vTextRow(b, f, r, r.b + 4 * r.P + r.k + r.g, tName[lang], acName, false);
}

void T_NAV_GROUP_vDrawItemInfo(BITMAP* b, POINT a, U32 u32W, U32 u32H) {
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  if (b == nullptr || f == nullptr) return;
  const int lang = nCurrentLanguage();
  const NG_STATE& s = g_NG;
  const S32 W = (S32)u32W, H = (S32)u32H, h = (S32)f->u32Height;
  if (s.s_InputState != STATE_ITEM_LIST) {
    vBold(b, a.x, a.y, W, H);
    vText(b, a.x + (W - (S32)G_STRING_u32GetWidth(f, tPrompt1[lang])) / 2, a.y + H / 2 + 9, f, tPrompt1[lang]);
    vText(b, a.x + (W - (S32)G_STRING_u32GetWidth(f, tPrompt2[lang])) / 2, a.y + H / 2 - h, f, tPrompt2[lang]);
    return;
  }
  const U16 id = NG_u16HighlightedId();
  char acName[24] = "";
  const NG_KIND kind = NG_eKind(id);
  if (kind == NG_KIND_NONE || kind == NG_KIND_OTHER || !NG_bItemName(id, acName, sizeof acName)) return;
  vBold(b, a.x, a.y, W, H);
  GRID r;
  if (!bGrid(a, W, H, h, &r)) return;
  const NG_ICONS& icons = NG_Icons();
  char ac[64];
  switch (kind) {
    case NG_KIND_WAYPOINT:
      return T_NAV_GROUP_vDrawItemInfoWaypoint(b, a, u32W, u32H, T_NAV_TWR_pGetWaypoint(id), id);
    case NG_KIND_GROUP:
    case NG_KIND_ROUTE: {
      U32 t = 0;
      BOOLEAN bNotShared = FALSE, bHidden = FALSE;
      if (kind == NG_KIND_GROUP) {
        const GROUP_HEADER* g = NG_pHeader(id);
        t = g->u32DateTime;
        bNotShared = g->bWpNotShared();
        bHidden = g->bHide();
      } else {
        const ROUTE* rt = NG_pRoute(id);
        t = rt->u32DateTime;
        bNotShared = rt->bRtNotShared();
        bHidden = rt->bHide();
      }
      vTextRow(b, f, r, r.b + 3 * r.P, tCreated[lang], pcCreated(t, ac, sizeof ac), true);
      vIconRow(b, r, r.b + 4 * r.P, kind == NG_KIND_GROUP ? icons.group : icons.route, bNotShared, bHidden);
      break;
    }
    case NG_KIND_TRACK:
    case NG_KIND_STERNIX: {
      U32 t = 0;
      bool bVisible = true;
      if (kind == NG_KIND_TRACK) {
        t = T_NAV_pGetTrackHeader(NG_u16TrackIndex(id))->u32DateTime;
        bVisible = T_NAV_bGetTrackVisibility(NG_u16TrackIndex(id)) != FALSE;
      } else {
        const STERNIX* x = T_NAV_pGetSternix(NG_u16TrackIndex(id));
        t = x->tHeader.u32DateTime;
        bVisible = x->tHeader.u32Visible != 0;
      }
      vIconBox(b, r, r.x0 + r.L, r.b + 2 * r.P + r.k, bVisible ? icons.visible : icons.notVisible);
      vTextRow(b, f, r, r.b + 3 * r.P + r.k + r.g, tCreated[lang], pcCreated(t, ac, sizeof ac), true);
      break;
    }
    default:
      return;
  }
  vTextRow(b, f, r, r.b + 4 * r.P + r.k + r.g, tName[lang], acName, false);
}
