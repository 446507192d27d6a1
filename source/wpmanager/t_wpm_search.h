// Searching the whole group tree by name, date, distance, icon or icon
// category; the results fill the manager's list in search mode.
#pragma once

#include "source/base/types.h"

struct POPUP_EDIT_WINDOW;

enum SEARCHBY_MENU_MODE : S32 {
  SEARCHBY_NAME = 0,
  SEARCHBY_DATE = 1,
  SEARCHBY_DISTANCE = 2,
  SEARCHBY_ICON = 3,
  SEARCHBY_ICON_CATEGORY = 4,
};

// A criterion, or the comparison data of one item.
struct SEARCHBYMODE {
  double uDsitance;
  double uDsitanceMin;
  double uDsitanceMax;
  U8 u8Icon;
  char sDateTime[12];
  char sName[24];
  U8 u8IconCategory;
};

void T_NAV_GROUP_vSearchByName(void);
void T_NAV_GROUP_vSearchByDate(void);
void T_NAV_GROUP_vSearchByDistance(void);
void T_NAV_GROUP_vSearchByIcon(void);
void T_NAV_GROUP_vSearchByIconCategory(void);
BOOLEAN T_NAV_GROUP_bUpdateSearchDate(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSearchData(void* pData, U32 u32Kind);
void T_NAV_GROUP_vRecursionGetData(U16 u16GroupId, U16 u16ParentId, S32 kind);
BOOLEAN T_NAV_GROUP_vComparionData(const SEARCHBYMODE* pItem, S32 kind);
// The first case-insensitive occurrence of the pattern, or null; an empty
// pattern matches at the start.
const char* stristr(const char* pcSource, const char* pcPattern);
// A distance text of the dialog (8 characters, not terminated) as a number:
// leading zeros skipped, a blank ends it.
double NG_dReadDistanceField(const char* pcField);
void T_NAV_GROUP_vSearchJumpTo(void);
void T_NAV_GROUP_vSearchDeleteEX(void);
void T_NAV_GROUP_vSearchDelete(void);
void T_NAV_GROUP_vExitSearch(void);
// The criterion of the running search (for the tests).
SEARCHBYMODE* NG_pSearchCriterion(void);

void NG_vSearchByNameLeaf(BOOLEAN);
void NG_vSearchByDateLeaf(BOOLEAN);
void NG_vSearchByDistanceLeaf(BOOLEAN);
void NG_vSearchByIconLeaf(BOOLEAN);
void NG_vSearchByIconCategoryLeaf(BOOLEAN);
void NG_vSearchJumpToLeaf(BOOLEAN);
void NG_vSearchDeleteLeaf(BOOLEAN);
