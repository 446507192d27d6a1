// Client functions of the menu task: each builds one message and sends it
// to the menu task's mailbox without waiting.
#include "source/ui/u_menu.h"

#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"

namespace {

// Message priority of every menu request.
constexpr PRIORITY MENU_MESSAGE_PRIORITY = 3;

// Looks up the menu task's mailbox in the database under FCID("TMNU"). Returns FALSE when the
// fetch fails or the stored value is marked not valid, and *pMbox is then left unchanged.
BOOLEAN bMenuMailbox(MBOX* pMbox) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TMNU"), &u32Mbox, &bValid) || !bValid) return FALSE;
  *pMbox = (MBOX)u32Mbox;
  return TRUE;
}

// Sends a filled message (its header is set here); FALSE without the menu
// task's key, the message then not even built.
template <typename MSG>
BOOLEAN bSend(CMD_ID eCmd, const MSG& body) {
  // The mailbox is looked up on every send, so a mailbox stored later is found by later requests.
  // Until then every request fails before anything is allocated.
  MBOX mbox = 0;
  if (!bMenuMailbox(&mbox)) return FALSE;
  // The message travels to the mailbox by pointer, so it is copied to the heap. After a successful
  // send this function neither touches nor frees it.
  MSG* pMsg = (MSG*)H_MEMORY_pvMalloc(sizeof(MSG));
  memcpy(pMsg, &body, sizeof(MSG));
  // Whatever header the caller built is overwritten: it is zeroed and then given only the command,
  // so the builders never fill it.
  memset(&pMsg->Header, 0, sizeof pMsg->Header);
  pMsg->Header.Cmd = eCmd;
  const S32 rc = L_MBOX_Send(mbox, pMsg, MENU_MESSAGE_PRIORITY, 0);
  // On a failed send the command and return code are logged and the message is freed here, since
  // no reader will receive it.
  if (rc != lsSUCCESS) {
    log_me("menu request %d not sent (%d)", (int)eCmd, (int)rc);
    H_MEMORY_vFree(pMsg);
    return FALSE;
  }
  return TRUE;
}

// The whole descriptor is zeroed first, so every parameter field that the builders below do not
// set reads as zero or null.
MENU_DESCRIPTOR descriptor(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, MENU_CONTROL eControl) {
  MENU_DESCRIPTOR d;
  memset(&d, 0, sizeof d);
  d.pMenuName = pName;
  d.menuPriority = ePriority;
  d.menuUserLevel = eLevel;
  d.control = eControl;
  return d;
}

// Fills the slider parameters. Fixed-step sliders pass pLevels as null; only the variable-step
// registrations pass step levels.
MENU_DESCRIPTOR dSlider(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, MENU_CONTROL eControl,
                        FOURCHARID key, const MENU_LIMITS* pLimits, const MENU_STEP_LEVELS* pLevels, MENU_NAME pLeft,
                        MENU_NAME pRight, MENU_NAME pSuffix) {
  MENU_DESCRIPTOR d = descriptor(pName, ePriority, eLevel, eControl);
  M_SLIDER_PARAMETERS& s = d.parameters.slider;
  s.FourCharId = key;
  s.valueStrSuffix = pSuffix;
  s.pCtrlTextLeft = pLeft;
  s.pCtrlTextRight = pRight;
  s.pLimits = pLimits;
  s.pLevels = pLevels;
  return d;
}

MENU_DESCRIPTOR dNumeric(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, MENU_CONTROL eControl,
                         FOURCHARID key, const MENU_LIMITS* pLimits, MENU_NAME pLeft, MENU_NAME pRight,
                         MENU_NAME pSuffix) {
  MENU_DESCRIPTOR d = descriptor(pName, ePriority, eLevel, eControl);
  // The numeric entry and the progress bar take the same five fields in different parameter
  // members, chosen by eControl. Any control other than M_NUMERIC_ENTRY fills the progress-bar
  // member, and the callers here pass only M_PROGRESS_BAR for that case.
  if (eControl == M_NUMERIC_ENTRY) {
    M_NUMERIC_ENTRY_PARAMETERS& n = d.parameters.numEntry;
    n.FourCharId = key;
    n.valueStrSuffix = pSuffix;
    n.pCtrlTextLeft = pLeft;
    n.pCtrlTextRight = pRight;
    n.pLimits = pLimits;
  } else {
    M_PROGRESS_BAR_PARAMETERS& p = d.parameters.progress;
    p.FourCharId = key;
    p.valueStrSuffix = pSuffix;
    p.pCtrlTextLeft = pLeft;
    p.pCtrlTextRight = pRight;
    p.pLimits = pLimits;
  }
  return d;
}

// The control is always M_SELECTION_BOX. The text selectors pass null icons and the icon selectors
// pass null texts; u32Count gives the number of selections in either list.
MENU_DESCRIPTOR dSelector(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, FOURCHARID key, U32 u32Count,
                          MENU_TEXT_LIST pTexts, MENU_ICON_LIST pIcons, const U32* pValues) {
  MENU_DESCRIPTOR d = descriptor(pName, ePriority, eLevel, M_SELECTION_BOX);
  M_SELECTION_BOX_PARAMETERS& s = d.parameters.selector;
  s.FourCharId = key;
  s.pSelectionList = pTexts;
  s.pSelectionIcons = pIcons;
  s.pSelectionValueArray = pValues;
  s.numberSelections = u32Count;
  return d;
}

// pfn is null for every caller except U_MENU_bRegisterMainSubMenuWithAction.
MENU_DESCRIPTOR dSubMenu(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, MENU_CONTROL eControl,
                         MENU_TEXT_LIST pChoices, MENU_TEXT_LIST pNames, MENU_ICON_LIST pIcons, U32 u32Count,
                         MENU_ACTION_FUNC pfn) {
  MENU_DESCRIPTOR d = descriptor(pName, ePriority, eLevel, eControl);
  M_SUB_MENU_PARAMETERS& s = d.parameters.submenu;
  s.pSubMenuChoices = pChoices;
  s.pSubMenuNames = pNames;
  s.pSubMenuIcons = pIcons;
  s.numberChoices = u32Count;
  s.pt2Function = pfn;
  return d;
}

// pbConfirm is passed through as a pointer; the sub-menu action list passes null.
MENU_DESCRIPTOR dActionList(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, MENU_CONTROL eControl,
                            MENU_TEXT_LIST pChoices, const MENU_LIST_FUNC* pfn, U32 u32Count, FOURCHARID key,
                            const BOOLEAN* pbConfirm) {
  MENU_DESCRIPTOR d = descriptor(pName, ePriority, eLevel, eControl);
  M_ACTION_LIST_PARAMETERS& a = d.parameters.actionList;
  a.pActionListChoices = pChoices;
  a.numberChoices = u32Count;
  a.pt2Function = pfn;
  a.FourCharId = key;
  a.bConfirm = pbConfirm;
  return d;
}

// Builds an action item from its function and whether it asks for confirmation.
MENU_DESCRIPTOR dAction(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, MENU_CONTROL eControl,
                        MENU_ACTION_FUNC pfn, BOOLEAN bConfirm) {
  MENU_DESCRIPTOR d = descriptor(pName, ePriority, eLevel, eControl);
  d.parameters.action.pt2Function = pfn;
  d.parameters.action.confirm = bConfirm;
  return d;
}

// Builds a check item from a caller-chosen context, passed on with its getter and setter.
MENU_DESCRIPTOR dCheck(MENU_NAME pName, MENU_PRIORITY ePriority, MENU_USER_LEVEL eLevel, MENU_CONTROL eControl,
                       U32 u32Context, GET_CHECK_FUNC getCheck, SET_CHECK_FUNC setCheck) {
  MENU_DESCRIPTOR d = descriptor(pName, ePriority, eLevel, eControl);
  d.parameters.checkList.context = u32Context;
  d.parameters.checkList.getCheck = getCheck;
  d.parameters.checkList.setCheck = setCheck;
  return d;
}

// One item into its container.
BOOLEAN bSendItem(CMD_ID eCmd, MENU_NAME pTabName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType, MENU_NAME pSubMenuName,
                  MENU_NAME pInfoMenuName, const ICON* pIcon, const MENU_DESCRIPTOR& d) {
  // The message names one container through its fields: a tab, a sub-menu, an info menu, or a view
  // with a split type. Each helper below sets the one it targets and leaves the others null or at
  // USED_BY_ALL with a full window.
  MSG_ADD_MENU_ITEM msg;
  memset(&msg, 0, sizeof msg);
  msg.pTabName = pTabName;
  msg.view = view;
  msg.splitType = splitType;
  msg.pSubMenuName = pSubMenuName;
  msg.pInfoMenuName = pInfoMenuName;
  msg.pMenuIcon = pIcon;
  msg.descriptor = d;
  return bSend(eCmd, msg);
}

// Adds the item to a tab of the main menu, for every view, with a full window.
BOOLEAN bMain(MENU_NAME pTab, const ICON* pIcon, const MENU_DESCRIPTOR& d) {
  return bSendItem(CMD_ID_REGISTER_MENU_ITEM, pTab, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr, pIcon, d);
}
// Adds the item to the sub-menu named by pSub; no tab is given.
BOOLEAN bSub(MENU_NAME pSub, const ICON* pIcon, const MENU_DESCRIPTOR& d) {
  return bSendItem(CMD_ID_REGISTER_MENU_ITEM, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, pSub, nullptr, pIcon, d);
}
// Adds the item to the quick-access menu of the given view and split type.
BOOLEAN bHot(LAYER_ID view, SPLIT_WINDOW_TYPE splitType, const ICON* pIcon, const MENU_DESCRIPTOR& d) {
  return bSendItem(CMD_ID_REGISTER_MENU_ITEM, nullptr, view, splitType, nullptr, nullptr, pIcon, d);
}
// Adds the item to the quick setup menu, with split type SPLIT_QUICK_WINDOW and no icon.
BOOLEAN bQuick(const MENU_DESCRIPTOR& d) {
  return bSendItem(CMD_ID_REGISTER_MENU_ITEM, nullptr, USED_BY_ALL, SPLIT_QUICK_WINDOW, nullptr, nullptr, nullptr, d);
}
// Adds the item to the info menu named by pInfo, with no icon.
BOOLEAN bInfo(MENU_NAME pInfo, const MENU_DESCRIPTOR& d) {
  return bSendItem(CMD_ID_REGISTER_MENU_ITEM, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, pInfo, nullptr, d);
}
// A floating-menu item is sent with its own command and names its floating menu in the tab-name
// field.
BOOLEAN bFloating(MENU_NAME pFloating, const ICON* pIcon, const MENU_DESCRIPTOR& d) {
  return bSendItem(CMD_ID_REGISTER_FLOATING_MENU_ITEM, pFloating, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr,
                   pIcon, d);
}
// Forces priority MENU_PRIORITY_0 and level M_BASIC on whatever descriptor it receives, and uses
// the item's own name as the tab name. The message also carries whether the menu is displayed and
// whether the selection loops.
BOOLEAN bSingleCentered(const ICON* pIcon, MENU_DESCRIPTOR d, BOOLEAN bDisplayMenu, BOOLEAN bLoop) {
  d.menuPriority = MENU_PRIORITY_0;
  d.menuUserLevel = M_BASIC;
  MSG_ADD_SINGLE_CENTERED_MENU_ITEM msg;
  memset(&msg, 0, sizeof msg);
  msg.pTabName = d.pMenuName;
  msg.view = USED_BY_ALL;
  msg.splitType = SPLIT_FULL_WINDOW;
  msg.pMenuIcon = pIcon;
  msg.descriptor = d;
  msg.bDisplayMenu = bDisplayMenu;
  msg.bLoopSelection = bLoop;
  return bSend(CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM, msg);
}

// A removal names the item and the container it was registered in, with the same fields that
// registration used.
BOOLEAN bRemove(MENU_NAME pMenuName, MENU_NAME pTabName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType,
                MENU_NAME pSubMenuName) {
  MSG_REMOVE_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pMenuName = pMenuName;
  msg.pTabName = pTabName;
  msg.view = view;
  msg.splitType = splitType;
  msg.pSubMenuName = pSubMenuName;
  return bSend(CMD_ID_UNREGISTER_MENU_ITEM, msg);
}

// The three commands sent this way carry no data, so a zeroed MSG_CLEAR_MENU serves as their
// message and the send result is discarded.
void vSendBare(CMD_ID eCmd) {
  MSG_CLEAR_MENU msg;
  memset(&msg, 0, sizeof msg);
  (void)bSend(eCmd, msg);
}

}  // namespace

// ------------------------------------------------------------ main menu
BOOLEAN U_MENU_bRegisterMainActionMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                       MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // Registers a main-menu action with no icon, packing the function and the confirmation flag into
  // an M_ACTION descriptor. As with every request in this file, TRUE only means the message
  // reached the menu task's mailbox.
  return bMain(pTabName, nullptr, dAction(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

// Registers an action list in a main tab. The choices, their functions and their count are passed
// as given, with bConfirm as a pointer.
BOOLEAN U_MENU_bRegisterMainActionListMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                           MENU_TEXT_LIST pActionListChoices, const MENU_LIST_FUNC* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
  return bMain(pTabName, nullptr,
               dActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices, pt2Function,
                           u32numActionItems, fourCharId, bConfirm));
}

// Registers an icon selector in a main tab: the selection box gets icons and no texts.
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions, MENU_ICON_LIST pSelectionIcons,
                                             const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, nullptr,
               dSelector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr, pSelectionIcons,
                         pSelectionValues));
}

// Registers a numeric entry in a main tab, filled into the numeric-entry parameters.
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                         MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                         MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, nullptr,
               dNumeric(pMenuName, menuPriority, userLevel, M_NUMERIC_ENTRY, FourCharId, pLimits, pControlTextLeft,
                        pControlTextRight, pValueSuffix));
}

// Takes the same arguments as the numeric entry but fills them into the progress-bar parameters.
BOOLEAN U_MENU_bRegisterMainProgBarMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                        MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                        MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, nullptr,
               dNumeric(pMenuName, menuPriority, userLevel, M_PROGRESS_BAR, FourCharId, pLimits, pControlTextLeft,
                        pControlTextRight, pValueSuffix));
}

// Registers a text selector in a main tab: texts and no icons.
BOOLEAN U_MENU_bRegisterMainSelectorMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, MENU_TEXT_LIST pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, nullptr,
               dSelector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr,
                         pSelectionValues));
}

// Registers a fixed-step slider in a main tab, without step levels.
BOOLEAN U_MENU_bRegisterMainSliderMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                       MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                       MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, nullptr,
               dSlider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                       pControlTextRight, pValueSuffix));
}

// Registers a variable-step slider in a main tab, with pLevels giving the steps.
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                              const MENU_STEP_LEVELS* pLevels, MENU_NAME pControlTextLeft,
                                              MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                              MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, nullptr,
               dSlider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits, pLevels,
                       pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Registers a sub-menu entry in a main tab, with no icon and no action function.
BOOLEAN U_MENU_bRegisterMainSubMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                    MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                    MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, nullptr,
               dSubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                        u32numSubMenus, nullptr));
}

// Works like the plain sub-menu entry, with pMenuIcon as the item's icon.
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(MENU_NAME pMenuName, MENU_NAME pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, MENU_TEXT_LIST pSumMenuChoices,
                                            MENU_TEXT_LIST pSumMenuNames, MENU_ICON_LIST pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return bMain(pTabName, pMenuIcon,
               dSubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                        u32numSubMenus, nullptr));
}

// Works like the plain sub-menu entry, with p2Function set in the sub-menu parameters.
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                              MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                              MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_ACTION_FUNC p2Function) {
  return bMain(pTabName, nullptr,
               dSubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                        u32numSubMenus, p2Function));
}

// ------------------------------------------------------------ sub menus
BOOLEAN U_MENU_bRegisterSubMenuActionMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel) {
  // Sub-menu items are routed by pSubMenuName, and each may carry its own icon.
  return bSub(pSubMenuName, pMenuIcon, dAction(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

// Works like the sub-menu action, but with control M_ACTION_HOT.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, MENU_ACTION_FUNC p2Function,
                                             BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dAction(pMenuName, menuPriority, userLevel, M_ACTION_HOT, p2Function, bConfirm));
}

// Unlike the main and quick-access action lists, this takes no confirmation pointer and sends it
// as null.
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, MENU_TEXT_LIST pActionListChoices,
                                              const MENU_LIST_FUNC* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId) {
  return bSub(pSubMenuName, pMenuIcon,
              dActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices, pt2Function,
                          u32numActionItems, FourCharId, nullptr));
}

// Registers an icon selector in a sub-menu: icons and no texts.
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                                MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                MENU_ICON_LIST pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dSelector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr, pSelectionIcons,
                        pSelectionValues));
}

// Registers a numeric entry in a sub-menu.
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                            MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                            MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dNumeric(pMenuName, menuPriority, userLevel, M_NUMERIC_ENTRY, FourCharId, pLimits, pControlTextLeft,
                       pControlTextRight, pValueSuffix));
}

// Registers a progress bar in a sub-menu, with the same fields as the numeric entry.
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                           MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                           MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                           MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dNumeric(pMenuName, menuPriority, userLevel, M_PROGRESS_BAR, FourCharId, pLimits, pControlTextLeft,
                       pControlTextRight, pValueSuffix));
}

// Registers a text selector in a sub-menu: texts and no icons.
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            MENU_TEXT_LIST pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dSelector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr,
                        pSelectionValues));
}

// Registers a fixed-step slider in a sub-menu, without step levels.
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                          MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                          MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dSlider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                      pControlTextRight, pValueSuffix));
}

// Registers a check list whose getter and setter receive the caller's context.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dCheck(pMenuName, menuPriority, userLevel, M_CHECK_LIST, u32Context, getCheck, setCheck));
}

// Works like the check list, but with control M_CHECK_BOX.
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dCheck(pMenuName, menuPriority, userLevel, M_CHECK_BOX, u32Context, getCheck, setCheck));
}

// Registers a nested sub-menu entry with no action function.
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, MENU_TEXT_LIST pSumMenuChoices,
                                       MENU_TEXT_LIST pSumMenuNames, MENU_ICON_LIST pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel) {
  return bSub(pSubMenuName, pMenuIcon,
              dSubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                       u32numSubMenus, nullptr));
}

// ------------------------------------------------------------ quick-access menus
BOOLEAN U_MENU_bRegisterHotActionMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // Quick-access items go to the view and split type the caller gives, each with an icon.
  return bHot(view, splitType, pMenuIcon, dAction(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

// Registers a quick-access action list with the confirmation pointer passed through.
BOOLEAN U_MENU_bRegisterHotActionListMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          MENU_TEXT_LIST pActionListChoices, const MENU_LIST_FUNC* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm) {
  return bHot(view, splitType, pMenuIcon,
              dActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices, pt2Function,
                          u32numActionItems, FourCharId, bConfirm));
}

// Takes the same arguments as the quick-access action list, but with control
// M_ACTION_LIST_SHRUNKEN.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(MENU_NAME pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, MENU_TEXT_LIST pActionListChoices,
                                                  const MENU_LIST_FUNC* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view,
                                                  SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                                  const BOOLEAN* bConfirm) {
  return bHot(view, splitType, pMenuIcon,
              dActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST_SHRUNKEN, pActionListChoices,
                          pt2Function, u32numActionItems, FourCharId, bConfirm));
}

// Registers a quick-access icon selector: icons and no texts.
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions, MENU_ICON_LIST pSelectionIcons,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                            SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dSelector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, nullptr, pSelectionIcons,
                        pSelectionValues));
}

// Registers a quick-access numeric entry.
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                        MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                        MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dNumeric(pMenuName, menuPriority, userLevel, M_NUMERIC_ENTRY, FourCharId, pLimits, pControlTextLeft,
                       pControlTextRight, pValueSuffix));
}

// Registers a quick-access progress bar, with the same fields as the numeric entry.
BOOLEAN U_MENU_bRegisterHotProgBarMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                       MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                       MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dNumeric(pMenuName, menuPriority, userLevel, M_PROGRESS_BAR, FourCharId, pLimits, pControlTextLeft,
                       pControlTextRight, pValueSuffix));
}

// Registers a quick-access text selector: texts and no icons.
BOOLEAN U_MENU_bRegisterHotSelectorMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, MENU_TEXT_LIST pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dSelector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr,
                        pSelectionValues));
}

// Registers a quick-access fixed-step slider.
BOOLEAN U_MENU_bRegisterHotSliderMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                      MENU_NAME pControlTextRight, MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dSlider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                      pControlTextRight, pValueSuffix));
}

// Registers a fixed-step slider like the one above, but with control M_SLIDER_IMMEDIATE.
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                               MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dSlider(pMenuName, menuPriority, userLevel, M_SLIDER_IMMEDIATE, FourCharId, pLimits, nullptr,
                      pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Registers a quick-access variable-step slider, with pLevels giving the steps.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                             const MENU_STEP_LEVELS* pLevels, MENU_NAME pControlTextLeft,
                                             MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                             MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dSlider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits, pLevels,
                      pControlTextLeft, pControlTextRight, pValueSuffix));
}

// Registers a quick-access sub-menu entry with control M_SUB_MENU.
BOOLEAN U_MENU_bRegisterHotSubMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                   MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dSubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU, pSumMenuChoices, pSumMenuNames, pSubMenuIcons,
                       u32numSubMenus, nullptr));
}

// Takes the same arguments as the quick-access sub-menu entry, but with control M_SUB_MENU_HOT.
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                              MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  return bHot(view, splitType, pMenuIcon,
              dSubMenu(pMenuName, menuPriority, userLevel, M_SUB_MENU_HOT, pSumMenuChoices, pSumMenuNames,
                       pSubMenuIcons, u32numSubMenus, nullptr));
}

// ------------------------------------------------------------ quick setup menu
BOOLEAN U_MENU_bRegisterQuickSliderMenu(MENU_NAME pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                        MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                        MENU_USER_LEVEL userLevel) {
  // Quick setup items take no icon and no view or split type.
  return bQuick(dSlider(pMenuName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr, pControlTextLeft,
                        pControlTextRight, pValueSuffix));
}

// Registers a quick setup text selector: texts and no icons.
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(MENU_NAME pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, MENU_TEXT_LIST pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel) {
  return bQuick(
      dSelector(pMenuName, menuPriority, userLevel, FourCharId, numSelctions, pSelectionList, nullptr, pSelectionValues));
}

// Registers a quick setup variable-step slider.
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(MENU_NAME pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, MENU_NAME pControlTextLeft,
                                               MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                               MENU_USER_LEVEL userLevel) {
  return bQuick(dSlider(pMenuName, menuPriority, userLevel, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits, pLevels,
                        pControlTextLeft, pControlTextRight, pValueSuffix));
}

// ------------------------------------------------------------ info menus
BOOLEAN U_MENU_bRegisterInfoActionMenu(MENU_NAME pMenuName, MENU_NAME pInfoMenuName, MENU_PRIORITY menuPriority,
                                       MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel) {
  // Registers an info-menu action in the info menu named by pInfoMenuName, with no icon.
  return bInfo(pInfoMenuName, dAction(pMenuName, menuPriority, userLevel, M_ACTION, p2Function, bConfirm));
}

// Registers an info-menu action list with the confirmation pointer passed through.
BOOLEAN U_MENU_bRegisterInfoActionListMenu(MENU_NAME pMenuName, MENU_NAME pInfoMenuName, MENU_PRIORITY menuPriority,
                                           MENU_TEXT_LIST pActionListChoices, const MENU_LIST_FUNC* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm) {
  return bInfo(pInfoMenuName, dActionList(pMenuName, menuPriority, userLevel, M_ACTION_LIST, pActionListChoices,
                                          pt2Function, u32numActionItems, fourCharId, bConfirm));
}

// ------------------------------------------------------------ floating menus
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(MENU_NAME pFloatingMenuName, MENU_NAME pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                               MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel) {
  // The floating menu's name and the slider's own name are separate arguments; this slider has
  // fixed steps.
  return bFloating(pFloatingMenuName, pFloatingMenuItemIcon,
                   dSlider(pSliderName, menuPriority, userLevel, M_SLIDER, FourCharId, pLimits, nullptr,
                           pControlTextLeft, pControlTextRight, pValueSuffix));
}

BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(MENU_NAME pFloatingMenuName, MENU_NAME pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel) {
  // The extended action is built here instead of by a helper. It adds whether the icon is always
  // shown and whether only the icon is shown.
  MENU_DESCRIPTOR d = descriptor(pFloatingMenuItemName, menuItemPriority, userLevel, M_ACTION_EXT);
  d.parameters.actionExt.pt2Function = p2Function;
  d.parameters.actionExt.confirm = bConfirm;
  d.parameters.actionExt.bDispIconAlways = bDispIconAlways;
  d.parameters.actionExt.bDispIconOnly = bDispIconOnly;
  return bFloating(pFloatingMenuName, pFloatingMenuItemIcon, d);
}

BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(MENU_NAME pFloatingMenuName, MENU_NAME pMenuItemName,
                                                    const ICON* pItemIcon, MENU_INFO_FUNC fnCbOnInfo,
                                                    MENU_PRIORITY menuPriority, FOURCHARID FourCharId, S32 s32MinVal,
                                                    S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver,
                                                    MENU_NAME pChkItemName, const ICON* pChkIcon,
                                                    MENU_USER_LEVEL userLevel) {
  // Builds an angle adjustment from its minimum, maximum and step (each wrapped as an S32 database
  // value), whether the value wraps past its ends, a check item's name and icon, and the info
  // callback.
  MENU_DESCRIPTOR d = descriptor(pMenuItemName, menuPriority, userLevel, M_ANGLE_ADJUST);
  M_ANGLE_ADJUST_PARAMETERS& a = d.parameters.angleadjust;
  a.FourCharId = FourCharId;
  a.minValue = DB_dataS32(s32MinVal);
  a.maxValue = DB_dataS32(s32MaxVal);
  a.stepValue = DB_dataS32(s32StepVal);
  a.bWrapOver = bWrapOver;
  a.pChkItemName = pChkItemName;
  a.pChkIcon = pChkIcon;
  a.fnCbOnInfo = fnCbOnInfo;
  return bFloating(pFloatingMenuName, pItemIcon, d);
}

// ------------------------------------------------------------ single-centred menu
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(MENU_NAME pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, MENU_TEXT_LIST pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues) {
  // Registers a single-centred text selector with no icon; bSingleCentered fixes its priority and
  // level.
  return bSingleCentered(nullptr,
                         dSelector(pMenuName, MENU_PRIORITY_0, M_BASIC, FourCharId, u32numSelections, pSelectionList,
                                   nullptr, pSelectionValues),
                         bDisplayMenu, bLoopValues);
}

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(MENU_NAME pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                                     MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues) {
  // Registers a single-centred fixed-step slider with no icon.
  return bSingleCentered(nullptr,
                         dSlider(pMenuName, MENU_PRIORITY_0, M_BASIC, M_SLIDER, FourCharId, pLimits, nullptr,
                                 pControlTextLeft, pControlTextRight, pValueSuffix),
                         bDisplayMenu, bLoopValues);
}

BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(MENU_NAME pMenuName, const ICON* pIcon,
                                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                                            const MENU_STEP_LEVELS* pLevels,
                                                            MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                                            MENU_NAME pValueSuffix, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues) {
  // The only single-centred registration that passes an icon.
  return bSingleCentered(pIcon,
                         dSlider(pMenuName, MENU_PRIORITY_0, M_BASIC, M_SLIDER_VARIABLE_STEP, FourCharId, pLimits,
                                 pLevels, pControlTextLeft, pControlTextRight, pValueSuffix),
                         bDisplayMenu, bLoopValues);
}

// ------------------------------------------------------------ containers, activation and removal
BOOLEAN U_MENU_bRegisterTab(MENU_NAME pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel) {
  // Registers a tab with its priority, icon and user level, sent as its own command.
  MSG_ADD_MENU_TAB msg;
  memset(&msg, 0, sizeof msg);
  msg.pTabName = pTabName;
  msg.priority = priority;
  msg.pTabIcon = pTabIcon;
  msg.menuUserLevel = userLevel;
  return bSend(CMD_ID_REGISTER_MENU_TAB, msg);
}

BOOLEAN U_MENU_bRegisterSubMenu(MENU_NAME pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel) {
  // Registers a sub-menu container with its priority, icon and user level.
  MSG_ADD_SUB_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pSubMenuName = pSubMenuName;
  msg.priority = priority;
  msg.pMenuIcon = pMenuIcon;
  msg.menuUserLevel = userLevel;
  return bSend(CMD_ID_REGISTER_SUB_MENU, msg);
}

// Registers the quick-access menu of a view; the split type travels in the message's type field.
BOOLEAN U_MENU_bRegisterExpressMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  MSG_ADD_HOT_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.view = view;
  msg.type = splitType;
  return bSend(CMD_ID_REGISTER_HOT_MENU, msg);
}

// Registers an info menu, which carries only its title.
BOOLEAN U_MENU_bRegisterInfoMenu(MENU_NAME pMenuTitle) {
  MSG_ADD_INFO_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pInfoMenuName = pMenuTitle;
  return bSend(CMD_ID_REGISTER_INFO_MENU, msg);
}

// Registers a floating menu with its go-to and exit key handlers.
BOOLEAN U_MENU_bRegisterFloatingMenu(MENU_NAME pMenuTitle, FLOATING_GOTO_FUNC fnCbOnGoTo,
                                     FLOATING_EXIT_FUNC fnCbOnExit, BOOLEAN bDisplayAltName,
                                     const char* pStrAltName) {
  MSG_ADD_FLOATING_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pFloatingMenuName = pMenuTitle;
  msg.GoToKeyHandler = fnCbOnGoTo;
  msg.ExitKeyHandler = fnCbOnExit;
  // The alternative name and its display flag are sent only when a name is given. Otherwise both
  // stay zero from the memset.
  if (pStrAltName != nullptr) {
    msg.bDisplayAltName = bDisplayAltName;
    // Copies at most one byte fewer than the field holds, so the field's last byte keeps the zero
    // from the memset and a longer name is cut short.
    strncpy(msg.aStrAltName, pStrAltName, sizeof msg.aStrAltName - 1);
  }
  return bSend(CMD_ID_REGISTER_FLOATING_MENU, msg);
}

// Removes a floating menu by its name.
BOOLEAN U_MENU_bUnregisterFloatingMenu(MENU_NAME pFloatingMenuName) {
  MSG_REMOVE_FLOATING_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pFloatingMenuName = pFloatingMenuName;
  return bSend(CMD_ID_UNREGISTER_FLOATING_MENU, msg);
}

// Activation returns nothing, so a failed send is only logged.
void U_MENU_ActivateFloatingMenu(MENU_NAME pFloatingMenuName) {
  MSG_ACTIVATE_FLOATING_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pFloatingMenuName = pFloatingMenuName;
  (void)bSend(CMD_ID_ACTIVATE_FLOATING_MENU, msg);
}

// Removes a single-centred menu by its name.
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(MENU_NAME pSingleCenteredMenuName) {
  MSG_REMOVE_SINGLE_CENTERED_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pSingleCenteredMenuName = pSingleCenteredMenuName;
  return bSend(CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU, msg);
}

// Carries the current view, the display and loop flags, and a location name. A failed send is only
// logged.
void U_MENU_vActivateSingleCenteredMenu(MENU_NAME pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, MENU_NAME pMenuLocation) {
  MSG_ACTIVATE_SINGLE_CENTERED_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pSingleCenteredMenuName = pMenuName;
  msg.eCurrentView = eCurrentView;
  msg.bDisplayMenu = bDisplayMenu;
  msg.bLoopSelection = bLoopValues;
  msg.pMenuLocation = pMenuLocation;
  (void)bSend(CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU, msg);
}

// Removes a tab by its name.
BOOLEAN U_MENU_bUnregisterTab(MENU_NAME pTabName) {
  MSG_REMOVE_TAB msg;
  memset(&msg, 0, sizeof msg);
  msg.pTabName = pTabName;
  return bSend(CMD_ID_UNREGISTER_MENU_TAB, msg);
}

BOOLEAN U_MENU_bUnregisterMainMenuItem(MENU_NAME pMenuName, MENU_NAME pTabName) {
  // A main item is identified by its name and its tab; the split type is sent as 0.
  return bRemove(pMenuName, pTabName, USED_BY_ALL, (SPLIT_WINDOW_TYPE)0, nullptr);
}

BOOLEAN U_MENU_bUnregisterSubMenuItem(MENU_NAME pSubMenuName, MENU_NAME pSubMenuItemName) {
  // A sub-menu item is identified by its name and its sub-menu. The arguments here come container
  // first, item second, the reverse of bRemove's order.
  return bRemove(pSubMenuItemName, nullptr, USED_BY_ALL, (SPLIT_WINDOW_TYPE)0, pSubMenuName);
}

BOOLEAN U_MENU_bUnregisterHotMenuItem(MENU_NAME pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType) {
  // A quick-access item is identified by its name, view and split type.
  return bRemove(pMenuName, nullptr, view, splitType, nullptr);
}

BOOLEAN U_MENU_bUnregisterQuickMenuItem(MENU_NAME pMenuName) {
  // A quick setup item is identified by its name alone.
  return bRemove(pMenuName, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr);
}

// Activates an info menu with a list of active menu names and their count, which is at most 255
// since it is a U8. A failed send is only logged.
void U_MENU_ActivateInfoMenu(MENU_NAME pInfoMenuName, MENU_TEXT_LIST pActiveMenus, U8 u8numActiveMenus) {
  MSG_ACTIVATE_INFO_MENU msg;
  memset(&msg, 0, sizeof msg);
  msg.pInfoMenuName = pInfoMenuName;
  msg.pActiveMenus = pActiveMenus;
  msg.u8numActiveMenus = u8numActiveMenus;
  (void)bSend(CMD_ID_ACTIVATE_INFO_MENU, msg);
}

// Clear, hide and restore carry no data, and their send results are discarded.
void U_MENU_vClearMenus(void) { vSendBare(CMD_ID_CLEAR_MENU); }
void U_MENU_vHideMenus(void) { vSendBare(CMD_ID_HIDE_MENU); }
void U_MENU_vRestoreMenus(void) { vSendBare(CMD_ID_RESTORE_MENU); }
