// The searches of the manager. Each kind opens a small edit window for its
// criterion; "Enter" walks the group tree from the root and lists every
// link that matches, with the group or route it was found in and the group
// above that, so that one item linked in several places is found once per
// place. Distances are those of the distance order, tracks included.
#include "source/wpmanager/t_wpm_search.h"

#include <stdio.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_icons.h"
#include "source/wpmanager/t_wpm_sort.h"

namespace {

// Each text is indexed by language further down; only index 0 is used in this file.
NAV_LOCAL_TEXT(Search_By_Name, "Search By Name");
NAV_LOCAL_TEXT(Search_By_Date, "Search By Date");
NAV_LOCAL_TEXT(Search_By_Distance, "Search By Distance");
NAV_LOCAL_TEXT(Search_By_Icon, "Search By Icon");
NAV_LOCAL_TEXT(Search_By_Icon_Category, "Search By Icon Category");
NAV_LOCAL_TEXT(tName, "Name");
NAV_LOCAL_TEXT(tMDY, "mm/dd/yy");
NAV_LOCAL_TEXT(tDMY, "dd.mm.yy");
NAV_LOCAL_TEXT(tYMD, "yy.mm.dd");
NAV_LOCAL_TEXT(tMinNm, "Dist. Min (nm)");
NAV_LOCAL_TEXT(tMaxNm, "Dist. Max (nm)");
NAV_LOCAL_TEXT(tMinSm, "Dist. Min (sm)");
NAV_LOCAL_TEXT(tMaxSm, "Dist. Max (sm)");
NAV_LOCAL_TEXT(tMinKm, "Dist. Min (km)");
NAV_LOCAL_TEXT(tMaxKm, "Dist. Max (km)");
NAV_LOCAL_TEXT(tIcon, "Icon");
NAV_LOCAL_TEXT(tCategory, "Category");
NAV_LOCAL_TEXT(tEnter, "Enter");
NAV_LOCAL_TEXT(Done, "Done");
NAV_LOCAL_TEXT(Search_Results, "Search Results");
NAV_LOCAL_TEXT(Confirm_deletion, "Confirm deletion");
NAV_LOCAL_TEXT(In_Route, "Waypoint cannot be deleted because it is used in a route");

// s_Dialog collects what the edit window's fields yield and is the data handed to the window.
// s_Criterion is the copy the walk compares against; T_NAV_GROUP_vSearchData takes it from the
// window's data pointer.
SEARCHBYMODE s_Dialog;
SEARCHBYMODE s_Criterion;
S32 s_SearchbyIconCategoryFlag = 0;
// Each buffer is one byte longer than its field, for the terminator: 11 name characters and 8
// distance characters. The icon and category buffers hold a number in their first byte, not a
// character.
char s_acName[12], s_acDate[INFO_STRING_SIZE], s_acMin[9], s_acMax[9], s_acIcon[2], s_acCategory[2];
// Each dialog builder fills its fields and zeroes the entry after the last one. The distance
// dialog uses all four entries.
EDIT_FIELD s_Fields[4];
POPUP_EDIT_WINDOW s_Window;
// bAdd sets this when the result list reaches NG_LIST_MAX. Every loop in vWalk tests it, so the
// walk stops at once. It is cleared at the start of each T_NAV_GROUP_vRecursionGetData.
bool s_bFull = false;

// Builds one edit field with highlight -1 and every other member zeroed. len is the editable
// character count, and each mask shown here has one character per editable position, for example 8
// zeros for an 8-character distance.
EDIT_FIELD Field(DB_TEXT_RECORD name, GROUP_MGR_EDIT_TYPE type, U16 len, char* value, const char* mask) {
  EDIT_FIELD f = {};
  f.name = name;
  f.highlight = -1;
  f.type = type;
  f.string_len = len;
  f.value_string = value;
  f.candidate_mask = mask;
  return f;
}

// Stores the kind in s_SearchbyFlag, which the update callback switches on, and clears the dialog
// data and the window. It then opens the window with two callbacks: T_NAV_GROUP_bUpdateSearchDate,
// which copies field text into s_Dialog, and T_NAV_GROUP_vSearchData, which runs the search with
// the data pointer and the kind.
void vOpen(S32 kind, DB_TEXT_RECORD title, S32 rows) {
  s_SearchbyFlag = kind;
  memset(&s_Dialog, 0, sizeof s_Dialog);
  s_Window = POPUP_EDIT_WINDOW{};
  NG_vOpenEditWindow(&s_Window, title, s_Fields, rows, &T_NAV_GROUP_bUpdateSearchDate, &T_NAV_GROUP_vSearchData,
                     &s_Dialog, (U16)kind);
  // (h + 15) x rows high, without the usual 9 pixels off.
  s_Window.parent.nHeight += 9;
  // Centres the window in a 495-pixel band that starts at y 105. A height of 135 gives (495 - 135)
  // / 2 + 105 = 285.
  s_Window.parent.ptAnchor.y = (PIXEL)((495 - s_Window.parent.nHeight) / 2 + 105);
  // The first field starts with its cursor on the first character.
  if (s_Fields[0].type == EDIT_TYPE_CHAR) s_Fields[0].highlight = 1;
}

// Reads a four-character database key as a U32. v starts at 0 and the fetch result is ignored, so
// callers see 0 unless the fetch writes a value.
U32 u32Key(const char* k) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &v);
  return v;
}

// A time of 0 gives an empty text. The output is cut to 11 characters plus the terminator, which
// fits the 12-byte sDateTime.
void vDateText(U32 t, char* pcOut) {
  char acDate[INFO_STRING_SIZE] = "";
  if (t != 0) T_INFO_vFormatTime(t, FALSE, FALSE, nullptr, acDate, nullptr);
  snprintf(pcOut, 12, "%s", acDate);
}

// Appends one result together with the group or route it was found in and the group above that.
// Both the list count and the search result count are incremented. On a full list it sets s_bFull
// and drops the item.
bool bAdd(U16 id, U16 parent, U16 grand) {
  NG_STATE& s = g_NG;
  if (s.s_u16ListCount >= NG_LIST_MAX) {
    s_bFull = true;
    return false;
  }
  s.s_u16ListIDs[s.s_u16ListCount] = id;
  s.s_u16CurrentParentID[s.s_u16ListCount] = parent;
  s.s_u16CurrentGrandParentID[s.s_u16ListCount] = grand;
  ++s.s_u16ListCount;
  ++s.s_u16SearchResultListCount;
  return true;
}

// The comparison data of one item (its name, class or icon, date text and
// distance as the distance order takes them).
SEARCHBYMODE tItem(U16 id, S32 kind) {
  SEARCHBYMODE m = {};
  const CMP_DATA e = NG_tSortEntry(id, kind == SEARCHBY_DISTANCE);
  snprintf(m.sName, sizeof m.sName, "%s", e.acName.data());
  m.u8Icon = e.u8IconClass;
  // Only date searches build the date text; every other kind leaves sDateTime empty.
  if (kind == SEARCHBY_DATE) vDateText(e.u32DateTime, m.sDateTime);
  m.uDsitance = e.fDistance;
  return m;
}

// The return value of bAdd is not needed here, because a full list is already recorded in s_bFull.
void vMatch(U16 id, U16 parent, U16 grand, S32 kind) {
  const SEARCHBYMODE m = tItem(id, kind);
  if (T_NAV_GROUP_vComparionData(&m, kind)) (void)bAdd(id, parent, grand);
}

// Follows the body chain of group g; each body holds 12 links. parent is the group above g and is
// recorded as the grandparent of g's items. Nesting stops after 64 levels. A bitmap of visited
// body slots ends the chain at a repeated body, so neither a looping chain nor a group linked
// inside itself runs forever.
void vWalk(U16 g, U16 parent, S32 kind, int depth) {
  const GROUP_HEADER* h = NG_pHeader(g);
  if (h == nullptr || depth > 64) return;
  U8 bodySeen[NAV_WAYPOINTS / 8 + 1] = {};
  for (U16 body = h->u16FirstBodyIndex; !s_bFull;) {
    const GROUP_BODY* b = NG_pBody(body);
    if (b == nullptr) break;
    // The slot is the low 12 bits of the body index, for example 0x4005 gives slot 5. The index
    // 0xCFFF maps to the last slot, NAV_WAYPOINTS - 1.
    const U16 bs = (U16)(body == 0xCFFF ? NAV_WAYPOINTS - 1 : (body & 0x0FFF));
    // A slot that is out of range or already visited ends this group's chain.
    if (bs >= NAV_WAYPOINTS || (bodySeen[bs / 8] & (1u << (bs % 8)))) break;
    bodySeen[bs / 8] |= (U8)(1u << (bs % 8));
    for (int k = 0; k < 12 && !s_bFull; ++k) {
      const U16 id = b->u16Item[k];
      switch (NG_eKind(id)) {
        case NG_KIND_GROUP:
          if (NG_pHeader(id) == nullptr) break;
          // A group is tested in every search except the distance search, and it is always
          // descended into. Inside it, g becomes the parent and g's own parent becomes the
          // grandparent.
          if (kind != SEARCHBY_DISTANCE) vMatch(id, g, parent, kind);
          vWalk(id, g, kind, depth + 1);
          break;
        case NG_KIND_WAYPOINT:
          // Only items whose name can be read are tested. The name is written into s_acName; the
          // criterion text already lives in s_Criterion by then.
          if (NG_bItemName(id, s_acName, sizeof s_acName)) vMatch(id, g, parent, kind);
          break;
        case NG_KIND_ROUTE: {
          const ROUTE* r = NG_pRoute(id);
          if (r == nullptr) break;
          // A route is tested by name, date or icon category, but not by distance or icon. Each of
          // its waypoints, up to NAV_ROUTE_POINTS, is tested with the route as parent and g as
          // grandparent. A waypoint that appears in two routes is therefore listed twice.
          if (kind != SEARCHBY_DISTANCE && kind != SEARCHBY_ICON) vMatch(id, g, parent, kind);
          const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
          for (U32 i = 0; i < n && !s_bFull; ++i) {
            const U16 w = r->anWaypoint[i];
            if (NG_eKind(w) == NG_KIND_WAYPOINT && NG_bItemName(w, s_acName, sizeof s_acName)) vMatch(w, id, g, kind);
          }
          break;
        }
        case NG_KIND_TRACK:
        case NG_KIND_STERNIX:
          // Tracks and sternix items take part in every search except the icon search.
          if (kind != SEARCHBY_ICON && NG_bItemName(id, s_acName, sizeof s_acName)) vMatch(id, g, parent, kind);
          break;
        default:
          break;
      }
    }
    body = b->u16NextIndex;
  }
}

// Shows the first page of results. The page size is the smallest of the list count,
// s_u16MaxShowItems and NG_SHOW_MAX, so 30 results with 8 shown items gives 8. Only IDs and
// parents are copied into the page, not grandparents. An empty list sets the first shown ID to
// NG_NONE.
void vRestartWindow(void) {
  NG_STATE& s = g_NG;
  s.s_u16ShowItemsCount = s.s_u16ListCount < s.s_u16MaxShowItems ? s.s_u16ListCount : s.s_u16MaxShowItems;
  if (s.s_u16ShowItemsCount > NG_SHOW_MAX) s.s_u16ShowItemsCount = NG_SHOW_MAX;
  s.s_u16FirstShowItemIndexInList = 0;
  s.s_u16HighlightIndex = 0;
  for (U16 i = 0; i < s.s_u16ShowItemsCount; ++i) {
    s.s_u16ShowItemIDs[i] = s.s_u16ListIDs[i];
    s.s_u16ShowCurrentParentID[i] = s.s_u16CurrentParentID[i];
  }
  if (s.s_u16ShowItemsCount == 0) s.s_u16ShowItemIDs[0] = NG_NONE;
}

// Years are read as 2000 + y, and February gets 29 days in leap years. 2/29/24 is valid because
// 2024 is a leap year; 2/29/23 is not.
bool bValidDate(int m, int d, int y) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const int year = 2000 + y;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

SEARCHBYMODE* NG_pSearchCriterion(void) { return &s_Criterion; }

// Scans from each start position in turn. Two characters match when they differ at most in bit
// 0x20, so 'A' (0x41) and 'a' (0x61) match.
const char* stristr(const char* src, const char* pat) {
  if (src == nullptr || pat == nullptr) return nullptr;
  if (pat[0] == '\0') return src;
  for (const char* at = src; *at != '\0'; ++at) {
    size_t i = 0;
    while (pat[i] != '\0' && at[i] != '\0' && ((U8)at[i] | 0x20) == ((U8)pat[i] | 0x20) &&
           (((U8)at[i] ^ (U8)pat[i]) & ~0x20) == 0) {
      ++i;
    }
    // A match only when the whole pattern was consumed. If the source ends first, this start
    // position fails.
    if (pat[i] == '\0') return at;
  }
  return nullptr;
}

// For example, "00012   " skips three zeros, reads 1 and 2, stops at the blank and gives 12. "0
// " gives 0. A null field also gives 0.
double NG_dReadDistanceField(const char* f) {
  if (f == nullptr) return 0.0;
  // The field holds 8 characters; nothing beyond is read.
  size_t i = 0;
  while (i < 8 && f[i] == '0') ++i;
  double v = 0.0;
  for (; i < 8 && f[i] >= '0' && f[i] <= '9'; ++i) v = v * 10.0 + (f[i] - '0');
  return v;
}

BOOLEAN T_NAV_GROUP_vComparionData(const SEARCHBYMODE* p, S32 kind) {
  if (p == nullptr) return FALSE;
  const SEARCHBYMODE& c = s_Criterion;
  switch (kind) {
    case SEARCHBY_NAME: return stristr(p->sName, c.sName) != nullptr;
    // Dates compare as formatted text, so an item matches only when its date formats to exactly
    // the text typed.
    case SEARCHBY_DATE: return strncmp(p->sDateTime, c.sDateTime, sizeof c.sDateTime) == 0;
    case SEARCHBY_DISTANCE:
      // When the maximum is not above the minimum, for instance when it is left at 0, there is no
      // upper bound. Min 5 with max 0 matches any distance of 5 or more; min 5 with max 20 matches
      // 5 to 20 inclusive.
      if (c.uDsitanceMax > c.uDsitanceMin) return p->uDsitance >= c.uDsitanceMin && p->uDsitance <= c.uDsitanceMax;
      return p->uDsitance >= c.uDsitanceMin;
    // Only icon values below NG_CLASS_GROUP can match.
    case SEARCHBY_ICON: return p->u8Icon < NG_CLASS_GROUP && p->u8Icon == c.u8Icon;
    case SEARCHBY_ICON_CATEGORY: {
      // Category 0 matches every item, groups included. Any other category needs the item's icon
      // in that category's list.
      if (c.u8IconCategory == 0) return TRUE;
      if (p->u8Icon >= NG_CLASS_GROUP) return FALSE;
      const NG_ICON_LIST l = NG_tIconCategory(c.u8IconCategory);
      for (U16 i = 0; i < l.nCount; ++i) {
        if (l.pu16Icons[i] == p->u8Icon) return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// The buffer starts as one space so the field opens with text in it. The update trims trailing
// blanks, so an untouched field gives an empty name, and stristr matches every item against an
// empty pattern.
void T_NAV_GROUP_vSearchByName(void) {
  NG_LOCK lock;
  memset(s_acName, 0, sizeof s_acName);
  s_Fields[0] = Field(tName, EDIT_TYPE_CHAR, 11, s_acName, "CCCCCCCCCCC");
  s_Fields[1] = Field(tEnter, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_Fields[2] = EDIT_FIELD{};
  s_acName[0] = ' ';
  vOpen(SEARCHBY_NAME, Search_By_Name, 3);
}

// Prefilled with the IDTM time, formatted. The field length equals the length of that text; if
// IDTM is missing or 0, both are empty. SIDF chooses the label: 1 gives dd.mm.yy, 2 gives
// yy.mm.dd, and any other value gives mm/dd/yy.
void T_NAV_GROUP_vSearchByDate(void) {
  NG_LOCK lock;
  U32 now = 0;
  memset(s_acDate, 0, sizeof s_acDate);
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &now) && now != 0) T_INFO_vFormatTime(now, FALSE, FALSE, nullptr, s_acDate, nullptr);
  const U32 sidf = u32Key("SIDF");
  s_Fields[0] = Field(sidf == 1 ? tDMY : (sidf == 2 ? tYMD : tMDY), EDIT_TYPE_CHAR, (U16)strlen(s_acDate), s_acDate,
                      "99 99 99");
  s_Fields[1] = Field(tEnter, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_Fields[2] = EDIT_FIELD{};
  vOpen(SEARCHBY_DATE, Search_By_Date, 3);
}

// Both fields start as "0" followed by blanks. An untouched dialog therefore gives min 0 and max
// 0, which matches every distance of 0 or more. SUDS chooses statute miles, kilometres, or
// nautical miles for any other value.
void T_NAV_GROUP_vSearchByDistance(void) {
  NG_LOCK lock;
  snprintf(s_acMin, sizeof s_acMin, "%s", "0       ");
  snprintf(s_acMax, sizeof s_acMax, "%s", "0       ");
  const U32 suds = u32Key("SUDS");
  const bool sm = suds == U_STAT_MILES, km = suds == U_KM;
  s_Fields[0] = Field(sm ? tMinSm : (km ? tMinKm : tMinNm), EDIT_TYPE_CHAR, 8, s_acMin, "00000000");
  s_Fields[1] = Field(sm ? tMaxSm : (km ? tMaxKm : tMaxNm), EDIT_TYPE_CHAR, 8, s_acMax, "00000000");
  s_Fields[0].left_part_percent = s_Fields[1].left_part_percent = 55;
  s_Fields[2] = Field(tEnter, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_Fields[3] = EDIT_FIELD{};
  vOpen(SEARCHBY_DISTANCE, Search_By_Distance, 4);
}

// The default icon is SWDI when the fetch succeeds, marks the value valid and gives a value below
// 72; otherwise it is 0. Setting highlight to 0 after vOpen overrides the cursor that vOpen sets.
void T_NAV_GROUP_vSearchByIcon(void) {
  NG_LOCK lock;
  U32 swdi = 0;
  BOOLEAN v = FALSE;
  s_acIcon[0] = (char)(H_DATABASE_bFetchU32(FCID("SWDI"), &swdi, &v) && v && swdi < 72 ? swdi : 0);
  s_Fields[0] = Field(tIcon, EDIT_TYPE_ICON, 1, s_acIcon, "I");
  s_Fields[1] = Field(tEnter, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_Fields[2] = EDIT_FIELD{};
  vOpen(SEARCHBY_ICON, Search_By_Icon, 3);
  s_Fields[0].highlight = 0;
}

// When SWDI cannot be fetched, s_acCategory keeps the value it already held; it starts at 0, which
// matches everything.
void T_NAV_GROUP_vSearchByIconCategory(void) {
  NG_LOCK lock;
  U32 swdi = 0;
  BOOLEAN v = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SWDI"), &swdi, &v) && v) s_acCategory[0] = (char)NG_u8CategoryOfIcon((U16)swdi);
  s_Fields[0] = Field(tCategory, EDIT_TYPE_STRING_LIST, 1, s_acCategory, "L");
  s_Fields[0].pDisplayList = s_StringListIconCategory;
  s_Fields[0].nDisplayList = NG_ICON_CATEGORIES;
  s_Fields[1] = Field(tEnter, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_Fields[2] = EDIT_FIELD{};
  vOpen(SEARCHBY_ICON_CATEGORY, Search_By_Icon_Category, 3);
  s_Fields[0].highlight = 0;
}

// Copies the field text for the current kind into s_Dialog and returns TRUE in every case.
BOOLEAN T_NAV_GROUP_bUpdateSearchDate(POPUP_EDIT_WINDOW* w) {
  SEARCHBYMODE& d = s_Dialog;
  switch (s_SearchbyFlag) {
    case SEARCHBY_NAME: {
      // Forces termination and trims trailing blanks, so "ab  " becomes "ab".
      s_acName[sizeof s_acName - 1] = '\0';
      size_t n = strlen(s_acName);
      while (n > 0 && s_acName[n - 1] == ' ') s_acName[--n] = '\0';
      snprintf(d.sName, sizeof d.sName, "%s", s_acName);
      break;
    }
    case SEARCHBY_DATE: {
      int a = 0, b = 0, c = 0;
      // Only with SIDF 0, the mm/dd/yy order, is the text parsed as month/day/year and checked. A
      // bad date calls NG_vClick(FALSE), but the text is still stored.
      if (u32Key("SIDF") == 0 && (sscanf(s_acDate, "%d/%d/%d", &a, &b, &c) != 3 || !bValidDate(a, b, c))) {
        NG_vClick(FALSE);
      }
      snprintf(d.sDateTime, sizeof d.sDateTime, "%s", s_acDate);
      break;
    }
    case SEARCHBY_DISTANCE:
      d.uDsitanceMin = NG_dReadDistanceField(s_acMin);
      d.uDsitanceMax = NG_dReadDistanceField(s_acMax);
      break;
    case SEARCHBY_ICON:
      // The icon and the category are the raw numbers held in the first buffer byte.
      d.u8Icon = (U8)s_acIcon[0];
      break;
    case SEARCHBY_ICON_CATEGORY:
      d.u8IconCategory = (U8)s_acCategory[0];
      s_SearchbyIconCategoryFlag = (U8)s_acCategory[0];
      break;
    default:
      break;
  }
  (void)w;
  return TRUE;
}

// Takes the criterion from pData when it is given; otherwise the previous criterion stays. It
// clears the result list and the shown IDs, then walks from the root for the five known kinds. An
// unknown kind still switches the manager to search mode, with an empty list.
void T_NAV_GROUP_vSearchData(void* pData, U32 u32Kind) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const S32 kind = (S32)u32Kind;
  if (pData != nullptr) s_Criterion = *static_cast<const SEARCHBYMODE*>(pData);
  s.s_u16ListCount = 0;
  s.s_u16SearchResultListCount = 0;
  for (U16& id : s.s_u16ListIDs) id = NG_NONE;
  for (U16& id : s.s_u16ShowItemIDs) id = NG_NONE;
  if (kind >= SEARCHBY_NAME && kind <= SEARCHBY_ICON_CATEGORY) {
    T_NAV_GROUP_vRecursionGetData(T_NAV_GROUP_DATA_nGetRootGroup(), NG_NONE, kind);
  }
  const int lang = 0;
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s", Done[lang]);
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s", Search_Results[lang]);
  s.s_GroupMgrMode = MODE_SEARCH;
  s.s_u16HighlightIndex = 0;
  s.s_u16HighLightSearchResultListIndex = 0;
  s.s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vGetRootPath();
  log_me("NAV_GROUP: search %d found %u", (int)kind, (unsigned)s.s_u16SearchResultListCount);
}

// s_bFull is reset before each walk, then the first page is rebuilt. The parent given here is
// recorded as the grandparent of g's own items.
void T_NAV_GROUP_vRecursionGetData(U16 g, U16 parent, S32 kind) {
  NG_LOCK lock;
  s_bFull = false;
  vWalk(g, parent, kind, 0);
  vRestartWindow();
}

// The grandparent of the highlighted result becomes the current group. If the highlighted item
// still has a name, the manager enters its parent with that row selected. It then returns to
// browse mode and clears the search parents and counts.
void T_NAV_GROUP_vSearchJumpTo(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 k = s.s_u16HighLightSearchResultListIndex;
  if (k < NG_LIST_MAX) s.s_u16CurrentGroupID = s.s_u16CurrentGrandParentID[k];
  const U16 row = NG_u16HighlightedId();
  const U16 parent = s.s_u16HighlightIndex < NG_SHOW_MAX ? s.s_u16ShowCurrentParentID[s.s_u16HighlightIndex] : NG_NONE;
  char acName[24];
  if (NG_bItemName(row, acName, sizeof acName)) (void)T_NAV_GROUP_bEnterDirectory(parent, row);
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_InputState = STATE_ITEM_LIST;
  for (U16 i = 0; i < s.s_u16SearchResultListCount && i < NG_LIST_MAX; ++i) {
    s.s_u16CurrentParentID[i] = s.s_u16ShowCurrentParentID[i] = NG_NONE;
  }
  s.s_u16SearchResultListCount = 0;
  s.s_u16HighLightSearchResultListIndex = 0;
  NG_vClick(TRUE);
}

// Deletion runs only through the confirmation: T_NAV_GROUP_vSearchDelete is stored as the Yes
// action before the dialog is set up.
void T_NAV_GROUP_vSearchDeleteEX(void) {
  NG_LOCK lock;
  g_NG.s_FuncPtr_NavConf_Yes = &T_NAV_GROUP_vSearchDelete;
  T_NAV_CONF_vSetup(Confirm_deletion[0], &T_NAV_GROUP_vNavConfYes, nullptr);
}

// Removes the link of the highlighted result from the group or route it was found in. An index
// past the list gives NG_vClick(FALSE) and leaves everything unchanged.
void T_NAV_GROUP_vSearchDelete(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 k = s.s_u16HighLightSearchResultListIndex;
  if (k >= s.s_u16ListCount) return NG_vClick(FALSE);
  const U16 id = s.s_u16ListIDs[k], parent = s.s_u16CurrentParentID[k];
  char acName[24];
  const bool bExists = NG_bItemName(id, acName, sizeof acName) != FALSE;
  switch (NG_eKind(id)) {
    case NG_KIND_GROUP:
    case NG_KIND_ROUTE:
    case NG_KIND_TRACK:
      // The link is removed only while the item still resolves to a name; the result leaves the
      // list either way.
      if (bExists) (void)T_NAV_GROUP_DATA_bRemoveLink(parent, id);
      NG_vClick(TRUE);
      break;
    case NG_KIND_STERNIX:
    case NG_KIND_WAYPOINT: {
      const ROUTE* cur = T_NAV_pGetCurrentRoute();
      // A waypoint found directly in a group, not inside a route, is refused with an error while
      // the current route uses it. A waypoint listed under a route has that route as its parent,
      // so it is unlinked from the route.
      if (NG_eKind(id) == NG_KIND_WAYPOINT && !NG_bIsRoute(parent) && cur != nullptr &&
          T_NAV_bWaypointUsedInRoute(id, cur)) {
        T_NAV_vSetNavUIError(In_Route);
        NG_vClick(FALSE);
        break;
      }
      if (bExists) {
        (void)T_NAV_GROUP_DATA_bRemoveLink(parent, id);
        // After the unlink, the whole tree is scanned for garbage collection, which deletes items
        // that are linked nowhere.
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
      }
      NG_vClick(TRUE);
      break;
    }
    default:
      break;
  }
  // The entry leaves the list in every case that reaches this point, including a refused waypoint
  // and an unknown kind. Later entries shift down one place with their parents and grandparents.
  for (U16 i = k; i + 1 < s.s_u16ListCount; ++i) {
    s.s_u16ListIDs[i] = s.s_u16ListIDs[i + 1];
    s.s_u16CurrentParentID[i] = s.s_u16CurrentParentID[i + 1];
    s.s_u16CurrentGrandParentID[i] = s.s_u16CurrentGrandParentID[i + 1];
  }
  --s.s_u16ListCount;
  if (s.s_u16SearchResultListCount > 0) --s.s_u16SearchResultListCount;
  s.s_u16HighLightSearchResultListIndex = 0;
  vRestartWindow();
}

// Resets the path to depth 1 and clears every name entry after the first. It clears the search
// parents, enters the root, and sets s_SearchbyFlag to 0.
void T_NAV_GROUP_vExitSearch(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  T_NAV_GROUP_vSwitchToBrowseMode();
  for (U16 i = 1; i < NG_PATH_DEPTH; ++i) memset(s.s_strGroupPath[i], 0, NG_PATH_NAME);
  s.s_u16CurrentGroupPathDepth = 1;
  s.s_InputState = STATE_ITEM_LIST;
  for (U16 i = 0; i < s.s_u16ListCount && i < NG_LIST_MAX; ++i) {
    s.s_u16CurrentParentID[i] = s.s_u16CurrentGrandParentID[i] = NG_NONE;
  }
  s.s_u16SearchResultListCount = 0;
  s.s_u16HighLightSearchResultListIndex = 0;
  (void)T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NG_NONE);
  s_SearchbyFlag = 0;
}

// The menu leaves ignore their argument.
void NG_vSearchByNameLeaf(BOOLEAN) { T_NAV_GROUP_vSearchByName(); }
void NG_vSearchByDateLeaf(BOOLEAN) { T_NAV_GROUP_vSearchByDate(); }
void NG_vSearchByDistanceLeaf(BOOLEAN) { T_NAV_GROUP_vSearchByDistance(); }
void NG_vSearchByIconLeaf(BOOLEAN) { T_NAV_GROUP_vSearchByIcon(); }
void NG_vSearchByIconCategoryLeaf(BOOLEAN) { T_NAV_GROUP_vSearchByIconCategory(); }
void NG_vSearchJumpToLeaf(BOOLEAN) { T_NAV_GROUP_vSearchJumpTo(); }
void NG_vSearchDeleteLeaf(BOOLEAN) { T_NAV_GROUP_vSearchDeleteEX(); }
