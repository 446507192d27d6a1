// The accessory poller's connection messages and inventory view
// (t_acc_view.h). Logical y grows upward.
#include "source/accessory/t_acc_view.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "source/accessory/accessory_upcalls.h"
#include "source/autopilot/t_keelar.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/u_dialog.h"

namespace {

// The {XXXXXX} part of each connection text is replaced with the unit's name by
// T_ACC_bComposeMessage.
ACC_TEXT_RECORD(s_txtOnline, "Accessory {XXXXXX} Connected");
ACC_TEXT_RECORD(s_txtOffline, "Accessory {XXXXXX} Disconnected");
ACC_TEXT_RECORD(s_txtNoDriver, "Accessory {XXXXXX} not supported. Update Unit Software.");
ACC_TEXT_RECORD(s_txtTitle, "SYSTEM STATUS");
ACC_TEXT_RECORD(s_txtNextScreen, "Press VIEW for Next Screen");
ACC_TEXT_RECORD(s_txtPowerOff, "Exit SYSTEM STATUS by powering the unit off");
ACC_TEXT_RECORD(s_txtHeading, "ACCESSORY TEST");
ACC_TEXT_RECORD(s_txtConnected, "CONNECTED");
ACC_TEXT_RECORD(s_txtUnconnected, "UNCONNECTED");

// One queued message: a heap block linked from the head.
struct DISPLAY_MESSAGE {
  DISPLAY_MESSAGE* next;
  char string[ACC_MESSAGE_BYTES];
};

// The queue is filled by the poller and the drivers' tasks and emptied by
// the view task: every link and unlink is made under its lock.
std::mutex s_queueLock;
DISPLAY_MESSAGE* s_pHead = nullptr;
DISPLAY_MESSAGE* s_pTail = nullptr;
bool s_bHeadDrawn = false;  // the head message has been drawn
U64 s_u64Stamp = 0;         // ms of the refresh that last drew it
U64 s_u64ShownMs = 0;       // its display time so far
// Set on the first message added, so the layer is registered once until T_ACC_vResetMessages
// clears the flag; the next message then registers it again.
std::atomic<bool> s_bLayerRegistered{false};

// List names are cut to this many characters by a buffer of 31 bytes.
constexpr U32 NAME_CHARS_SHOWN = 30;

// A language out of range falls back to entry 0, as does a missing translation.
const char* pcText(DB_TEXT_RECORD record) {
  const int language = nCurrentLanguage();
  const char* text = record[(language >= 0 && language < NUMBER_OF_LANGUAGES) ? language : 0];
  return text != nullptr ? text : record[0];
}

COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

void vText(BITMAP* b, U32 entry, const FONT_DEF* f, S32 x, S32 y, const char* text) {
  POINT at = {(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, colour(entry), &at, f, text);
}

// True only when the fetch succeeds and the value is flagged valid.
bool bFetchValidU32(FOURCHARID key, U32* pValue) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, pValue, &valid) && valid;
}

U32 u32SystemState(void) {
  U32 state = 0;
  (void)H_DATABASE_bFetchU32(FCID("CCST"), &state);
  return state;
}

// Whether one entry that is not a bus accessory is connected; may turn the
// GPS entry into the GPS with heading sensor and back.
bool bDataSourceConnected(SUPPORTED_ACCESSORY* p) {
  // An entry with no valid value under its own key is unconnected, whatever its kind.
  U32 value = 0;
  if (!bFetchValidU32(p->FourCharId, &value)) return false;
  switch (p->FourCharId) {
    case FCID("ISTW"): {
      F32 speed = 0.0f;
      U32 aux = 0;
      (void)H_DATABASE_bFetchFloat(FCID("ISTW"), &speed);
      // The speed entry counts as connected when its speed is not 0 or when ITMS holds a valid
      // value.
      return speed != 0.0f || bFetchValidU32(FCID("ITMS"), &aux);
    }
    case FCID("IRDR"):
    case FCID("IBTR"):
    case FCID("IBTD"):
    case FCID("SNID"):
    case FCID("IPUF"):
      return value != 0;
    case FCID("IPFI"): {
      U32 gpsc = 0;
      // With GPSC at 5, the entry is rewritten in place as the GPS with heading sensor under GPSC.
      // Later refreshes therefore go through the GPSC case.
      if (bFetchValidU32(FCID("GPSC"), &gpsc) && gpsc == 5) {
        p->pAccessoryName = g_ACC_txtGpsHeading;
        p->FourCharId = FCID("GPSC");
        return true;
      }
      return value != 0;
    }
    case FCID("GPSC"): {
      if (value != 0) return true;
      U32 fix = 0;
      // When GPSC is 0, an IPFI value of 1 or 2, fetched without its validity flag, turns the
      // entry back into the plain GPS under IPFI.
      if (H_DATABASE_bFetchU32(FCID("IPFI"), &fix) && (fix == 1 || fix == 2)) {
        p->pAccessoryName = g_ACC_txtGps;
        p->FourCharId = FCID("IPFI");
        return true;
      }
      return false;
    }
    // Any other key counts as connected as soon as its value is valid.
    default:
      return true;
  }
}

}  // namespace

// ------------------------------------------------------------ messages
BOOLEAN T_ACC_bComposeMessage(T_ACC_MESSAGES eMessage, const char* pcName, char* pcOut, U32 u32Size) {
  DB_TEXT_RECORD record = nullptr;
  switch (eMessage) {
    case MESSAGE_ONLINE: record = s_txtOnline; break;
    case MESSAGE_OFFLINE: record = s_txtOffline; break;
    case MESSAGE_NO_DRIVER: record = s_txtNoDriver; break;
    // An unknown message kind returns FALSE before the output is touched, as does a null or
    // zero-sized output.
    default: return FALSE;
  }
  if (pcOut == nullptr || u32Size == 0) return FALSE;
  // Long translations with a long name do not fit: the text is cut.
  const U32 limit = (u32Size < ACC_MESSAGE_BYTES ? u32Size : ACC_MESSAGE_BYTES) - 1;
  U32 n = 0;
  auto put = [&](char c) {
    if (n < limit) pcOut[n++] = c;
  };
  const char* text = pcText(record);
  for (; *text != '\0' && *text != '{'; ++text) put(*text);
  if (*text == '{') {
    // At most ACC_NAME_CHARS characters are copied, so a name that fills its field without a zero
    // still stops.
    for (U32 i = 0; pcName != nullptr && i < ACC_NAME_CHARS && pcName[i] != '\0'; ++i) put(pcName[i]);
    while (*text != '\0' && *text != '}') ++text;
    if (*text == '}') ++text;
    for (; *text != '\0'; ++text) put(*text);
  }
  pcOut[n] = '\0';
  return TRUE;
}

void T_ACC_vAddMessage(T_ACC_MESSAGES eMessage, U32 u32Index) {
  // The exchange lets only one caller register the layer, even when the poller and a driver add
  // messages at once.
  if (!s_bLayerRegistered.exchange(true)) {
    (void)U_VIEW_bRegisterLayer(&T_ACC_vDisplayMessage, ACCESSORY_COMM_NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                nullptr, nullptr);
  }
  // When the allocation fails, the message is dropped without a log.
  auto* m = static_cast<DISPLAY_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(DISPLAY_MESSAGE)));
  if (m == nullptr) return;
  const UNIT_STATUS unit = T_ACC_tUnitStatus(u32Index);
  char name[ACC_NAME_CHARS + 1];
  // The unit's name field may fill all 12 characters with no terminator, so a terminated copy is
  // made.
  memcpy(name, unit.nameASCII, ACC_NAME_CHARS);
  name[ACC_NAME_CHARS] = '\0';
  if (!T_ACC_bComposeMessage(eMessage, name, m->string, sizeof m->string)) {
    H_MEMORY_vFree(m);
    return;
  }
  m->next = nullptr;
  log_me("ACC: %s", m->string);
  {
    std::lock_guard<std::mutex> lock(s_queueLock);
    if (s_pTail != nullptr) {
      s_pTail->next = m;
    } else {
      s_pHead = m;
    }
    s_pTail = m;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

U32 T_ACC_u32QueuedMessages(void) {
  std::lock_guard<std::mutex> lock(s_queueLock);
  U32 n = 0;
  // Counts under the lock because other tasks may link a message during the walk.
  for (DISPLAY_MESSAGE* p = s_pHead; p != nullptr; p = p->next) ++n;
  return n;
}

void T_ACC_vResetMessages(void) {
  std::lock_guard<std::mutex> lock(s_queueLock);
  // Frees every queued message and restarts the timing, so the next message is shown from its
  // first refresh.
  while (s_pHead != nullptr) {
    DISPLAY_MESSAGE* next = s_pHead->next;
    H_MEMORY_vFree(s_pHead);
    s_pHead = next;
  }
  s_pTail = nullptr;
  s_bHeadDrawn = false;
  s_u64ShownMs = 0;
  s_bLayerRegistered.store(false);
}

void T_ACC_vDisplayMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  char text[ACC_MESSAGE_BYTES];
  {
    std::lock_guard<std::mutex> lock(s_queueLock);
    if (s_pHead == nullptr) return;
    const U64 now = L_CLOCK_qwGetTimeInMillis();
    // A new head starts at 0 ms on the first refresh that sees it. Each later refresh adds the
    // time since the previous one. Once the total passes ACC_MESSAGE_SHOW_MS, the head is freed
    // and nothing is drawn that refresh; the next message starts on the following refresh.
    if (!s_bHeadDrawn) {
      s_bHeadDrawn = true;
      s_u64ShownMs = 0;
    } else {
      s_u64ShownMs += now - s_u64Stamp;
      if (s_u64ShownMs > ACC_MESSAGE_SHOW_MS) {
        DISPLAY_MESSAGE* done = s_pHead;
        s_pHead = done->next;
        if (s_pHead == nullptr) s_pTail = nullptr;
        H_MEMORY_vFree(done);
        s_bHeadDrawn = false;
        return;
      }
    }
    s_u64Stamp = now;
    // The text is copied under the lock so that the drawing runs after the lock is released, while
    // other tasks may unlink or add messages.
    memcpy(text, s_pHead->string, sizeof text);
  }
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (font == nullptr) return;
  // The dialog is 30 pixels narrower than the bitmap, and no narrower than 0.
  const S32 width = pBitmap->pixels_wide - 30;
  U_DIALOG_vDrawDialog(pBitmap, text, font, 0, (U16)(width > 0 ? width : 0), nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

// ------------------------------------------------------------ inventory
namespace {

void vUpdateEntry(SUPPORTED_ACCESSORY* p, bool bPointOfSale) {
  bool connected;
  // A bus entry counts as connected when its unit is online or behind the gateway, and in the
  // point-of-sale state every bus entry counts as connected. Other entries are judged by their
  // data.
  if (p->unitID != 0) {
    const UNIT_CONNECT state = T_ACC_tUnitStatus(p->unitID).unitStatus;
    connected = bPointOfSale || state == CONNECT_ONLINE || state == CONNECT_GATEWAY;
  } else {
    connected = bDataSourceConnected(p);
  }
  p->bConnected = connected ? TRUE : FALSE;
}

}  // namespace

void T_ACC_vUpdateConnectionStatus(SUPPORTED_ACCESSORY* pHead) {
  const bool pointOfSale = u32SystemState() == (U32)STATE_POINT_OF_SALE;
  for (SUPPORTED_ACCESSORY* p = pHead; p != nullptr; p = p->next) vUpdateEntry(p, pointOfSale);
}

namespace {

// y falls from line to line, since logical y grows upward.
struct LIST_DRAW {
  BITMAP* b;
  const FONT_DEF* font;
  S32 y;       // baseline of the next line
  S32 bottom;  // lowest row of the list area
  bool bPointOfSale;
};

// One line of the list, its flag refreshed first (the walk holds the
// list's lock). Lines that would leave the list area are not drawn.
void vDrawEntry(SUPPORTED_ACCESSORY* p, void* pUser) {
  auto* d = static_cast<LIST_DRAW*>(pUser);
  vUpdateEntry(p, d->bPointOfSale);
  // A line is drawn only when its separator, 5 rows under the baseline, stays within the list
  // area. The flags of lines left undrawn are refreshed anyway.
  if (d->y - 5 < d->bottom) return;
  char name[NAME_CHARS_SHOWN + 1];
  snprintf(name, sizeof name, "%s", pcText(p->pAccessoryName));
  char line[NAME_CHARS_SHOWN + 24];
  snprintf(line, sizeof line, "%s", name);
  if (p->bShowVer) {
    const U32 version = T_ACC_u32EntryVersion(p);
    // The version is in thousandths and shown with three decimals: 2150 gives "v.2.150". A version
    // of 0 leaves the name alone.
    if (version != 0) snprintf(line, sizeof line, "%s v.%4.3f", name, (double)version * 0.001);
  }
  vText(d->b, 199, d->font, 14, d->y, line);
  const char* state = pcText(p->bConnected ? s_txtConnected : s_txtUnconnected);
  // The state text is right-aligned so that it ends at x 794.
  vText(d->b, 199, d->font, 794 - (S32)G_STRING_u32GetWidth(d->font, state), d->y, state);
  G_LINE_vDraw(d->b, colour(198), POINT{1, (PIXEL)(d->y - 5)}, POINT{799, (PIXEL)(d->y - 5)});
  d->y -= 24;
}

}  // namespace

void T_ACC_vDrawInventoryView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  if (big == nullptr || small == nullptr) return;
  const S32 H = pBitmap->pixels_high;
  // The layout always assumes a width of 800, whatever the bitmap's width.
  const S32 W = 800;

  G_BMP_vSet(pBitmap, colour(196));
  // Title band.
  G_BOX_vDrawFilled(pBitmap, colour(199), POINT{0, (PIXEL)(H - 43)}, (U32)W, 43);
  const char* title = pcText(s_txtTitle);
  vText(pBitmap, 196, big, (W - (S32)G_STRING_u32GetWidth(big, title)) / 2, H - 43 + 8, title);

  // Below the frame the hint to step on; in the diagnostic state the way
  // out stands above it and the frame begins above that.
  (void)U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(s_txtNextScreen), small, 4, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_TOP, POINT{0, 105}, (U16)W, colour(196), colour(199));
  S32 y0 = 105;
  if (u32SystemState() == (U32)STATE_DIAGNOSTIC) {
    // In the diagnostic state the power-off block sits on y 105 above the hint, and its height
    // raises the frame's bottom edge.
    y0 += (S32)U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(s_txtPowerOff), small, 4, JUSTIFICATION_CENTER,
                                            JUSTIFICATION_BOTTOM, POINT{0, 105}, (U16)W, colour(196), colour(199));
  }

  // Frame with its heading strip.
  const S32 frameTop = H - 57;
  const S32 height = frameTop - y0;
  // The frame is drawn only when it is taller than 40 rows. The three nested boxes leave a 26-row
  // heading strip above the inner box, whose top lands at frameTop - 29, which is stripBottom.
  if (height > 40) {
    G_BOX_vDrawRoundedFilled(pBitmap, colour(198), POINT{0, (PIXEL)y0}, (U32)W, (U32)height, 6);
    G_BOX_vDrawRoundedFilled(pBitmap, colour(197), POINT{1, (PIXEL)(y0 + 1)}, (U32)(W - 2), (U32)(height - 2), 6);
    G_BOX_vDrawRoundedFilled(pBitmap, colour(196), POINT{3, (PIXEL)(y0 + 3)}, (U32)(W - 6), (U32)(height - 6 - 26),
                             6);
  }
  const S32 stripBottom = frameTop - 3 - 26;
  const char* heading = pcText(s_txtHeading);
  // Centred by the letters' core, from the baseline up.
  const S32 headingY = stripBottom + (26 - (S32)G_FONTS_u32GetCoreHeight(big)) / 2;
  vText(pBitmap, 199, big, (W - (S32)G_STRING_u32GetWidth(big, heading)) / 2, headingY, heading);

  // The list.
  LIST_DRAW d{pBitmap, small, stripBottom - 27, y0 + 3, u32SystemState() == (U32)STATE_POINT_OF_SALE};
  // The whole list is drawn while the walk holds the list's lock.
  T_ACC_vForEachSupportedAccessory(&vDrawEntry, &d);
}

// Registered under DIAGNOSTIC_ACCESSORY_CATALOG with the key SVAC.
void T_ACC_vRegisterInventoryView(void) {
  (void)U_VIEW_bRegisterLayer(&T_ACC_vDrawInventoryView, DIAGNOSTIC_ACCESSORY_CATALOG, USED_BY_NONE, 0, FCID("SVAC"),
                              FALSE, nullptr, nullptr, nullptr);
}
