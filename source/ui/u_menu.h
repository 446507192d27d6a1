// Client functions of the menu task, for every module that has menu items.
// Each packs its arguments into one message and sends it to the menu task's
// mailbox (key TMNU) at message priority 3 without waiting; it returns
// FALSE, sending nothing, while that key is missing or invalid, and TRUE
// once the message is sent. Whether the menu task took the entry is not
// reported back.
//
// Everything passed by address (text records, icons, value arrays, limits,
// step levels, callback tables, confirm arrays) must stay valid as long as
// the entry exists: in practice static data of the caller. Menus and items
// are named by text records and compared by address, never by content.
// Registering an item again under the same text record replaces it.
#pragma once

#include "source/common/db_types.h"
#include "source/common/menu_types.h"
#include "source/base/types.h"
#include "source/graphics/g_icon.h"
#include "source/common/view_types.h"

// Gives every module one call per kind of menu entry so it can build, show, hide and remove
// entries in the menu task without touching that task's data. MENU_NAME is just DB_TEXT_RECORD,
// and the same type names tabs, containers, items, control texts and value suffixes, so the
// compiler cannot catch two names passed in the wrong order. Registrations are grouped by where
// the item lands: main items name a tab, sub-menu items a sub menu plus an icon, quick-access
// items a view and split side, quick setup items no container, info and floating items their own
// menu. Within a group the variants differ by control kind and repeat the same parameter order,
// and value controls carry a FOURCHARID. Containers, activation, hiding and removal come last as
// separate calls.
typedef DB_TEXT_RECORD MENU_NAME;

// ------------------------------------------------------------ main menu (a tab)
BOOLEAN U_MENU_bRegisterMainActionMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                       MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// Unlike the plain action form, bConfirm here is a pointer to BOOLEAN values rather than one flag.
// It is handed over with pActionListChoices and pt2Function under the single count
// u32numActionItems, and fourCharId comes just before it.
BOOLEAN U_MENU_bRegisterMainActionListMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                           MENU_TEXT_LIST pActionListChoices, const MENU_LIST_FUNC* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
// This is the icon counterpart of the text selector. pSelectionIcons replaces the text list, and
// numSelctions is the one count sent for both pSelectionIcons and pSelectionValues.
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions, MENU_ICON_LIST pSelectionIcons,
                                             const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// The numeric entry, progress bar and slider forms share the same tail: pLimits, left and right
// control texts, value suffix, user level. The three text records share one type, so a swapped
// order still compiles.
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                         MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                         MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel);
// The parameter list is the same as the numeric entry form; only the function name selects the
// progress bar kind.
BOOLEAN U_MENU_bRegisterMainProgBarMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                        MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
// numSelctions is the single count sent for both pSelectionList and pSelectionValues, so both
// arrays must hold at least that many entries.
BOOLEAN U_MENU_bRegisterMainSelectorMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, MENU_TEXT_LIST pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// This is the plain slider form. The variable-step form below inserts a MENU_STEP_LEVELS pointer
// between pLimits and the control texts.
BOOLEAN U_MENU_bRegisterMainSliderMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                       MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                       MENU_USER_LEVEL userLevel);
// It takes both pLimits and pLevels, whose types differ, so passing one in the other's place fails
// to compile.
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                              const MENU_STEP_LEVELS* pLevels, MENU_NAME pControlTextLeft,
                                              MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                              MENU_USER_LEVEL userLevel);
// pSumMenuChoices and pSumMenuNames are both MENU_TEXT_LIST and keep this order in each sub-menu
// registration, so swapping them compiles. u32numSubMenus is the one count sent for them and for
// pSubMenuIcons.
BOOLEAN U_MENU_bRegisterMainSubMenu(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                    MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                    MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// This is the only main-menu registration that takes an icon for the entry itself. pMenuIcon sits
// between the tab name and menuPriority.
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(MENU_NAME pMenuName, MENU_NAME pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, MENU_TEXT_LIST pSumMenuChoices,
                                            MENU_TEXT_LIST pSumMenuNames, MENU_ICON_LIST pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
// p2Function is the last parameter here, after userLevel. In the action forms it follows
// menuPriority directly.
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(MENU_NAME pMenuName, MENU_NAME pTabName, MENU_PRIORITY menuPriority,
                                              MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                              MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_ACTION_FUNC p2Function);

// ------------------------------------------------------------ sub menus
BOOLEAN U_MENU_bRegisterSubMenuActionMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel);
// It has the same parameters as the sub-menu action form and differs only in the registration its
// name selects. It names a sub menu, not a view and split side like the quick-access group.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, MENU_ACTION_FUNC p2Function,
                                             BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// Unlike the main, info and quick-access action lists, this form takes no confirm array, and
// FourCharId is its last parameter.
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, MENU_TEXT_LIST pActionListChoices,
                                              const MENU_LIST_FUNC* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId);
// It takes both the item's own pMenuIcon, a single ICON pointer, and the pSelectionIcons list, a
// MENU_ICON_LIST. Because their types differ, they cannot be swapped silently.
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                                MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                MENU_ICON_LIST pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel);
// This mirrors the main numeric entry form: pSubMenuName takes the place of the tab name and
// pMenuIcon comes before menuPriority. The other parameters keep their order.
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                            MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                            MENU_USER_LEVEL userLevel);
// The parameters are the same as the sub-menu numeric entry form; only the progress bar kind
// differs.
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                           MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                           MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                           MENU_USER_LEVEL userLevel);
// This is the text counterpart of the sub-menu icon selector. numSelctions again counts both
// pSelectionList and pSelectionValues.
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            MENU_TEXT_LIST pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel);
// It uses the same parameter order as the sub-menu numeric entry and progress bar forms.
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                          MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                          MENU_USER_LEVEL userLevel);
// Check list and check box forms take u32Context with a getCheck/setCheck pair instead of a
// FOURCHARID. u32Context is a plain U32 passed by value, so the lifetime rule for pointer
// arguments does not apply to it.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
// The parameter list is identical to the check list form; only the function name selects the check
// box kind.
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
// pSubMenuName has the same role as in the other forms of this group. The choices, names and icons
// describe u32numSubMenus entries, in the same order as the main and quick-access sub-menu forms.
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(MENU_NAME pMenuName, MENU_NAME pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, MENU_TEXT_LIST pSumMenuChoices,
                                       MENU_TEXT_LIST pSumMenuNames, MENU_ICON_LIST pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel);

// ------------------------------------------------------------ quick-access menus (one view and split side)
BOOLEAN U_MENU_bRegisterHotActionMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Here view and splitType come before FourCharId and the bConfirm array. In the main and info
// action lists, fourCharId follows userLevel directly.
BOOLEAN U_MENU_bRegisterHotActionListMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          MENU_TEXT_LIST pActionListChoices, const MENU_LIST_FUNC* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm);
// It has the same parameter list as the quick-access action list above; only the function name
// differs.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(MENU_NAME pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, MENU_TEXT_LIST pActionListChoices,
                                                  const MENU_LIST_FUNC* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view,
                                                  SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                                  const BOOLEAN* bConfirm);
// Each form in this group adds view and splitType after userLevel. U_MENU_bUnregisterHotMenuItem
// takes the same name, view and split pair.
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions, MENU_ICON_LIST pSelectionIcons,
                                            const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                            SPLIT_WINDOW_TYPE splitType);
// This mirrors the main numeric entry form, with pMenuIcon after the name in place of the tab, and
// view and split side at the end.
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                        MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                        MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// The parameter list matches the quick-access numeric entry form; only the progress bar kind
// differs.
BOOLEAN U_MENU_bRegisterHotProgBarMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                       MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                       MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// numSelctions is the one count for both pSelectionList and pSelectionValues, as in the other text
// selectors.
BOOLEAN U_MENU_bRegisterHotSelectorMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, MENU_TEXT_LIST pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
// The plain and immediate slider forms share this exact parameter list; the immediate variant is a
// separate registration selected by its name.
BOOLEAN U_MENU_bRegisterHotSliderMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                      MENU_NAME pControlTextRight, MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// The parameter order matches the quick-access slider above, so a call can switch between the two
// by changing only the function name.
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                               MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE splitType);
// pLevels follows pLimits, then come the control texts, user level, view and split side.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                             const MENU_STEP_LEVELS* pLevels, MENU_NAME pControlTextLeft,
                                             MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                             MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// The choices, names and icons are sent with u32numSubMenus before userLevel, view and split side.
BOOLEAN U_MENU_bRegisterHotSubMenu(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                   MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// It has the same parameters as the quick-access sub-menu form; only the function name differs.
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(MENU_NAME pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              MENU_TEXT_LIST pSumMenuChoices, MENU_TEXT_LIST pSumMenuNames,
                                              MENU_ICON_LIST pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);

// ------------------------------------------------------------ quick setup menu
BOOLEAN U_MENU_bRegisterQuickSliderMenu(MENU_NAME pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                        MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
// Quick setup forms take no container name, icon, view or split side: only the item name,
// priority, FOURCHARID and control data.
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(MENU_NAME pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, MENU_TEXT_LIST pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
// This is the quick setup counterpart of the variable-step slider, with pLevels after pLimits.
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(MENU_NAME pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, MENU_NAME pControlTextLeft,
                                               MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                               MENU_USER_LEVEL userLevel);

// ------------------------------------------------------------ info menus
BOOLEAN U_MENU_bRegisterInfoActionMenu(MENU_NAME pMenuName, MENU_NAME pInfoMenuName, MENU_PRIORITY menuPriority,
                                       MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// pInfoMenuName names the info menu that U_MENU_bRegisterInfoMenu registers by title. The confirm
// array and fourCharId follow the same order as in the main action list.
BOOLEAN U_MENU_bRegisterInfoActionListMenu(MENU_NAME pMenuName, MENU_NAME pInfoMenuName, MENU_PRIORITY menuPriority,
                                           MENU_TEXT_LIST pActionListChoices, const MENU_LIST_FUNC* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);

// ------------------------------------------------------------ floating menus
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(MENU_NAME pFloatingMenuName, MENU_NAME pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                               MENU_NAME pValueSuffix, MENU_USER_LEVEL userLevel);
// bDispIconAlways and bDispIconOnly are adjacent BOOLEAN flags, and bConfirm follows three
// parameters later, so their order is not checked by the compiler. menuItemPriority has the same
// MENU_PRIORITY type as the other priorities.
BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(MENU_NAME pFloatingMenuName, MENU_NAME pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_ACTION_FUNC p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel);
// Unlike the other value controls, the limits arrive as three S32 values passed by value, not a
// MENU_LIMITS pointer, so they need not outlive the call. fnCbOnInfo is a callback, and
// pChkItemName with pChkIcon are a second name and icon sent with the item.
BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(MENU_NAME pFloatingMenuName, MENU_NAME pMenuItemName,
                                                    const ICON* pItemIcon, MENU_INFO_FUNC fnCbOnInfo,
                                                    MENU_PRIORITY menuPriority, FOURCHARID FourCharId, S32 s32MinVal,
                                                    S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver,
                                                    MENU_NAME pChkItemName, const ICON* pChkIcon,
                                                    MENU_USER_LEVEL userLevel);

// ------------------------------------------------------------ single-centred menu (one item, named after it)
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(MENU_NAME pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, MENU_TEXT_LIST pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues);
// The single-centred selector and slider carry neither an icon nor a priority. bDisplayMenu and
// bLoopValues are given here and again to U_MENU_vActivateSingleCenteredMenu.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(MENU_NAME pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, MENU_NAME pControlTextLeft,
                                                     MENU_NAME pControlTextRight, MENU_NAME pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);
// This is the only single-centred form with an icon, which comes second, before FourCharId.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(MENU_NAME pMenuName, const ICON* pIcon,
                                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                                            const MENU_STEP_LEVELS* pLevels,
                                                            MENU_NAME pControlTextLeft, MENU_NAME pControlTextRight,
                                                            MENU_NAME pValueSuffix, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues);

// ------------------------------------------------------------ containers, activation and removal
BOOLEAN U_MENU_bRegisterTab(MENU_NAME pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel);
// The name passed here is the record that the sub-menu item forms give as pSubMenuName. It takes
// MENU_PRIORITY, whereas U_MENU_bRegisterTab takes TAB_PRIORITY.
BOOLEAN U_MENU_bRegisterSubMenu(MENU_NAME pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel);
// It takes no name: the express menu is named only by the view and split pair that the
// quick-access registrations also pass.
BOOLEAN U_MENU_bRegisterExpressMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// It takes only the title record, which the info item forms pass as pInfoMenuName.
BOOLEAN U_MENU_bRegisterInfoMenu(MENU_NAME pMenuTitle);
// With pStrAltName, bDisplayAltName is sent as given with at most 19
// characters of the name; without it, bDisplayAltName is sent FALSE.
BOOLEAN U_MENU_bRegisterFloatingMenu(MENU_NAME pMenuTitle, FLOATING_GOTO_FUNC fnCbOnGoTo,
                                     FLOATING_EXIT_FUNC fnCbOnExit, BOOLEAN bDisplayAltName,
                                     const char* pStrAltName);
// It takes only the floating menu's name, with no item name, unlike the item-level removal calls
// below.
BOOLEAN U_MENU_bUnregisterFloatingMenu(MENU_NAME pFloatingMenuName);
// It is declared void, so unlike the BOOLEAN calls it gives the caller no sign when the message
// could not be sent.
void U_MENU_ActivateFloatingMenu(MENU_NAME pFloatingMenuName);
// It removes the single-centred menu by the same record used to register it, which is also the
// item's own name.
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(MENU_NAME pSingleCenteredMenuName);
// bDisplayMenu and bLoopValues are sent again here, with eCurrentView and pMenuLocation, so they
// can differ from the values given at registration. Being void, it cannot report a failed send.
void U_MENU_vActivateSingleCenteredMenu(MENU_NAME pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, MENU_NAME pMenuLocation);
// It removes a tab by its name alone, with no priority or icon.
BOOLEAN U_MENU_bUnregisterTab(MENU_NAME pTabName);
// The item comes first and the tab second. U_MENU_bUnregisterSubMenuItem puts the container first
// instead, and since both names are MENU_NAME, a reversed order compiles.
BOOLEAN U_MENU_bUnregisterMainMenuItem(MENU_NAME pMenuName, MENU_NAME pTabName);
// pSubMenuName is the container and pSubMenuItemName is the entry inside it, the reverse of the
// main-item call above.
BOOLEAN U_MENU_bUnregisterSubMenuItem(MENU_NAME pSubMenuName, MENU_NAME pSubMenuItemName);
// Besides the name, it needs the view and split side that the item was registered with.
BOOLEAN U_MENU_bUnregisterHotMenuItem(MENU_NAME pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Removes the item from the quick-access menus of every view (not from the
// first-start quick setup menu).
BOOLEAN U_MENU_bUnregisterQuickMenuItem(MENU_NAME pMenuName);
// u8numActiveMenus is a U8, so one call can name at most 255 entries of pActiveMenus. Being void,
// it cannot report a failed send.
void U_MENU_ActivateInfoMenu(MENU_NAME pInfoMenuName, MENU_TEXT_LIST pActiveMenus, U8 u8numActiveMenus);
// It takes no arguments and returns nothing, so a caller cannot tell whether the message went out.
void U_MENU_vClearMenus(void);
// It takes no name, so the caller cannot choose which menus it applies to. U_MENU_vRestoreMenus is
// its counterpart.
void U_MENU_vHideMenus(void);
// Like the hide call, it takes no arguments and returns nothing.
void U_MENU_vRestoreMenus(void);
