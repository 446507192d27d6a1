// Installation of the menus, keys and readouts.
#include "source/ui/ui_install.h"
#include <stdio.h>

#include "data/icons.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/t_sound.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_nav.h"
#include "source/ui/t_display_menu.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_keyboard_shutdown.h"
#include "source/ui/t_button.h"
#include "source/ui/t_info.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

// ------------------------------------------------------------ the view task's banners
#define UI_TEXT_RECORD(name, text)                                                               \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
// The macro fills all 22 language slots with the same text, so this record reads the same in every
// language and needs no translation table.
UI_TEXT_RECORD(s_txtBannerSetting, "/Simulation Playback Messages");
UI_TEXT_RECORD(s_txtOff, "Off");
UI_TEXT_RECORD(s_txtOn, "On");
// Choices and values pair by index: choice 0 ("Off") writes 0 to SMSG and choice 1 ("On") writes
// 1. The count of 2 given at registration must match both arrays.
const DB_TEXT_RECORD s_apBannerChoices[] = {s_txtOff, s_txtOn};
const U32 s_au32BannerValues[] = {0, 1};

// The "Simulation Playback Messages" selector on the Setup tab, bound to
// SMSG.
void vRegisterBannerMenu(void) {
  // A refused registration is only logged. Nothing here retries it, so the Setup tab simply lacks
  // the item.
  if (!U_MENU_bRegisterMainSelectorMenu(s_txtBannerSetting, g_MENU_txtSetupTab, MENU_SIM_MSG_MODE, FCID("SMSG"), 2,
                                        s_apBannerChoices, s_au32BannerValues, M_BASIC)) {
    log_me("VIEW: Simulation Playback Messages item not registered");
  }
}

// A banner is a dialog box at the top of the page: no space between lines,
// the text centred.
void vDrawBanner(BITMAP* pBitmap, const char* pcText, const FONT_DEF* pFont, U16 u16Width, const ICON* pLeftIcon) {
  // A missing bitmap, text or font, or a zero width, draws nothing instead of being passed on to
  // the dialog painter.
  if (pBitmap == nullptr || pcText == nullptr || pFont == nullptr || u16Width == 0) return;
  // No right icon is passed. The text is centred across the full width and set against the top of
  // the box.
  U_DIALOG_vDrawDialog(pBitmap, pcText, pFont, 0, u16Width, pLeftIcon, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_TOP);
}

// ------------------------------------------------------------ the sound task's items
UI_TEXT_RECORD(s_txtSoundMute, "Mute");
UI_TEXT_RECORD(s_txtSilent, "/Silent");
UI_TEXT_RECORD(s_txtNoKeyTones, "/No Key Tones");
UI_TEXT_RECORD(s_txtAllTones, "/All Tones");
// The three tone-mode choices pair by index with the values below: Silent, no key tones, all
// tones.
const DB_TEXT_RECORD s_apToneModeChoices[] = {s_txtSilent, s_txtNoKeyTones, s_txtAllTones};
const U32 s_au32ToneModeValues[] = {SOUND_MODE_SILENT, SOUND_MODE_NO_KEYS, SOUND_MODE_ALL};
// Both volume sliders share these limits: 0 to 10 in steps of 1, with no unit.
const MENU_LIMITS s_volumeLimits = {U_NONE, 0.0f, 10.0f, 1.0f};

// The tabs come first: an item for a tab not yet registered is dropped, and
// the sound task may start before the tabs' owners. An owner registers its
// tab again with its icon.
void vRegisterSoundMenus(BOOLEAN bToneMode) {
  // The && short-circuits here: if the Alarms tab is refused, the Setup tab is not tried, and ok
  // starts FALSE.
  bool ok = U_MENU_bRegisterTab(g_MENU_txtAlarmsTab, ALARM_TAB_PRIORITY, nullptr, M_BASIC) &&
            U_MENU_bRegisterTab(g_MENU_txtSetupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
  if (bToneMode) {
    // The registration is written before "&& ok" so it still runs after an earlier failure. With
    // ok first, a FALSE ok would skip this call entirely.
    ok = U_MENU_bRegisterMainSelectorMenu(g_SOUND_txtToneMode, g_MENU_txtSetupTab, MENU_TONE_MODE, FCID("STMD"), 3,
                                          s_apToneModeChoices, s_au32ToneModeValues, M_BASIC) &&
         ok;
  }
  // The same ordering keeps each slider registration running whatever happened before it. The Mute
  // text is passed as the slider's text.
  ok = U_MENU_bRegisterMainSliderMenu(g_SOUND_txtSoundVolume, g_MENU_txtSetupTab, MENU_SOUND_VOLUME, FCID("SVOL"),
                                      &s_volumeLimits, s_txtSoundMute, nullptr, nullptr, M_BASIC) &&
       ok;
  // The alarm volume slider goes on the Alarms tab, bound to SVOA, with the same 0 to 10 limits.
  ok = U_MENU_bRegisterMainSliderMenu(g_SOUND_txtAlarmVolume, g_MENU_txtAlarmsTab, MENU_ALARM_VOLUME, FCID("SVOA"),
                                      &s_volumeLimits, s_txtSoundMute, nullptr, nullptr, M_BASIC) &&
       ok;
  // One log line covers any number of failed registrations; it does not say which one failed.
  if (!ok) log_me("sound: menu items not registered");
}

// ------------------------------------------------------------ the review view's quick-access menu
void vCreateReviewMenu(LAYER_ID view) {
  // The quick-access menu spans the view's full window, which is the same side the review items
  // below use.
  if (!U_MENU_bRegisterExpressMenu(view, SPLIT_FULL_WINDOW)) log_me("VIEW: quick-access menu of view %d not made", (int)view);
}

// Turns one review-menu description into one of three hot-menu registrations. Each is made at
// M_BASIC on the full window of p->view.
BOOLEAN bRegisterReviewMenuItem(const REVIEW_MENU_ITEM* p) {
  if (p == nullptr) return FALSE;
  switch (p->eKind) {
    case REVIEW_MENU_ACTION:
      return U_MENU_bRegisterHotActionMenu(p->pText, p->pIcon, p->priority, p->pfnAction, p->bConfirm, M_BASIC, p->view,
                                           SPLIT_FULL_WINDOW);
    case REVIEW_MENU_PROGRESS_BAR:
      return U_MENU_bRegisterHotProgBarMenu(p->pText, p->pIcon, p->priority, p->key, p->pLimits, nullptr,
                                            p->pRightText, nullptr, M_BASIC, p->view, SPLIT_FULL_WINDOW);
    case REVIEW_MENU_ICON_SELECTOR:
      return U_MENU_bRegisterHotIconSelectorMenu(p->pText, p->pIcon, p->priority, p->key, p->u32Choices,
                                                 p->pChoiceIcons, p->pChoiceValues, M_BASIC, p->view,
                                                 SPLIT_FULL_WINDOW);
  }
  // Any kind outside the three handled ones is refused with FALSE and registers nothing.
  return FALSE;
}

BOOLEAN bUnregisterReviewMenuItem(DB_TEXT_RECORD pText, LAYER_ID view) {
  // Only the full-window side is searched, which matches where bRegisterReviewMenuItem puts its
  // items.
  return U_MENU_bUnregisterHotMenuItem(pText, view, SPLIT_FULL_WINDOW);
}

// The review view's time and date, and position, as the readouts show them.
void vReviewTimeAndDate(U32 u32Time, char* pcTime, char* pcDate) {
  // The buffers start empty, so the copies below always have a terminated source.
  char acTime[INFO_STRING_SIZE] = "", acDate[INFO_STRING_SIZE] = "";
  T_INFO_vFormatTime(u32Time, TRUE, FALSE, acTime, acDate, nullptr);
  // Each caller buffer must hold at least INFO_STRING_SIZE bytes. The copy is cut and terminated
  // at that size.
  if (pcTime != nullptr) snprintf(pcTime, INFO_STRING_SIZE, "%s", acTime);
  if (pcDate != nullptr) snprintf(pcDate, INFO_STRING_SIZE, "%s", acDate);
}

void vReviewPosition(S32 s32LatitudeMM, S32 s32LongitudeMM, char* pcLatitude, char* pcLongitude) {
  // POINT holds x then y, so longitude goes in as x and latitude as y.
  const POINT mm{s32LongitudeMM, s32LatitudeMM};
  POSITION degrees{0.0, 0.0};
  (void)nv_MeterToDegr(&mm, &degrees);
  // WGS 84 is only the starting value. When SDTM cannot be fetched, no datum shift is applied at
  // all.
  U32 datum = DATUM_WGS_84;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum)) {
    WGS84_2_Datum(degrees.lat, degrees.lon, &degrees.lat, &degrees.lon, (DATUM_PLANE)datum);
  }
  // F_DD_MM_MMM is the starting value, and the result of the SIPF fetch is ignored.
  U32 format = F_DD_MM_MMM;
  (void)H_DATABASE_bFetchU32(FCID("SIPF"), &format);
  const U32 lang = (U32)nCurrentLanguage();
  // One scratch buffer serves both lines; each text is copied out before the next one is formatted
  // into it.
  char acText[NAV_POSITION_TEXT_SIZE] = "";
  if (pcLatitude != nullptr) {
    U_NAV_vFormatPosition(D_POSITION_LAT, degrees.lat, acText, (NAV_FORMAT_ENUM)format, lang, IPS_SPACE);
    snprintf(pcLatitude, INFO_STRING_SIZE, "%s", acText);
  }
  if (pcLongitude != nullptr) {
    U_NAV_vFormatPosition(D_POSITION_LON, degrees.lon, acText, (NAV_FORMAT_ENUM)format, lang, IPS_SPACE);
    snprintf(pcLongitude, INFO_STRING_SIZE, "%s", acText);
  }
}

// A view with a named display key: its selector on the "Views" tab, listed
// at its layer (the views in drawing order), shown or hidden by the key.
UI_TEXT_RECORD(s_txtHidden, "Hidden");
UI_TEXT_RECORD(s_txtVisible, "Visible");
const DB_TEXT_RECORD s_apViewChoices[] = {s_txtHidden, s_txtVisible};
// The layer number is cast to the menu priority. A refused registration goes unnoticed.
void vRegisterViewsMenuItem(LAYER_ID layer, FOURCHARID fcidDisplay, DB_TEXT_RECORD pString) {
  // Choice 0 ("Hidden") writes 0 and choice 1 ("Visible") writes 1 to the view's display key.
  static const U32 values[2] = {0, 1};
  (void)U_MENU_bRegisterMainSelectorMenu(pString, g_MENU_txtViewsTab, (MENU_PRIORITY)layer, fcidDisplay, 2,
                                         s_apViewChoices, values, M_BASIC);
}
// The item is found by its text on the Views tab alone. The result is ignored.
void vUnregisterViewsMenuItem(DB_TEXT_RECORD pString) {
  (void)U_MENU_bUnregisterMainMenuItem(pString, g_MENU_txtViewsTab);
}

// A split view's side: its quick-access menu, with "Active Side" (which
// side the keys work on, CVAS) and "Split Position" (the side's split key,
// percent of the screen width from the left).
UI_TEXT_RECORD(s_txtActiveSide, "Active Side");
UI_TEXT_RECORD(s_txtSplitPosition, "Split Position");
UI_TEXT_RECORD(s_txtLeft, "Left");
UI_TEXT_RECORD(s_txtRight, "Right");
const DB_TEXT_RECORD s_apSideChoices[] = {s_txtLeft, s_txtRight};
const U32 s_au32SideValues[] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
// The split slider runs from 20 to 80 percent of the screen width in steps of 10, with no unit.
const MENU_LIMITS s_splitLimits = {U_NONE, 20.0f, 80.0f, 10.0f};
// The two menu priorities are fixed numbers. The assertion stops the build if their enum values
// ever change.
static_assert(MENU_SELECT_ACTIVE_SIDE == 19 && MENU_SET_SPLIT_LOCATION == 20);

void vRegisterSplitMenus(LAYER_ID layer, SPLIT_WINDOW_TYPE eSide, FOURCHARID fcidSplitControl) {
  // The && chain short-circuits: without the express menu neither item is registered, and a
  // refused selector also skips the slider.
  const bool ok =
      U_MENU_bRegisterExpressMenu(layer, eSide) &&
      U_MENU_bRegisterHotSelectorMenu(s_txtActiveSide, &select_active_side, MENU_SELECT_ACTIVE_SIDE, FCID("CVAS"), 2,
                                      s_apSideChoices, s_au32SideValues, M_BASIC, layer, eSide) &&
      U_MENU_bRegisterHotSliderMenu(s_txtSplitPosition, &adjust_screen_size, MENU_SET_SPLIT_LOCATION,
                                    fcidSplitControl, &s_splitLimits, s_txtLeft, s_txtRight, nullptr, M_BASIC, layer,
                                    eSide);
  if (!ok) log_me("VIEW: split menu of layer %d side %d not made", (int)layer, (int)eSide);
}
// Both items are removed from the given layer and side, in the reverse of their registration
// order. The express menu itself is not removed here.
void vUnregisterSplitMenus(LAYER_ID layer, SPLIT_WINDOW_TYPE eSide) {
  (void)U_MENU_bUnregisterHotMenuItem(s_txtSplitPosition, layer, eSide);
  (void)U_MENU_bUnregisterHotMenuItem(s_txtActiveSide, layer, eSide);
}

}  // namespace

// Binds each hook of the view, sound, keyboard, power, menu, info, button and display modules to
// its handler by passing a function pointer to that hook's install call.
void UI_vInstall(void) {
  VIEW_SEAM_vRegisterViewsMenuItem_Install(&vRegisterViewsMenuItem);
  VIEW_SEAM_vUnregisterViewsMenuItem_Install(&vUnregisterViewsMenuItem);
  VIEW_SEAM_vRegisterSplitMenus_Install(&vRegisterSplitMenus);
  VIEW_SEAM_vUnregisterSplitMenus_Install(&vUnregisterSplitMenus);
  VIEW_SEAM_vFormatTimeAndDate_Install(&vReviewTimeAndDate);
  VIEW_SEAM_vFormatPosition_Install(&vReviewPosition);
  VIEW_SEAM_vCreateReviewMenu_Install(&vCreateReviewMenu);
  VIEW_SEAM_bRegisterReviewMenuItem_Install(&bRegisterReviewMenuItem);
  VIEW_SEAM_bUnregisterReviewMenuItem_Install(&bUnregisterReviewMenuItem);
  T_SOUND_vRegisterMenus_Install(&vRegisterSoundMenus);
  U_KEYBOARD_bRegisterKeys_Install(&T_KEYBOARD_bRegisterKeys);
  VIEW_SEAM_bUnregisterKeys_Install(&U_KEYBOARD_bUnregisterKeys);
  VIEW_SEAM_vRegisterBannerMenu_Install(&vRegisterBannerMenu);
  VIEW_SEAM_vDrawBanner_Install(&vDrawBanner);
  T_KEYBOARD_vMain_Install(&T_KEYBOARD_vTask);
  // The LS switch-off hook is served by the keyboard module's switch-off routine.
  LS_bSwitchOff_Install(&T_KEYBOARD_bSwitchOff);
  T_MENU_vMain_Install(&T_MENU_vTask);
  T_INFO_vMain_Install(&T_INFO_vTask);
  T_INFO_u8ConvertAlphaVector_Install(&T_INFO_u8PaletteAlpha);
  T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin_Install(&T_INFO_u32SonarYOrigin);
  T_BUTTON_vMain_Install(&T_BUTTON_vTask);
  // The four display hooks route the power-key menu's run, key, new-data and close events to the
  // display-menu handlers.
  T_DISPLAY_vRunSystemMenus_Install(&T_DISPLAY_MENU_vRunSystem);
  T_DISPLAY_vPowerKeyMenuKey_Install(&T_DISPLAY_MENU_vKey);
  T_DISPLAY_vPowerKeyMenuNewData_Install(&T_DISPLAY_MENU_vNewData);
  T_DISPLAY_vClosePowerKeyMenu_Install(&T_DISPLAY_MENU_vClose);
}
