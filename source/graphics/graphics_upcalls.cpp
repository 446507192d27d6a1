// Defaults of the graphics library's upward calls.
#include "source/graphics/graphics_upcalls.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "source/lsvc/lsvc.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_truetype.h"
#include "source/graphics/t_display.h"
#include "source/graphics/t_view.h"
#include "source/graphics/t_viewkey.h"

// Registers no keys whatever the arguments and traces every call with the owner's mailbox and key
// mask; FALSE reports that nothing was registered.
L_UPCALL_DEFINE(BOOLEAN, U_KEYBOARD_bRegisterKeys,
                (MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccelerate,
                 CURSOR_MODE cursorMode, KEY_USAGE usage),
                (mboxOwner, u32Keys, state, bRepeat, bAccelerate, cursorMode, usage)) {
  (void)state;
  (void)bRepeat;
  (void)bAccelerate;
  (void)cursorMode;
  (void)usage;
  log_me("U_KEYBOARD_bRegisterKeys: no keyboard task (mailbox %d, keys 0x%x)", (int)mboxOwner, (unsigned)u32Keys);
  return FALSE;
}

// ------------------------------------------------------------ display task's power-key menu
L_UPCALL_DEFINE(void, T_DISPLAY_vRunSystemMenus, (void), ()) {
  // Traced on every call, unlike the frequent defaults below that trace only once.
  log_me("T_DISPLAY_vRunSystemMenus: no menus, no Video Out item");
}
// The key changes nothing; the only effect is signalling SEMA_KEYCLICK_GOOD.
L_UPCALL_DEFINE(void, T_DISPLAY_vPowerKeyMenuKey, (const MSG_KEY_CHANGE* pMsg), (pMsg)) {
  (void)pMsg;
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
// Data and close messages for the power-key menu are ignored.
L_UPCALL_DEFINE(void, T_DISPLAY_vPowerKeyMenuNewData, (const MESSAGE_NEW_DATA* pMsg), (pMsg)) { (void)pMsg; }
L_UPCALL_DEFINE(void, T_DISPLAY_vClosePowerKeyMenu, (void), ()) {}

// A default that runs often traces only its first call.
#define TRACE_ONCE(...)                                   \
  do {                                                    \
    static std::atomic<bool> s_bTraced{false};            \
    if (!s_bTraced.exchange(true)) log_me(__VA_ARGS__);   \
  } while (0)

// ------------------------------------------------------------ menu client
L_UPCALL_DEFINE(void, VIEW_SEAM_vRegisterViewsMenuItem,
                (LAYER_ID layer, FOURCHARID fcidDisplay, DB_TEXT_RECORD pString), (layer, fcidDisplay, pString)) {
  (void)fcidDisplay;
  (void)pString;
  // Each registration is traced with its layer, so every layer that asked for a Views item shows
  // up in the trace.
  log_me("VIEW: no menu task; no Views item for layer %d", (int)layer);
}
L_UPCALL_DEFINE(void, VIEW_SEAM_vUnregisterViewsMenuItem, (DB_TEXT_RECORD pString), (pString)) {
  (void)pString;
  // TRACE_ONCE gives each use its own static flag; the atomic exchange lets exactly one caller,
  // from any task, see false and trace. Later calls to this default stay silent.
  TRACE_ONCE("VIEW: no menu task; no Views item to remove");
}
L_UPCALL_DEFINE(void, VIEW_SEAM_vRegisterSplitMenus,
                (LAYER_ID layer, SPLIT_WINDOW_TYPE eSide, FOURCHARID fcidSplitControl),
                (layer, eSide, fcidSplitControl)) {
  (void)fcidSplitControl;
  // Traced per layer and side on every call; the control identifier is dropped.
  log_me("VIEW: no menu task; no split menu for layer %d side %d", (int)layer, (int)eSide);
}
L_UPCALL_DEFINE(void, VIEW_SEAM_vUnregisterSplitMenus, (LAYER_ID layer, SPLIT_WINDOW_TYPE eSide), (layer, eSide)) {
  (void)layer;
  (void)eSide;
  // Removal is traced once only, because the flag is shared by all layers and sides.
  TRACE_ONCE("VIEW: no menu task; no split menu to remove");
}
L_UPCALL_DEFINE(void, VIEW_SEAM_vRegisterBannerMenu, (void), ()) {
  // Traced on every call, since this default has no TRACE_ONCE.
  log_me("VIEW: no menu task; no Simulation Playback Messages item");
}
L_UPCALL_DEFINE(void, VIEW_SEAM_vRegisterSnapshotMenu, (void), ()) {
  // Only the first request is traced; no menu item is created.
  TRACE_ONCE("VIEW: no Accessories tab; no Screen Snapshot item");
}

// ------------------------------------------------------------ dialog drawing
L_UPCALL_DEFINE(void, VIEW_SEAM_vDrawBanner,
                (BITMAP* pBitmap, const char* pcText, const FONT_DEF* pFont, U16 u16Width, const ICON* pLeftIcon),
                (pBitmap, pcText, pFont, u16Width, pLeftIcon)) {
  (void)pBitmap;
  (void)pFont;
  (void)u16Width;
  (void)pLeftIcon;
  // Nothing is drawn. A null text is traced as an empty string, and only the first banner's text
  // reaches the trace.
  TRACE_ONCE("VIEW: no dialog drawing; banner \"%s\" not drawn", pcText != nullptr ? pcText : "");
}

// ------------------------------------------------------------ readout task
// The dimming needs the alpha of the palette in use even without readouts.
L_UPCALL_DEFINE(U8, T_INFO_u8ConvertAlphaVector, (U32 u32AlphaVector), (u32AlphaVector)) {
  // Starts at 0, which selects the low byte unless the fetch stores 2 or 3.
  U32 palette = 0;
  (void)H_DATABASE_bFetchU32(FCID("SPAL"), &palette);
  if (palette == 2) return (U8)(u32AlphaVector >> 8);
  if (palette == 3) return (U8)(u32AlphaVector >> 16);
  return (U8)u32AlphaVector;
}
L_UPCALL_DEFINE(U32, T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin, (SPLIT_WINDOW_TYPE eSide), (eSide)) {
  (void)eSide;
  return 0;
}

// ------------------------------------------------------------ NMEA 2000 data and gauges
L_UPCALL_DEFINE(BOOLEAN, NMEA2kSource_bInit, (void), ()) {
  // Traced on every call; FALSE reports that no source registry was started.
  log_me("VIEW: no NMEA 2000 source registry");
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, GUI_bStart, (void), ()) {
  // FALSE reports that the views were not started; traced on every call.
  log_me("VIEW: no NMEA 2000 views");
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, GUI_bRunStart, (void), ()) {
  // Traced on every call; FALSE reports that no views were registered.
  log_me("VIEW: no NMEA 2000 views to register");
  return FALSE;
}
// New data, ticks, redraws and slot resets are ignored by these empty defaults.
L_UPCALL_DEFINE(void, GUI_vHandleNewData, (const MESSAGE_NEW_DATA* pMsg), (pMsg)) { (void)pMsg; }
L_UPCALL_DEFINE(void, GUI_OnTick, (void), ()) {}
L_UPCALL_DEFINE(void, GUI_vSetRedrawStaticPart, (void), ()) {}
L_UPCALL_DEFINE(void, GUI_vRestoreSlotsDefault, (void), ()) {}
// Only registration of gateway menus is traced; unregistration and the NMEA 2000 unit calls do
// nothing.
L_UPCALL_DEFINE(void, GUI_vRegisterGatewayMenus, (void), ()) { log_me("VIEW: no gateway menus"); }
L_UPCALL_DEFINE(void, GUI_vUnRegisterGatewayMenus, (void), ()) {}
L_UPCALL_DEFINE(void, GUI_vRegisterNMEA2KUnits, (void), ()) {}
L_UPCALL_DEFINE(void, GUI_vUnRegisterNMEA2KUnits, (void), ()) {}
// The registration flag is dropped, so no view visibility is tracked or saved.
L_UPCALL_DEFINE(void, GUI_vSetViewRegisteration, (LAYER_ID layer, BOOLEAN bRegistered), (layer, bRegistered)) {
  (void)layer;
  (void)bRegistered;
}
L_UPCALL_DEFINE(void, GUI_vSaveN2KViewsVisibility, (void), ()) {}

// ------------------------------------------------------------ other subsystems
L_UPCALL_DEFINE(void, T_NAV_vUnRegisterSnapshotPreviewLayer, (void), ()) {}
// The freeze request is ignored.
L_UPCALL_DEFINE(void, T_CHART_3D_vToggleDisplayUpdateFreeze, (BOOLEAN bFreeze), (bFreeze)) { (void)bFreeze; }
// Yields an empty string so a caller can print the result as is. A null buffer is skipped, and
// only the first call is traced.
L_UPCALL_DEFINE(void, T_KEELAR_vGetActiveStr, (char* pcText), (pcText)) {
  TRACE_ONCE("VIEW: no autopilot link; no active item");
  if (pcText != nullptr) pcText[0] = '\0';
}

// ------------------------------------------------------------ polygon fill
L_UPCALL_DEFINE(U32, gr_PolyFillAddVertices, (GL_POLYFILL* fill, const SINT* vertices, SINT count),
                (fill, vertices, count)) {
  (void)fill;
  (void)vertices;
  // Returns GR_STATUS_SUCCESS although no edge is added, so a caller sees success rather than
  // GR_STATUS_EDGE_TABLE_FULL or a cancel. Only the first call's vertex count is traced.
  TRACE_ONCE("gr_PolyFillAddVertices: no chart engine; %d vertices not filled", (int)count);
  return GR_STATUS_SUCCESS;
}

// ------------------------------------------------------------ installation
namespace {

// Step 1 of the platform set-up: the icon palette points at the system
// colour table from entry 80, and TrueType text gets its face and cache.
void vSetupGraphics(void) {
  // The palette starts at entry 80 of the system colour table rather than at its first entry.
  G_ICON_vSetIconPalette(gCOLOR_pcolColorTable + 80);
  // A failure is only traced and set-up goes on; text then draws nothing.
  if (!G_TRUETYPE_bInit()) log_me("graphics: TrueType text not available");
}

}  // namespace

// Installs the platform's graphics set-up step and the mains of the display, view and view-key
// tasks. It only installs them and runs none of them.
void GRAPHICS_vInstall(void) {
  H_PLATFORM_vSetupGraphics_Install(&vSetupGraphics);
  T_DISPLAY_vMain_Install(&T_DISPLAY_vTask);
  T_VIEW_vMain_Install(&T_VIEW_vTask);
  T_VIEWKEY_vMain_Install(&T_VIEWKEY_vTask);
}

L_UPCALL_DEFINE(BOOLEAN, VIEW_SEAM_bUnregisterKeys, (MBOX mboxOwner, U32 u32Keys), (mboxOwner, u32Keys)) {
  (void)mboxOwner;
  (void)u32Keys;
  // FALSE on every call, traced never: no keys are held to unregister.
  return FALSE;
}
// No view is taken over, which is reported as NO_VIEW_PRIORITY.
L_UPCALL_DEFINE(LAYER_ID, T_GATEWAY_NAV_eUsurpedView, (void), ()) { return NO_VIEW_PRIORITY; }
// An empty thumbnail list. The find defaults below return THUMBNAIL_NONE and never write the name
// or position, so the caller's buffers keep their contents.
L_UPCALL_DEFINE(U32, T_MMC_u32ThumbNailsInList, (void), ()) { return 0; }
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindFirstThumbNail, (char* pcName, U32* pu32Position),
                (pcName, pu32Position)) {
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindLastThumbNail, (char* pcName, U32* pu32Position), (pcName, pu32Position)) {
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindNextThumbNail, (const char* pcCurrent, char* pcName, U32* pu32Position),
                (pcCurrent, pcName, pu32Position)) {
  (void)pcCurrent;
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindPreviousThumbNail,
                (const char* pcCurrent, char* pcName, U32* pu32Position), (pcCurrent, pcName, pu32Position)) {
  (void)pcCurrent;
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindFirstThumbNailImage, (char* pcName, U32* pu32Position),
                (pcName, pu32Position)) {
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindLastThumbNailImage, (char* pcName, U32* pu32Position),
                (pcName, pu32Position)) {
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindNextThumbNailImage, (const char* pcCurrent, char* pcName, U32* pu32Position),
                (pcCurrent, pcName, pu32Position)) {
  (void)pcCurrent;
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindPreviousThumbNailImage,
                (const char* pcCurrent, char* pcName, U32* pu32Position), (pcCurrent, pcName, pu32Position)) {
  (void)pcCurrent;
  (void)pcName;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(THUMBNAIL_TYPE, T_MMC_eFindLatestThumbnail, (char* pcName, THUMBNAIL_TYPE eType, U32* pu32Position),
                (pcName, eType, pu32Position)) {
  (void)pcName;
  (void)eType;
  (void)pu32Position;
  return THUMBNAIL_NONE;
}
L_UPCALL_DEFINE(BOOLEAN, T_MMC_bOpenPlaybackFile, (BOOLEAN bOpen, const char* pcName), (bOpen, pcName)) {
  // Traced on every call with the name (empty if null) and whether it was to be opened or closed;
  // FALSE because no file is opened or closed.
  log_me("VIEW: no sonar playback; %s not %s", pcName != nullptr ? pcName : "", bOpen ? "opened" : "closed");
  return FALSE;
}
// Marks nothing; only the first press is traced.
L_UPCALL_DEFINE(void, T_NAV_vHandleMark, (void), ()) { TRACE_ONCE("VIEW: no navigation; MARK marks nothing"); }
L_UPCALL_DEFINE(void, VIEW_SEAM_vCreateReviewMenu, (LAYER_ID view), (view)) {
  // No menu is created for any view; only the first request is traced.
  TRACE_ONCE("VIEW: no menu task; no quick-access menu for view %d", (int)view);
}
L_UPCALL_DEFINE(BOOLEAN, VIEW_SEAM_bRegisterReviewMenuItem, (const REVIEW_MENU_ITEM* pItem), (pItem)) {
  (void)pItem;
  TRACE_ONCE("VIEW: no menu task; review menu items not registered");
  // FALSE reports that the item was not registered; only the first call is traced.
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, VIEW_SEAM_bUnregisterReviewMenuItem, (DB_TEXT_RECORD pText, LAYER_ID view), (pText, view)) {
  (void)pText;
  (void)view;
  // FALSE for every item and view, with no trace.
  return FALSE;
}
L_UPCALL_DEFINE(void, VIEW_SEAM_vFormatTimeAndDate, (U32 u32Time, char* pcTime, char* pcDate),
                (u32Time, pcTime, pcDate)) {
  TRACE_ONCE("VIEW: no readouts; review times in UTC without a date");
  // Seconds within the day, read as UTC. For u32Time 90061, t is 90061 % 86400 = 3661, which
  // prints as 01:01:01.
  const U32 t = u32Time % 86400;
  // t / 3600 is at most 23, so the text is always eight characters plus the terminator, within the
  // limit of 20 bytes.
  if (pcTime != nullptr) snprintf(pcTime, 20, "%02u:%02u:%02u", (unsigned)(t / 3600), (unsigned)(t / 60 % 60), (unsigned)(t % 60));
  // The date is left empty when a buffer is given.
  if (pcDate != nullptr) pcDate[0] = '\0';
}
L_UPCALL_DEFINE(void, VIEW_SEAM_vFormatPosition,
                (S32 s32LatitudeMM, S32 s32LongitudeMM, char* pcLatitude, char* pcLongitude),
                (s32LatitudeMM, s32LongitudeMM, pcLatitude, pcLongitude)) {
  (void)s32LatitudeMM;
  (void)s32LongitudeMM;
  TRACE_ONCE("VIEW: no readouts; review positions left blank");
  // Both positions are emptied and the millimetre inputs are ignored; each null buffer is skipped
  // on its own.
  if (pcLatitude != nullptr) pcLatitude[0] = '\0';
  if (pcLongitude != nullptr) pcLongitude[0] = '\0';
}
