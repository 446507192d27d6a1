// The review view's sonar states: a recording running and a recording
// played back. The recording itself belongs to the processing task (it
// follows CSRE) and the card task; the playback reader belongs to the ping
// task (it follows CCST and CPSP). This part keeps the keys that drive
// them, the playback mode and its speed menu, and draws the two states.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "source/common/language.h"
#include "data/icons.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view.h"
#include "source/graphics/t_view_review_int.h"
#include "source/graphics/u_fonts.h"

namespace review_play {

namespace {

// Every language slot gets the same English text, so each language shows these strings
// untranslated.
#define PLAY_TEXT(name, text)                                                                    \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
PLAY_TEXT(s_txtStopRecording, "Stop Recording");
PLAY_TEXT(s_txtStopPlayback, "Stop Playback");
PLAY_TEXT(s_txtPlaybackSpeed, "Playback Speed");
PLAY_TEXT(s_txtPingRate, "Pings Per Second");
PLAY_TEXT(s_txtAuto, "Auto");
// The ping-rate bar's limits, handed out with the SRPS key by nMenuItems.
const MENU_LIMITS s_pingRateLimits = {U_NONE, 1.0f, 11.0f, 1.0f};

constexpr FOURCHARID KEY_CSRE = FCID("CSRE");
constexpr FOURCHARID KEY_CPSP = FCID("CPSP");
constexpr FOURCHARID KEY_CPSM = FCID("CPSM");
constexpr FOURCHARID KEY_CCST = FCID("CCST");
// Written in vEnterPlayback with the played recording's start date-time.
constexpr FOURCHARID KEY_CRST = FCID("CRST");

// The figures of the recording or playback shown, guarded by s_lock (the
// view task draws them, the card task's start message and the menu task's
// state changes write them).
std::mutex s_lock;
// Zero means no start time is known, and Figures then marks the time as invalid so vDrawInfo
// leaves the time cell blank.
U32 s_u32RecordStartDateTime = 0;
U32 s_u32CardAvailableKB = 0;
U32 s_u32CardSizeKB = 0;
// vRecordingStarted fills this with at most 8 characters of the message's file name.
char s_sRecordFilename[14] = " ";
U8 s_u8DeviceNumber = 0;
// A null header in vEnterPlayback leaves this zeroed, so the total time and size are 0 and the
// time shows as invalid.
SONAR_RECORD_THUMB_HEADER s_played{};  // the header of the recording played back
char s_acPlayedName[THUMBNAIL_NAME_SIZE] = {};

// The CCST state from before playback, saved in vEnterPlayback and written back by vLeavePlayback;
// it keeps its old value when CCST cannot be fetched.
S32 s_s32PreviousState = STATE_NORMAL_RUN;
// The last mode passed to vModeChanged; atomic so that Figures can read it without s_lock.
std::atomic<U32> s_u32Mode{PLAYBACK_MODE_STOP};
// Index into s_aSpeedMenus, chosen by u32SpeedMenuFor; nMenuItems masks it to 0–3.
std::atomic<U32> s_u32SpeedMenu{0};

// Returns the stored value only when both the fetch and its valid flag succeed, and def otherwise;
// for example, an unset CPSP read with PLAYBACK_MODE_STOP gives STOP.
U32 u32Key(FOURCHARID key, U32 def) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, &v, &valid) && valid ? v : def;
}

// The speed menus: the modes offered, each with its icon.
const ICON* const s_apModeIcons[12] = {nullptr,
                                       &rew_icon,               // begin
                                       &rew2_active_icon,       // 4x reverse
                                       &rew1_active_icon,       // 2x reverse
                                       &playrev_active_icon,    // reverse
                                       &playrewslow_active_icon,  // slow reverse
                                       &pause_active_icon,      // pause
                                       &playslow_active_icon,   // slow forward
                                       &play_active_icon,       // forward
                                       &ffw1_active_icon,       // 2x forward
                                       &ffw2_active_icon,       // 4x forward
                                       &ffw_icon};              // end
// A contiguous run of u32Count choice values starting at u32First, each with the icon at the same
// index of s_apModeIcons; 11 slots hold the longest run.
struct SPEED_MENU {
  U32 u32First, u32Count;
  const ICON* apIcons[11];
  U32 au32Values[11];
};
SPEED_MENU s_aSpeedMenus[4];
// Menu 0 offers values 1–11 (every icon), menu 1 only value 6 (pause), menu 2 values 1–6 (begin
// through pause), and menu 3 only value 11 (end). Rebuilding writes the same data each time;
// vStart runs it before nMenuItems can read it.
void vBuildSpeedMenus(void) {
  static const U32 range[4][2] = {{1, 11}, {6, 6}, {1, 6}, {11, 1}};
  for (U32 m = 0; m < 4; ++m) {
    SPEED_MENU& s = s_aSpeedMenus[m];
    s.u32First = range[m][0];
    s.u32Count = range[m][1];
    for (U32 i = 0; i < s.u32Count; ++i) {
      s.au32Values[i] = s.u32First + i;
      s.apIcons[i] = s_apModeIcons[s.u32First + i];
    }
  }
}

// An action row used by every view; nMenuItems builds both stop items with it.
REVIEW_MENU_ITEM ActionItem(DB_TEXT_RECORD text, const ICON* icon, MENU_PRIORITY priority, MENU_ACTION_FUNC fn) {
  REVIEW_MENU_ITEM item{};
  item.eKind = REVIEW_MENU_ACTION;
  item.pText = text;
  item.pIcon = icon;
  item.priority = priority;
  item.pfnAction = fn;
  item.view = USED_BY_ALL;
  return item;
}

// ------------------------------------------------------------ drawing
void vPut(BITMAP* b, const FONT_DEF* f, COLOR c, S32 xCentre, S32 y, const char* text) {
  // Centres the text on xCentre: text 100 pixels wide at xCentre 389 starts at x 339.
  POINT at{xCentre - (S32)G_STRING_u32GetWidth(f, text) / 2, y};
  G_STRING_vPut(b, c, &at, f, text);
}

// "-1.5GB" from 1 GiB on, "-12.3MB" below 100 MiB, else "-345MB".
void vFormatSize(U32 kb, char* out, size_t n, const char* sign) {
  // 1048576 KB is 1 GiB, so 1572864 KB gives "-1.5GB", 51200 KB gives "-50.0MB" and 204800 KB
  // gives "-200MB".
  if (kb >= 1048576u) {
    snprintf(out, n, "%s%.1fGB", sign, kb / 1048576.0);
  } else if (kb < 102400u) {
    snprintf(out, n, "%s%.1fMB", sign, kb / 1024.0);
  } else {
    snprintf(out, n, "%s%.0fMB", sign, kb / 1024.0);
  }
}

// One snapshot per draw, so the info box and the progress box show the same numbers.
struct FIGURES {
  char acName[25];
  U32 u32Time;  // seconds since the epoch
  bool bTimeValid;
  S32 s32LatitudeMM, s32LongitudeMM;
  bool bPositionValid;
  U32 u32FromStartMs, u32FromStartKB;
  S64 s64RemainingMs;
  U32 u32RemainingKB;
  U64 u64TotalMs;  // of the recording (playback) or the card (recording)
  U32 u32TotalKB;
  U32 u32CurPingMs, u32AvgPingMs;
  U32 u32CardUsedKB;
};

// This depends on the reverse modes lying next to each other, from 4XREVERSE up to REVERSE_SLOW.
bool bReverse(U32 mode) { return mode >= PLAYBACK_MODE_4XREVERSE && mode <= PLAYBACK_MODE_REVERSE_SLOW; }

// The database keys are read before s_lock is taken, so the lock is never held across a database
// call. The figures of the recording or playback are then copied under the lock.
FIGURES Figures(SR_VIEW_STATE state) {
  FIGURES f{};
  f.u32FromStartMs = u32Key(FCID("CRTS"), 0);
  f.u32FromStartKB = u32Key(FCID("CRBS"), 0) / 1024;
  f.u32CurPingMs = u32Key(FCID("CRCP"), 0);
  f.u32AvgPingMs = u32Key(FCID("CRAV"), 0);
  const U32 bytesPerPing = u32Key(FCID("CRPB"), 0);
  BOOLEAN latValid = FALSE, lonValid = FALSE;
  // The position counts as valid only when both fetches succeed and both values are valid.
  f.bPositionValid = H_DATABASE_bFetchS32(FCID("ILAT"), &f.s32LatitudeMM, &latValid) && latValid &&
                     H_DATABASE_bFetchS32(FCID("ILON"), &f.s32LongitudeMM, &lonValid) && lonValid;
  std::lock_guard<std::mutex> lock(s_lock);
  if (state == SR_VIEW_PLAYBACK) {
    // The name as read from the card: its field may be full, without a
    // terminating zero.
    const char* pcName = s_played.RecordingStartWaypoint.sName;
    const size_t field = strnlen(pcName, sizeof s_played.RecordingStartWaypoint.sName);
    const char* pcDot = static_cast<const char*>(memchr(pcName, '.', field));
    // The name stops at the first dot and is cut to 24 characters: "ABC.DAT" shows as "ABC".
    snprintf(f.acName, sizeof f.acName, "%.*s", (int)(pcDot != nullptr ? (size_t)(pcDot - pcName) : field), pcName);
    f.u64TotalMs = s_played.u32TotalTimeMs;
    // The product is taken in 64 bits: 100000 pings of 50000 bytes is 5e9 bytes, which exceeds 32
    // bits.
    f.u32TotalKB = (U32)((U64)s_played.u32NumberOfPings * s_played.u32PingSizeBytes / 1024);
    const U32 mode = s_u32Mode.load();
    // When playing in reverse or in END_FILL, what remains is the way back to the start, so the
    // distance from the start is shown.
    if (mode == PLAYBACK_MODE_END_FILL || bReverse(mode)) {
      f.s64RemainingMs = f.u32FromStartMs;
      f.u32RemainingKB = f.u32FromStartKB;
    } else {
      // In forward play this can go negative if the position passes the total; vDrawInfo clamps it
      // to 0.
      f.s64RemainingMs = (S64)f.u64TotalMs - f.u32FromStartMs;
      f.u32RemainingKB = f.u32TotalKB > f.u32FromStartKB ? f.u32TotalKB - f.u32FromStartKB : 0;
    }
    // The clock shown is the recording's start time plus the whole seconds played.
    const U32 t = s_played.RecordingStartWaypoint.u32DateTime + f.u32FromStartMs / 1000;
    f.u32Time = t;
    f.bTimeValid = s_played.RecordingStartWaypoint.u32DateTime != 0;
  } else {
    snprintf(f.acName, sizeof f.acName, "%s", s_sRecordFilename);
    const U32 used = f.u32FromStartKB;
    // The space already used on the card before this recording, or 0 when the available space
    // exceeds the card size.
    f.u32CardUsedKB = s_u32CardSizeKB > s_u32CardAvailableKB ? s_u32CardSizeKB - s_u32CardAvailableKB : 0;
    // The free space left after what this recording has written so far, never below 0.
    f.u32RemainingKB = s_u32CardAvailableKB > used ? s_u32CardAvailableKB - used : 0;
    f.u32TotalKB = s_u32CardSizeKB;
    if (bytesPerPing != 0) {
      // Milliseconds of recording per KB at the average ping period, in
      // 64 bits: a large card holds more than 2^32 ms.
      const double msPerKB = (double)f.u32AvgPingMs * 1024.0 / bytesPerPing;
      // With a 100 ms average ping and 2048 bytes per ping, msPerKB is 50, so 1000 KB left gives
      // 50000 ms. When CRPB is 0, both times stay 0.
      f.s64RemainingMs = (S64)((double)f.u32RemainingKB * msPerKB);
      f.u64TotalMs = (U64)((double)s_u32CardSizeKB * msPerKB);
    }
    const U32 t = s_u32RecordStartDateTime + f.u32FromStartMs / 1000;
    f.u32Time = t;
    f.bTimeValid = s_u32RecordStartDateTime != 0;
  }
  return f;
}

// The information box: three cells to a row, two rows.
void vDrawInfo(BITMAP* b, const FIGURES& f) {
  // A box 474 by 150 pixels, with three outlines growing one pixel each, column rules every 158
  // pixels and a row rule 75 pixels down.
  const S32 x = 310, y = 410, h = 150;
  G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[128], POINT{x, y}, 474, (U32)h);
  const COLOR outline[3] = {gCOLOR_pcolColorTable[36], gCOLOR_pcolColorTable[36], gCOLOR_pcolColorTable[128]};
  for (S32 i = 1; i <= 3; ++i) G_BOX_vDraw(b, outline[i - 1], POINT{x - i, y - i}, (U32)(474 + 2 * i), (U32)(h + 2 * i));
  for (S32 c = 1; c < 3; ++c) G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[36], POINT{x + 158 * c, y}, 1, (U32)h);
  G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[36], POINT{x, y + 75}, 474, 1);
  const FONT_DEF* font = std_11x14_font_def_ptr;
  const COLOR c = gCOLOR_pcolColorTable[131];
  // Cell k's lower left corner: row 0 at y 485, row 1 at y 410.
  auto cellX = [](int k) { return 310 + 158 * (k % 3) + 79; };
  auto cellY = [](int k) { return k < 3 ? 485 : 410; };
  // The name goes in cell 0; 389 is cellX(0).
  vPut(b, font, c, 389, 485 + 28, f.acName);
  char upper[32] = "", lower[32] = "";
  if (f.bTimeValid) {
    VIEW_SEAM_vFormatTimeAndDate(f.u32Time, upper, lower);
    vPut(b, font, c, cellX(1), cellY(1) + 40, upper);
    vPut(b, font, c, cellX(1), cellY(1) + 10, lower);
  }
  if (f.bPositionValid) {
    // The time strings are cleared before the position text reuses the buffers.
    upper[0] = lower[0] = '\0';
    VIEW_SEAM_vFormatPosition(f.s32LatitudeMM, f.s32LongitudeMM, upper, lower);
    vPut(b, font, c, cellX(2), cellY(2) + 40, upper);
    vPut(b, font, c, cellX(2), cellY(2) + 10, lower);
  }
  vPut(b, font, c, cellX(3), cellY(3) + 40, "Current Ping:");
  snprintf(lower, sizeof lower, "%d mS", (int)f.u32CurPingMs);
  vPut(b, font, c, cellX(3), cellY(3) + 10, lower);
  vPut(b, font, c, cellX(4), cellY(4) + 40, "Average Ping:");
  snprintf(lower, sizeof lower, "%d mS", (int)f.u32AvgPingMs);
  vPut(b, font, c, cellX(4), cellY(4) + 10, lower);
  vPut(b, font, c, cellX(5), cellY(5) + 40, "Remaining:");
  // A negative remaining time shows as 0. The time is printed as minutes:seconds, so 125000 ms and
  // 12595 KB give "2:05 -12.3MB".
  const S64 s = (f.s64RemainingMs > 0 ? f.s64RemainingMs : 0) / 1000;
  char size[16];
  vFormatSize(f.u32RemainingKB, size, sizeof size, "-");
  snprintf(lower, sizeof lower, "%lld:%02d %s", (long long)(s / 60), (int)(s % 60), size);
  vPut(b, font, c, cellX(5), cellY(5) + 10, lower);
}

// The mode bar's two rows: seven icons for the playback modes, then the
// record and stop icons; the current mode's icon lit, the blocked
// direction's icons greyed at the begin and end pauses.
void vDrawModeBar(BITMAP* b, U32 mode) {
  // These are the unlit icons. The switch lights at most one of them; 4x and 2x share a slot, and
  // the four kinds of pause all light the pause icon.
  const ICON* row1[7] = {&rew_icon, &playrev_icon, &playrewslow_icon, &pause_icon, &playslow_icon, &play_icon, &ffw_icon};
  const ICON* row2[2] = {&rec_icon, &stop_icon};
  switch (mode) {
    case PLAYBACK_MODE_4XREVERSE: row1[0] = &rew2_active_icon; break;
    case PLAYBACK_MODE_2XREVERSE: row1[0] = &rew1_active_icon; break;
    case PLAYBACK_MODE_REVERSE: row1[1] = &playrev_active_icon; break;
    case PLAYBACK_MODE_REVERSE_SLOW: row1[2] = &playrewslow_active_icon; break;
    case PLAYBACK_MODE_PAUSED:
    case PLAYBACK_MODE_END_FILL:
    case PLAYBACK_MODE_PAUSED_BEGIN:
    case PLAYBACK_MODE_PAUSED_END: row1[3] = &pause_active_icon; break;
    case PLAYBACK_MODE_FORWARD_SLOW: row1[4] = &playslow_active_icon; break;
    case PLAYBACK_MODE_FORWARD: row1[5] = &play_active_icon; break;
    case PLAYBACK_MODE_2XFORWARD: row1[6] = &ffw1_active_icon; break;
    case PLAYBACK_MODE_4XFORWARD: row1[6] = &ffw2_active_icon; break;
    case PLAYBACK_MODE_RECORD: row2[0] = &rec_active_icon; break;
    case PLAYBACK_MODE_STOP: row2[1] = &stop_active_icon; break;
    default: break;
  }
  // The greying runs after the switch, so the blocked direction stays grey even where a slot was
  // lit.
  if (mode == PLAYBACK_MODE_PAUSED_BEGIN) {
    row1[0] = &rew_notavail_icon;
    row1[1] = &playrev_notavail_icon;
    row1[2] = &playrewslow_notavail_icon;
  } else if (mode == PLAYBACK_MODE_PAUSED_END) {
    row1[4] = &playslow_notavail_icon;
    row1[5] = &play_notavail_icon;
    row1[6] = &ffw_notavail_icon;
  }
  // Centres the icons, with a 4-pixel gap after each, in the 478-pixel box that starts at x 310:
  // icons totalling 300 pixels start at x 399.
  auto row = [&](const ICON* const* icons, int n, S32 y) {
    S32 w = 0;
    for (int i = 0; i < n; ++i) w += icons[i]->nWidth + 4;
    S32 x = 310 + (478 - w) / 2;
    for (int i = 0; i < n; ++i) {
      G_ICON_vPut(b, icons[i], POINT{x, y});
      x += icons[i]->nWidth + 4;
    }
  };
  // The playback modes go on the upper row at y 163 and record/stop on the lower row at y 118.
  row(row1, 7, 13 + 150);
  row(row2, 2, 13 + 105);
}

// The progress box: the bar with the position, its figures, the mode bar.
void vDrawProgress(BITMAP* b, const FIGURES& f, SR_VIEW_STATE state) {
  const COLOR outline = gCOLOR_pcolColorTable[32];
  G_BOX_vDrawRounded(b, outline, POINT{310, 13}, 478, 202, 3);
  G_BOX_vDrawRounded(b, outline, POINT{312, 15}, 474, 198, 3);
  // The bar is 400 by 22 pixels, drawn inside the progress box.
  const S32 bx = 310 + 37, by = 13 + 56, bw = 400, bh = 22;
  G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[33], POINT{bx, by}, bw, bh);
  G_BOX_vDraw(b, gCOLOR_pcolColorTable[32], POINT{bx - 1, by - 1}, bw + 2, bh + 2);
  U32 done = 0;  // pixels of the bar
  const FONT_DEF* font = std_11x14_font_def_ptr;
  const COLOR c = gCOLOR_pcolColorTable[32];
  char left[48], right[48];
  if (state == SR_VIEW_RECORDING) {
    const U32 used = f.u32CardUsedKB + f.u32FromStartKB;
    // The fill is the card's used share, capped at the card size: 8 GB used of a 16 GB card gives
    // 200 pixels.
    if (f.u32TotalKB != 0) done = (U32)((U64)(used > f.u32TotalKB ? f.u32TotalKB : used) * bw / f.u32TotalKB);
    const U32 s = f.u32FromStartMs / 1000;
    snprintf(left, sizeof left, "%u:%02u %.1fMB", (unsigned)(s / 60), (unsigned)(s % 60), f.u32FromStartKB / 1024.0);
    const U64 t = f.u64TotalMs / 1000;
    char size[16];
    vFormatSize(f.u32TotalKB, size, sizeof size, "");
    snprintf(right, sizeof right, "%llu:%02u %s", (unsigned long long)(t / 60), (unsigned)(t % 60), size);
  } else {
    if (f.u64TotalMs != 0) {
      // The fill is the share played, capped at full: 30000 of 120000 ms gives 100 pixels.
      done = (U32)((f.u32FromStartMs > f.u64TotalMs ? f.u64TotalMs : (U64)f.u32FromStartMs) * bw / f.u64TotalMs);
    }
    const U32 s = f.u32FromStartMs / 1000;
    const U64 t = f.u64TotalMs / 1000;
    snprintf(left, sizeof left, "%u:%02u", (unsigned)(s / 60), (unsigned)(s % 60));
    snprintf(right, sizeof right, "%llu:%02u", (unsigned long long)(t / 60), (unsigned)(t % 60));
  }
  if (done > 0) G_BOX_vDrawFilled(b, gCOLOR_pcolColorTable[64], POINT{bx, by}, done, bh);
  // The slider is centred on the end of the fill, and also centred vertically on the bar.
  G_ICON_vPut(b, &slider_icon, POINT{bx + (S32)done - slider_icon.nWidth / 2, by + (bh - slider_icon.nHeight) / 2});
  POINT at{bx, by - 20};
  G_STRING_vPut(b, c, &at, font, left);
  // Centring at the bar's right end minus half the width makes the text end flush with the bar.
  vPut(b, font, c, bx + bw - (S32)G_STRING_u32GetWidth(font, right) / 2, by - 20, right);
  // The mode comes fresh from CPSP rather than from s_u32Mode, with STOP when the key is unset.
  vDrawModeBar(b, u32Key(KEY_CPSP, PLAYBACK_MODE_STOP));
}

}  // namespace

// ------------------------------------------------------------ pure steps
U32 u32ModeAfterCursor(U32 mode, bool bRight) {
  // A result of 0 means no move. East from the begin pause gives slow forward, and west from the
  // end pause gives slow reverse.
  if (mode == PLAYBACK_MODE_PAUSED_BEGIN) return bRight ? (U32)PLAYBACK_MODE_FORWARD_SLOW : 0;
  if (mode == PLAYBACK_MODE_PAUSED_END) return bRight ? 0 : (U32)PLAYBACK_MODE_REVERSE_SLOW;
  // Any mode outside the run from 4XREVERSE to 4XFORWARD takes no cursor step.
  if (mode < PLAYBACK_MODE_4XREVERSE || mode > PLAYBACK_MODE_4XFORWARD) return 0;
  // Each press moves one mode along the run and stops at the 4x ends: FORWARD east becomes
  // 2XFORWARD.
  if (bRight) return mode == PLAYBACK_MODE_4XFORWARD ? 0 : mode + 1;
  return mode == PLAYBACK_MODE_4XREVERSE ? 0 : mode - 1;
}

// The index of the speed menu that fits the mode, matching the runs built by vBuildSpeedMenus.
U32 u32SpeedMenuFor(U32 mode) {
  switch (mode) {
    case PLAYBACK_MODE_BEGIN:
    case PLAYBACK_MODE_PAUSED_BEGIN: return 1;
    case PLAYBACK_MODE_END:
    case PLAYBACK_MODE_PAUSED_END: return 2;
    case PLAYBACK_MODE_END_FILL: return 3;
    default: return 0;
  }
}

// Choosing pause while paused at the begin or end keeps that mode, so its greyed icons stay.
// Choices from BEGIN to END are taken as they are; any other choice leaves the mode unchanged.
U32 u32ModeForChoice(U32 choice, U32 mode) {
  if (choice == PLAYBACK_MODE_PAUSED) {
    return mode == PLAYBACK_MODE_PAUSED_BEGIN || mode == PLAYBACK_MODE_PAUSED_END ? mode : (U32)PLAYBACK_MODE_PAUSED;
  }
  return choice >= PLAYBACK_MODE_BEGIN && choice <= PLAYBACK_MODE_END ? choice : mode;
}

// The menu value that shows the mode: the begin and end pauses show as plain pause, and 0 means no
// choice matches.
U32 u32ChoiceForMode(U32 mode) {
  if (mode >= PLAYBACK_MODE_BEGIN && mode <= PLAYBACK_MODE_END) return mode;
  if (mode == PLAYBACK_MODE_PAUSED_BEGIN || mode == PLAYBACK_MODE_PAUSED_END) return PLAYBACK_MODE_PAUSED;
  return 0;
}

// ------------------------------------------------------------ states
void vStart(void) {
  // Writes the defaults (not recording, STOP, pause chosen) and registers the view mailbox for all
  // three keys, so mode and choice changes reach it.
  vBuildSpeedMenus();
  (void)H_DATABASE_bUpdateEverythingBoolean(KEY_CSRE, FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(KEY_CPSP, PLAYBACK_MODE_STOP, P_DEFAULT_SETTING, D_UNSIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(KEY_CPSM, PLAYBACK_MODE_PAUSED, P_DEFAULT_SETTING, D_UNSIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
  for (FOURCHARID k : {KEY_CSRE, KEY_CPSP, KEY_CPSM})
    (void)H_DATABASE_bRegisterForDataWithConditions(k, M_VIEW, TRUE, FALSE, FALSE);
  s_u32Mode.store(PLAYBACK_MODE_STOP);
}

// After this, the next draw of a recording shows no time and no card figures.
void vClearFigures(void) {
  std::lock_guard<std::mutex> lock(s_lock);
  s_u32RecordStartDateTime = 0;
  s_u32CardAvailableKB = s_u32CardSizeKB = 0;
  snprintf(s_sRecordFilename, sizeof s_sRecordFilename, " ");
}

void vStopMode(void) { (void)H_DATABASE_bUpdateValueU32(KEY_CPSP, PLAYBACK_MODE_STOP, P_NORMAL); }

// CSRE asks for the recording, and CPSP RECORD lights the record icon in the mode bar.
void vEnterRecording(void) {
  (void)H_DATABASE_bUpdateValueBoolean(KEY_CSRE, TRUE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(KEY_CPSP, PLAYBACK_MODE_RECORD, P_NORMAL);
  log_me("VIEW: sonar recording asked for");
}

void vLeaveRecording(void) {
  BOOLEAN on = FALSE;
  // CSRE is written only while it is still TRUE.
  if (H_DATABASE_bFetchBoolean(KEY_CSRE, &on) && on) (void)H_DATABASE_bUpdateValueBoolean(KEY_CSRE, FALSE, P_NORMAL);
}

void vEnterPlayback(const SONAR_RECORD_THUMB_HEADER* pHeader, const char* pcName) {
  {
    std::lock_guard<std::mutex> lock(s_lock);
    // The header and name are copied under s_lock because Figures and bCardGoneUnderUs read them
    // from other tasks.
    s_played = pHeader != nullptr ? *pHeader : SONAR_RECORD_THUMB_HEADER{};
    snprintf(s_acPlayedName, sizeof s_acPlayedName, "%s", pcName != nullptr ? pcName : "");
  }
  S32 state = STATE_NORMAL_RUN;
  if (H_DATABASE_bFetchS32(KEY_CCST, &state)) s_s32PreviousState = state;
  (void)H_DATABASE_bUpdateValueS32(KEY_CCST, STATE_PLAYBACK, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(KEY_CPSP, PLAYBACK_MODE_FORWARD, P_NORMAL);
  (void)H_DATABASE_bUpdateEverythingU32(KEY_CRST, s_played.RecordingStartWaypoint.u32DateTime, P_NORMAL, D_UNSIGNED32,
                                        nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateValueS32(VIEW_KEY_CURRENT, CHART_PLUS_NADSCAN_VIEW_PRIORITY, P_NORMAL);
  // The full speed menu applies until the first vModeChanged picks one.
  s_u32SpeedMenu.store(0);
  log_me("VIEW: playback of %s", pcName != nullptr ? pcName : "?");
}

// Puts the saved system state back and returns to the review view.
void vLeavePlayback(void) {
  log_me("VIEW: playback ended");
  (void)H_DATABASE_bUpdateValueS32(KEY_CCST, s_s32PreviousState, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(VIEW_KEY_CURRENT, CAPTURE_REVIEW_VIEW_PRIORITY, P_NORMAL);
}

// Called on the start message: these figures feed Figures and bCardGoneUnderUs.
void vRecordingStarted(const MSG_PING_VIEW_START* m) {
  std::lock_guard<std::mutex> lock(s_lock);
  s_u32RecordStartDateTime = m->u32StartDateTime;
  s_u32CardAvailableKB = m->u32CardAvailableKB;
  s_u32CardSizeKB = m->u32CardSizeKB;
  s_u8DeviceNumber = m->u8DeviceNumber;
  snprintf(s_sRecordFilename, sizeof s_sRecordFilename, "%.8s", m->sFileName);
}

void vModeChanged(U32 mode) {
  // A mode is logged only when it differs from the last one.
  if (s_u32Mode.exchange(mode) != mode) log_me("VIEW: playback mode %u", (unsigned)mode);
  s_u32SpeedMenu.store(u32SpeedMenuFor(mode));
  const U32 choice = u32ChoiceForMode(mode);
  // The mode's choice is copied into CPSM only when it differs. That write comes back through
  // vChoiceChanged as an echo, which is ignored there.
  if (choice != 0 && choice != u32Key(KEY_CPSM, 0)) (void)H_DATABASE_bUpdateValueU32(KEY_CPSM, choice, P_NORMAL);
}

// Only in playback does a CPSM choice become a CPSP mode.
void vChoiceChanged(U32 choice) {
  if (T_VIEW_eSRViewState() != SR_VIEW_PLAYBACK) return;
  const U32 mode = u32Key(KEY_CPSP, PLAYBACK_MODE_STOP);
  // The mode's own echo (a mode copied into CPSM) changes nothing.
  if (u32ChoiceForMode(mode) == choice) return;
  const U32 next = u32ModeForChoice(choice, mode);
  if (next != mode) (void)H_DATABASE_bUpdateValueU32(KEY_CPSP, next, P_NORMAL);
}

// True only for a removal event in the slot that the current recording or playback uses.
bool bCardGoneUnderUs(S32 slot, bool bPresent, SR_VIEW_STATE state) {
  if (bPresent) return false;
  std::lock_guard<std::mutex> lock(s_lock);
  if (state == SR_VIEW_RECORDING) return slot == (S32)s_u8DeviceNumber;
  if (state != SR_VIEW_PLAYBACK) return false;
  // The played item's slot: the digit after "mmc" in its path.
  const char* p = strstr(s_acPlayedName, "mmc");
  // Only the first "mmc" and a single digit are checked: "/mmc1/x" matches slot 1.
  return p != nullptr && p[3] >= '0' && p[3] <= '9' && p[3] - '0' == slot;
}

// Only east and west act. True means the mode moved and the key was used.
bool bCursor(CURSOR_POSITION cursor) {
  if (cursor != CURSOR_EAST && cursor != CURSOR_WEST) return false;
  const U32 next = u32ModeAfterCursor(u32Key(KEY_CPSP, PLAYBACK_MODE_STOP), cursor == CURSOR_EAST);
  if (next == 0) return false;
  (void)H_DATABASE_bUpdateValueU32(KEY_CPSP, next, P_NORMAL);
  return true;
}

U32 u32SpeedMenu(void) { return s_u32SpeedMenu.load(); }

// out must have room for two items; any other state gives 0 items.
int nMenuItems(SR_VIEW_STATE state, REVIEW_MENU_ITEM* out) {
  int n = 0;
  if (state == SR_VIEW_RECORDING) {
    out[n++] = ActionItem(s_txtStopRecording, &Quickvo_stop_rec_icon, MENU_STOP_RECORDING, T_VIEW_vToggleRecordingState);
    REVIEW_MENU_ITEM rate{};
    rate.eKind = REVIEW_MENU_PROGRESS_BAR;
    rate.pText = s_txtPingRate;
    rate.pIcon = &Quickvo_ping_rate_icon;
    rate.priority = MENU_PING_RATE;
    rate.key = FCID("SRPS");
    rate.pLimits = &s_pingRateLimits;
    rate.pRightText = s_txtAuto;
    rate.view = CAPTURE_REVIEW_VIEW_PRIORITY;
    out[n++] = rate;
  } else if (state == SR_VIEW_PLAYBACK) {
    out[n++] = ActionItem(s_txtStopPlayback, &Quickvo_stop_playback_icon, MENU_STOP_PLAYBACK, T_VIEW_vStopPlayback);
    // The & 3 keeps the index within the four menus.
    const SPEED_MENU& m = s_aSpeedMenus[s_u32SpeedMenu.load() & 3];
    REVIEW_MENU_ITEM speed{};
    speed.eKind = REVIEW_MENU_ICON_SELECTOR;
    speed.pText = s_txtPlaybackSpeed;
    speed.pIcon = &Quickvo_playspeed_icon;
    speed.priority = MENU_PLAYBACK_SPEED;
    // Choosing an icon writes CPSM, which vChoiceChanged turns into a CPSP mode.
    speed.key = KEY_CPSM;
    speed.u32Choices = m.u32Count;
    speed.pChoiceIcons = m.apIcons;
    speed.pChoiceValues = m.au32Values;
    speed.view = USED_BY_ALL;
    out[n++] = speed;
  }
  return n;
}

void vDraw(BITMAP* b, SR_VIEW_STATE state) {
  // The figures are taken once so that both boxes draw the same snapshot.
  const FIGURES f = Figures(state);
  vDrawInfo(b, f);
  vDrawProgress(b, f, state);
  const ICON& icon = recording_thumbnail_icon;
  // Centres the recording icon in the thumbnail area at x 36, y 400.
  G_ICON_vPut(b, &icon, POINT{36 + (THUMBNAIL_WIDTH - icon.nWidth) / 2, 400 + (THUMBNAIL_HEIGHT - icon.nHeight) / 2});
}

}  // namespace review_play
