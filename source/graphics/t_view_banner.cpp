// The blinking banners over every view: the simulation, point-of-sale and
// playback banner of those system states, and the banner of a running sonar
// or autopilot recording. Both share layer SIMULATION_MESSAGE_LAYER and a
// one-second timer that counts the visible and hidden phases.
#include <stdio.h>

#include "source/common/language.h"
#include "source/common/ping_types.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view.h"
#include "source/graphics/t_view_int.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "data/icons.h"

namespace {

// Phase lengths in seconds: without and with a recording running.
constexpr U32 BANNER_VISIBLE_S = 3;
constexpr U32 BANNER_HIDDEN_S = 8;
constexpr U32 RECORDING_VISIBLE_S = 2;
constexpr U32 RECORDING_HIDDEN_S = 3;
// Each phase length is a number of ticks of this period. T_VIEW_vHandleSimTimer adds one to
// s_u32Seconds per tick. With no recording the banner cycles every 11 s (3 shown, 8 hidden); while
// a recording runs it cycles every 5 s (2 shown, 3 hidden).
constexpr U32 BANNER_TICK_MS = 1000;

// The autopilot's active item is shown with at most this many characters.
constexpr size_t AUTOPILOT_TEXT_CHARS = 12;

#define VIEW_BANNER_SETTING_TEXT "/Simulation Playback Messages"
// The same text fills every language slot. T_VIEW_vBannerRunSystem hands this array to the
// database when it has to create the banner setting key.
const char* const s_apcBannerSettingText[NUMBER_OF_LANGUAGES] = {
    VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT,
    VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT,
    VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT,
    VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT,
    VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT,
    VIEW_BANNER_SETTING_TEXT, VIEW_BANNER_SETTING_TEXT,
};

// All of it belongs to the view task.
TIMER_INFO* s_pSimMessageTimer = nullptr;
BOOLEAN s_bDisplaySimMessage = FALSE;  // the banner is in its visible phase
// Counts ticks since the last phase switch or start; reset to 0 on each.
U32 s_u32Seconds = 0;
// Only super users read this from the banner key; for everyone else it is forced to TRUE.
BOOLEAN s_bSimPlaybackMsgEnabled = TRUE;
S32 s_state = STATE_STARTUP;
// One flag per recording source; while either is set the state banner is left alone.
BOOLEAN s_bSonarRecordDispInProgress = FALSE;
BOOLEAN s_bSternixRecordDispInProgress = FALSE;
// These choose whose text the recording banner shows. When both recordings run they swap at each
// return to the visible phase.
BOOLEAN s_bShowSonarRecMsg = FALSE;
BOOLEAN s_bShowSternixRecMsg = FALSE;

bool bBannerState(S32 state) {
  return state == STATE_POINT_OF_SALE || state == STATE_SIMULATION || state == STATE_PLAYBACK;
}

// This also picks the recording phase lengths in T_VIEW_vHandleSimTimer, checked again on every
// tick.
bool bRecording(void) { return s_bSonarRecordDispInProgress || s_bSternixRecordDispInProgress; }

void vRequestPage(void) { T_VIEW_vRequestPage(); }

void vStartTimer(void) {
  // The timer is allocated once and reused; stopping it does not free it.
  if (s_pSimMessageTimer == nullptr) s_pSimMessageTimer = L_TIMER_Allocate();
  if (s_pSimMessageTimer == nullptr) {
    // s_bDisplaySimMessage is still set TRUE by the caller, so the banner is drawn but never
    // blinks.
    log_me("VIEW: no timer for the banner; it stays up\n");
    return;
  }
  (void)L_TIMER_Start(s_pSimMessageTimer, BANNER_TICK_MS, BANNER_TICK_MS, SEMA_TIMER_SIM_MSG);
}

void vStopTimer(void) {
  if (s_pSimMessageTimer != nullptr) (void)L_TIMER_Stop(s_pSimMessageTimer);
}

// The text in the current language of a text record, or null.
const char* pcText(DB_TEXT_RECORD pRecord) {
  if (pRecord == nullptr) return nullptr;
  // The language slot may itself be null, which also means no banner.
  return pRecord[nCurrentLanguage()];
}

U16 u16BoxWidth(const BITMAP* pBitmap, U32 u32Content) {
  const S32 s32Limit = pBitmap->pixels_wide - 10;
  // The box is held to the page width minus 10, and a negative result becomes 0. For example, on a
  // page 800 wide, content 900 gives 790 and content 300 stays 300.
  const S32 s32Width = (S32)u32Content < s32Limit ? (S32)u32Content : s32Limit;
  return s32Width > 0 ? (U16)s32Width : (U16)0;
}

// The state banner's text over a view: the view's text for the system
// state; null for none.
const char* pcStateBannerText(LAYER_ID view) {
  BOOLEAN bDemoHides = FALSE;
  // This key hides the state banner in every state.
  if (H_DATABASE_bFetchBoolean(VIEW_KEY_POS_NO_BANNER, &bDemoHides) && bDemoHides) return nullptr;
  // A view that is hidden or unregistered gets no banner.
  const LAYER_ITEM* pView = T_VIEW_pFindShownListNode(view);
  if (pView == nullptr) return nullptr;
  const char* pcMessage = nullptr;
  if (s_state == STATE_POINT_OF_SALE) {
    pcMessage = pcText(pView->pPOSString);
  } else if (s_state == STATE_PLAYBACK) {
    U32 u32Mode = 0;
    // The three paused modes replace the view's playback text with a fixed one. A failed fetch
    // falls back to the view's text.
    if (H_DATABASE_bFetchU32(VIEW_KEY_PLAYBACK_MODE, &u32Mode) &&
        (u32Mode == PLAYBACK_MODE_PAUSED || u32Mode == PLAYBACK_MODE_PAUSED_BEGIN ||
         u32Mode == PLAYBACK_MODE_PAUSED_END)) {
      pcMessage = "Playback Paused";
    } else {
      pcMessage = pcText(pView->pPlaybackString);
    }
  } else if (s_state == STATE_SIMULATION) {
    pcMessage = pcText(pView->pSimString);
  }
  return pcMessage;
}

bool bStateBanner(const BITMAP* pBitmap, LAYER_ID view, VIEW_BANNER* pBanner) {
  const char* pcMessage = pcStateBannerText(view);
  if (pcMessage == nullptr) return false;
  // Text longer than acText is cut to fit.
  snprintf(pBanner->acText, sizeof pBanner->acText, "%s", pcMessage);
  pBanner->pFont = std_16x17_font_def_ptr;
  // The text's pixel width plus 9, then clipped; for example, 120 px of text gives a 129-wide box.
  pBanner->u16Width = u16BoxWidth(pBitmap, G_STRING_u32GetWidth(pBanner->pFont, pBanner->acText) + 9);
  pBanner->pLeftIcon = nullptr;
  return true;
}

// The recording banner: the autopilot's active item or "Recording".
bool bRecordingBanner(const BITMAP* pBitmap, LAYER_ID view, VIEW_BANNER* pBanner) {
  if (T_VIEW_pFindShownListNode(view) == nullptr) return false;
  if (s_bShowSternixRecMsg) {
    char acText[AUTOPILOT_TEXT_CHARS + 1] = {};
    T_KEELAR_vGetActiveStr(acText);
    // Forces the autopilot text to at most 12 characters.
    acText[AUTOPILOT_TEXT_CHARS] = '\0';
    snprintf(pBanner->acText, sizeof pBanner->acText, "%s", acText);
  } else if (s_bShowSonarRecMsg) {
    snprintf(pBanner->acText, sizeof pBanner->acText, "%s", "Recording");
  } else {
    return false;
  }
  pBanner->pFont = std_16x17_font_def_ptr;
  const U32 u32Content =
      G_STRING_u32GetWidth(pBanner->pFont, pBanner->acText) + G_ICON_u32GetWidth(&rec_active_icon) + 15;
  pBanner->u16Width = u16BoxWidth(pBitmap, u32Content);
  pBanner->pLeftIcon = &remind_rec_icon;
  return true;
}

void vDrawBanner(BITMAP* pBitmap, const VIEW_BANNER& banner) {
  VIEW_SEAM_vDrawBanner(pBitmap, banner.acText, banner.pFont, banner.u16Width, banner.pLeftIcon);
}

void T_VIEW_vDrawSimMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  // The layer stays registered through both phases, so visibility rests on this flag alone. The
  // text is chosen per view at draw time.
  if (!s_bDisplaySimMessage) return;
  VIEW_BANNER banner{};
  if (bStateBanner(pBitmap, pWindowSpec->currentLayer, &banner)) vDrawBanner(pBitmap, banner);
}

void T_VIEW_vDrawRecordingMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (!s_bDisplaySimMessage) return;
  VIEW_BANNER banner{};
  if (bRecordingBanner(pBitmap, pWindowSpec->currentLayer, &banner)) vDrawBanner(pBitmap, banner);
}

// The draw function of the banner layer, null while none is registered.
DRAW_FUNCTION* s_pfnBanner = nullptr;

void vRegisterBanner(DRAW_FUNCTION* pfnDraw) {
  // Kept so that T_VIEW_bBannerInForce knows which banner is registered. USED_BY_ALL makes the
  // compositor draw it as an overlay over every view.
  s_pfnBanner = pfnDraw;
  (void)U_VIEW_bRegisterLayer(pfnDraw, SIMULATION_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void vUnregisterBanner(void) {
  (void)U_VIEW_bUnRegisterLayer(SIMULATION_MESSAGE_LAYER);
  s_pfnBanner = nullptr;
}

void T_VIEW_vStartSimDisplay(void) {
  // Every start opens a fresh visible phase, so the banner appears at once.
  vStartTimer();
  vRegisterBanner(T_VIEW_vDrawSimMessage);
  s_u32Seconds = 0;
  s_bDisplaySimMessage = TRUE;
  vRequestPage();
}

void T_VIEW_vStopSimDisplay(void) {
  vStopTimer();
  vUnregisterBanner();
  s_bDisplaySimMessage = FALSE;
  vRequestPage();
}

void T_VIEW_vStartRecordingDisplay(void) {
  // T_VIEW_bBannerNotice calls this before setting its own in-progress flag, so this test sees
  // only the other source. A second recording therefore keeps the banner already up. Setting the
  // flag first would make every start return here and nothing would be registered.
  if (bRecording()) return;
  // A non-null timer means a banner may be up. It is taken down and a page is requested before the
  // recording banner replaces it.
  if (s_pSimMessageTimer != nullptr) {
    vStopTimer();
    vUnregisterBanner();
    s_bDisplaySimMessage = FALSE;
    vRequestPage();
  }
  vStartTimer();
  vRegisterBanner(T_VIEW_vDrawRecordingMessage);
  s_u32Seconds = 0;
  s_bDisplaySimMessage = TRUE;
  vRequestPage();
}

void T_VIEW_vStopRecordingDisplay(void) {
  // Callers clear their own flag first, so the banner stays while the other source still records.
  if (bRecording()) return;
  vStopTimer();
  vUnregisterBanner();
  s_bDisplaySimMessage = FALSE;
  // When the recording ends, the state banner returns if the state and the setting call for it.
  if (bBannerState(s_state) && s_bSimPlaybackMsgEnabled) T_VIEW_vStartSimDisplay();
  vRequestPage();
}

// The state banner follows the state and the setting; while a recording
// banner is up it is left alone (it comes back when the recording ends).
void vFollowState(bool bShow) {
  // Start and stop requests made during a recording are dropped; T_VIEW_vStopRecordingDisplay
  // restores the state banner afterwards.
  if (bRecording()) return;
  if (bShow) {
    T_VIEW_vStartSimDisplay();
  } else {
    T_VIEW_vStopSimDisplay();
  }
}

}  // namespace

BOOLEAN T_VIEW_bBannerInForce(const BITMAP* pBitmap, LAYER_ID view, VIEW_BANNER* pBanner) {
  if (pBitmap == nullptr || pBanner == nullptr) return FALSE;
  // The same texts and widths as the draw functions, but the visible or hidden phase is not
  // consulted.
  if (s_pfnBanner == T_VIEW_vDrawSimMessage) return bStateBanner(pBitmap, view, pBanner) ? TRUE : FALSE;
  if (s_pfnBanner == T_VIEW_vDrawRecordingMessage) return bRecordingBanner(pBitmap, view, pBanner) ? TRUE : FALSE;
  return FALSE;
}

void T_VIEW_vBannerInit(void) {
  // The timer, the recording flags and the tick count keep their values.
  s_pfnBanner = nullptr;
  s_bDisplaySimMessage = FALSE;
  s_bSimPlaybackMsgEnabled = TRUE;
  s_state = STATE_STARTUP;
}

void T_VIEW_vBannerRunSystem(void) {
  BOOLEAN bSuperUser = FALSE;
  // Only a super user gets the setting and its menu.
  if (H_DATABASE_bFetchBoolean(VIEW_KEY_SUPER_USER, &bSuperUser) && bSuperUser) {
    BOOLEAN bEnabled = TRUE;
    // A missing key is created as enabled, with the setting texts.
    if (!H_DATABASE_bFetchBoolean(VIEW_KEY_BANNERS, &bEnabled)) {
      bEnabled = TRUE;
      (void)H_DATABASE_bUpdateEverythingU32(VIEW_KEY_BANNERS, TRUE, P_NORMAL, D_UNSIGNED32, s_apcBannerSettingText,
                                            DB_NO_TIMEOUT);
    }
    s_bSimPlaybackMsgEnabled = bEnabled ? TRUE : FALSE;
    VIEW_SEAM_vRegisterBannerMenu();
    (void)H_DATABASE_bRegisterForDataWithConditions(VIEW_KEY_BANNERS, M_VIEW, TRUE, FALSE, FALSE);
  } else {
    s_bSimPlaybackMsgEnabled = TRUE;
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(VIEW_KEY_STATE, M_VIEW, TRUE, FALSE, FALSE);
  // The recording banners follow these two.
  (void)H_DATABASE_bRegisterForDataWithConditions(VIEW_KEY_SONAR_RECORDING, M_VIEW, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(VIEW_KEY_AUTOPILOT_RECORDING, M_VIEW, TRUE, FALSE, FALSE);
  S32 state = STATE_STARTUP;
  // If the fetch fails, the state stays at its last value.
  if (H_DATABASE_bFetchS32(VIEW_KEY_STATE, &state)) s_state = state;
  if (bBannerState(s_state) && s_bSimPlaybackMsgEnabled) vFollowState(true);
}

void T_VIEW_vHandleSimTimer(void) {
  ++s_u32Seconds;
  const bool bRec = bRecording();
  const U32 u32Visible = bRec ? RECORDING_VISIBLE_S : BANNER_VISIBLE_S;
  const U32 u32Hidden = bRec ? RECORDING_HIDDEN_S : BANNER_HIDDEN_S;
  // For example, with no recording and the banner visible: ticks 1 and 2 return, and tick 3 hides
  // it. Eight more ticks then show it again.
  if (s_bDisplaySimMessage) {
    if (s_u32Seconds < u32Visible) return;
    s_bDisplaySimMessage = FALSE;
  } else {
    if (s_u32Seconds < u32Hidden) return;
    // With both recordings running, each return to the visible phase swaps the text: sonar, then
    // autopilot, then sonar.
    if (s_bSonarRecordDispInProgress && s_bSternixRecordDispInProgress) {
      const BOOLEAN bSonarWasLast = s_bShowSonarRecMsg;
      s_bShowSternixRecMsg = bSonarWasLast ? TRUE : FALSE;
      s_bShowSonarRecMsg = bSonarWasLast ? FALSE : TRUE;
    } else if (s_bSonarRecordDispInProgress) {
      s_bShowSonarRecMsg = TRUE;
      s_bShowSternixRecMsg = FALSE;
    } else if (s_bSternixRecordDispInProgress) {
      s_bShowSternixRecMsg = TRUE;
      s_bShowSonarRecMsg = FALSE;
    }
    s_bDisplaySimMessage = TRUE;
  }
  // The count is reset and a page is requested only on a phase switch.
  s_u32Seconds = 0;
  vRequestPage();
}

BOOLEAN T_VIEW_bBannerNotice(FOURCHARID key, U32 u32Value) {
  if (key == VIEW_KEY_SONAR_RECORDING) {
    // Any nonzero value counts as a sonar recording. The autopilot key counts only the value 1.
    if (u32Value != 0) {
      T_VIEW_vStartRecordingDisplay();
      s_bSonarRecordDispInProgress = TRUE;
      // If the autopilot is already recording, the timer's alternation decides the text, so sonar
      // does not take over at once.
      if (!s_bSternixRecordDispInProgress) {
        s_bShowSonarRecMsg = TRUE;
        s_bShowSternixRecMsg = FALSE;
      }
    } else {
      s_bSonarRecordDispInProgress = FALSE;
      T_VIEW_vStopRecordingDisplay();
    }
    return TRUE;
  }
  if (key == VIEW_KEY_AUTOPILOT_RECORDING) {
    if (u32Value == 1) {
      T_VIEW_vStartRecordingDisplay();
      s_bSternixRecordDispInProgress = TRUE;
      if (!s_bSonarRecordDispInProgress) {
        s_bShowSternixRecMsg = TRUE;
        s_bShowSonarRecMsg = FALSE;
      }
    } else {
      s_bSternixRecordDispInProgress = FALSE;
      T_VIEW_vStopRecordingDisplay();
    }
    return TRUE;
  }
  if (key == VIEW_KEY_STATE) {
    const bool bWasIn = bBannerState(s_state);
    s_state = (S32)u32Value;
    const bool bIsIn = bBannerState(s_state);
    // Only moves into or out of the banner states start or stop the banner. Going from simulation
    // to playback keeps it running, and the new text is picked at draw time from s_state.
    if (s_bSimPlaybackMsgEnabled && bWasIn != bIsIn) vFollowState(bIsIn);
    return TRUE;
  }
  if (key == VIEW_KEY_BANNERS) {
    s_bSimPlaybackMsgEnabled = u32Value != 0 ? TRUE : FALSE;
    // Outside the banner states the setting is only stored; it takes effect at the next state
    // change.
    if (bBannerState(s_state)) vFollowState(s_bSimPlaybackMsgEnabled);
    return TRUE;
  }
  // Any other key is left to the caller's other handlers.
  return FALSE;
}
