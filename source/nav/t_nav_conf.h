// The navigation confirmation queue: yes/no questions asked by any task,
// shown one at a time in a centred box over every view (NAV_CONF_LAYER) and
// answered with the keys that the navigation task receives while a question
// is queued. Questions are answered strictly in the order queued.
//
// Threads: any task may queue or remove questions; RES_NAV_CONF (mutex 11)
// guards the queue. The keys, and so the answers' actions, run on the
// navigation task; an action runs with the lock held (it may queue or
// remove questions) after its question has left the queue. Drawing waits
// at most 100 ms for the lock and otherwise skips the box for one frame.
#pragma once

#include "source/common/key_types.h"
#include "source/common/menu_types.h"
#include "source/base/types.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_icon.h"
#include "source/ui/u_dialog.h"

constexpr int NAV_CONF_MAX_LINES = 10;

struct CONF_INFO_TAG {
  CONF_INFO_TAG* pNext;
  const char* pStatement;  // kept by address; the key for removal
  U32 nLang;
  int nLines;
  LINEOFTEXT lines[NAV_CONF_MAX_LINES];
  MENU_ACTION_FUNC pYes;
  MENU_ACTION_FUNC pNo;
  const char* pTitle;
  const ICON* pTitleIcon;
  const char* pLeftChoice;
  const char* pRightChoice;
};
typedef CONF_INFO_TAG CONF_INFO_NODE;

// A yes/no question titled "Confirm:" with "No" on the left, "Yes" on the
// right, in the current language.
void T_NAV_CONF_vSetup(const char* pStatement, MENU_ACTION_FUNC pYes, MENU_ACTION_FUNC pNo);
// A question with its own title, icon and choices (left = pNo, right = pYes).
// A statement longer than ten lines is cut at ten; when no entry can be had
// the question is dropped with a trace line and the bad click.
void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, MENU_ACTION_FUNC pfLeftAction,
                             MENU_ACTION_FUNC pfRightAction);
// TRUE when the key answered or was refused by the shown question.
BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pMsg);
// Removes every queued question whose statement is this same address.
void T_NAV_CONF_vRemoveAllMatching(const char* pStatement);
// Empties the queue without running any action.
void T_NAV_CONF_vReset(U32 u32Priority);
// Removes the shown question.
void T_NAV_CONF_vResetState(void);
// Draw callback of NAV_CONF_LAYER.
void T_NAV_CONF_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// The number of queued questions (for the set-up of the tests and traces).
int T_NAV_CONF_nQueued(void);
