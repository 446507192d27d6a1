/*
 * Runs a single pilot-book page browser on its own task. Load requests arrive as mailbox messages
 * and become a page laid out from one of two card devices, drawn into one of two static
 * full-screen bitmaps. vDrawPage paints the page, title, scroll bar and three buttons into the
 * hidden bitmap, then swaps it with the shown one under the drawing lock; T_HTML_vDrawHtmlView
 * copies the shown one to the screen under the same lock. All state lives in s_HtmlBrowserInfo,
 * and drawing, keys and loads wait until CMD_ID_RUN_SYSTEM sets bInit. Database key messages
 * resize the area, switch key registration and reload pages.
 */
#include "source/pilotbook/t_html.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "data/icons.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/core/ls_sync.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view.h"
#include "source/graphics/u_fonts.h"
#include "source/html/t_html_fileio.h"
#include "source/ui/t_info.h"
#include "source/ui/t_keyboard.h"

namespace {

constexpr S32 HTML_BITMAP_WIDTH = 800;
constexpr S32 HTML_BITMAP_HEIGHT = 600;
// Offset of the page area inside each bitmap: the graphics context's buffer starts this many rows
// into the bitmap buffer, and the rows before it belong to the frame.
constexpr S32 HTML_PAGE_TOP_ROWS = 52;
// Released together by U_KEYBOARD_bUnregisterKeys when the view is left; it covers every mask
// vViewChanged registers.
constexpr U32 HTML_KEYS = KEY_MASK_GOTO | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_CURSOR;
// Home page path under a card's mount point; bLoadPage also uses it to disable the home button
// while on that page.
constexpr const char* HTML_HOME_PATH = "zavidoda/charts/pb/index.pbp";
// Colours: chart palette indexes for the page, colour-table entries for
// the frame.
constexpr U32 HTML_TEXT = 0, HTML_BACKGROUND = 15, HTML_LINK = 29, HTML_HIGHLIGHT = 30;
constexpr U32 HTML_FRAME_BACKGROUND = 163, HTML_FRAME_LINE = 129, HTML_FRAME_TITLE = 172;

// Two static buffers of 800 × 600 pixels at two pixels per U32. vDrawPage swaps which one is
// shown, so they are reused for the task's whole life.
alignas(8) U32 HtmlBitmapBuffer0[HTML_BITMAP_WIDTH * HTML_BITMAP_HEIGHT / 2];
alignas(8) U32 HtmlBitmapBuffer1[HTML_BITMAP_WIDTH * HTML_BITMAP_HEIGHT / 2];

// State of the one browser, id 0. The fields T_HTML_vDrawHtmlView reads (the shown bitmap, its
// valid flag, the widths and the left margin) are changed under DrawResource by the resize and
// draw paths.
struct HTML_BROWSER_INFO {
  BITMAP HtmlInactiveBitmap;
  BITMAP HtmlActiveBitmap;
  GR_CONTEXT GrContext;
  // Start of the page area inside the shown buffer. It is swapped with GrContext.vsptr on each
  // draw, so the context keeps drawing into the hidden buffer.
  U32* pActiveHtmlBuffer;
  MUTEX DrawResource;
  char cURL[HTML_CURL_SIZE];
  HTML_DEVICE eDevice;
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
  FOURCHARID fcidSplitPos;
  HTML_PAGE_INFO PageInfo;
  PIXELPOS StartPos;
  HYPER_LINK_INFO LinkInfo;
  // bActiveBitmapValid is FALSE from a resize until the next vDrawPage; the view fills the
  // background instead of copying meanwhile.
  BOOLEAN bInit, bActiveBitmapValid;
  LINK_STATE eLinkState;
  SCROLL_STATE eScrollState;
  S32 s32LeftBitmapMargin, s32RightBitmapMargin;
  // Screen width is the split's real width. Draw width is that rounded up to even, and the extra
  // column sits in the left or right margin.
  S32 s32ScreenBitmapWidth, s32DrawBitmapWidth;
  // Whether the previous, home and next buttons may be selected; bLoadPage sets them per page from
  // the files that exist.
  BOOLEAN bPrevEnable, bHomeEnable, bNextEnable;
};
HTML_BROWSER_INFO s_HtmlBrowserInfo;
// Tracks whether the view's keys are registered, so vViewChanged registers or unregisters them
// once per change.
bool s_bKeysRegistered = false;

// Puts the same text into every language slot.
#define HTML_TEXT_RECORD(name, text)                                                                            \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, text, text, \
                                                 text, text}
HTML_TEXT_RECORD(Pilot_Book, "Pilot Book");
#undef HTML_TEXT_RECORD

// Reads an S32 key named by its first four characters; dflt when the fetch fails.
S32 s32Key(const char* key, S32 dflt) {
  S32 v = dflt;
  return H_DATABASE_bFetchS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v) ? v : dflt;
}
// True only when the key is fetched and holds TRUE.
bool bKeyTrue(FOURCHARID key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b) && b;
}

// Posts a load request to this task's own mailbox. The message carries lower-cased copies of the
// address and comment, which bLoadPage frees on receipt. A null url asks for the shown page again.
void vSendLoad(S32 browser, const char* url, HTML_DEVICE device, const char* comment, BOOLEAN bRelative,
               BOOLEAN bFallback) {
  auto* msg = static_cast<MSG_HTML_LOAD_URL*>(H_MEMORY_pvMalloc(sizeof(MSG_HTML_LOAD_URL)));
  if (msg == nullptr) return;
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_HTML_LOAD_URL;
  msg->s32BrowserId = browser;
  msg->pURL = T_HTML_pcRequestURL(url);
  msg->pSearchComment = comment != nullptr ? U_UTILS_strdup(comment) : nullptr;
  msg->eDevice = device;
  msg->bRelative = bRelative;
  msg->bFallback = bFallback;
  // Nobody else holds the copies after a failed send, so they are freed here.
  if (L_MBOX_Send(M_HTML, msg, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(msg->pURL);
    H_MEMORY_vFree(msg->pSearchComment);
    H_MEMORY_vFree(msg);
  }
}

// Resolves relative against base to a local path; an attribute value of 255 counts as no file.
bool bPageExists(const char* relative, const char* base) {
  char* local = HTWWWToLocal(relative, base);
  if (local == nullptr) return false;
  const bool exists = FS_GetFileAttributes(local) != 255;
  H_MEMORY_vFree(local);
  return exists;
}

// ---------------------------------------------------------------- graphics context
bool bReadoutBarShown(void) {
  // The right split width in steps of 160 picks which of five readout keys to check. Width 400
  // gives k = 2, so entries 2, 3 and 4 count; a width of 800 or more gives k above 4 and no bar. A
  // non-zero INIP selects the first list.
  const S32 k = T_VIEW_s32SplitViewRightWidth(HTML_BITMAP_WIDTH, s32Key("SZCH", 50)) / 160;
  if (k > 4) return false;
  static const FOURCHARID s_nav[5] = {FCID("SC50"), FCID("SC51"), FCID("SC52"), FCID("SC53"), FCID("SC54")};
  static const FOURCHARID s_std[5] = {FCID("SC55"), FCID("SC56"), FCID("SC57"), FCID("SC58"), FCID("SC59")};
  S32 inip = 0;
  const bool navigating = H_DATABASE_bFetchS32(FCID("INIP"), &inip) && inip != 0;
  const FOURCHARID* list = navigating ? s_nav : s_std;
  for (S32 i = k < 0 ? 0 : k; i <= 4; ++i) {
    if (T_INFO_bFCIDIsValidSelection(list[i])) return true;
  }
  return false;
}

// The page area's height: 384 above the readout bar, 489 without it.
S32 s32PageAreaHeight(void) { return bReadoutBarShown() ? 384 : 489; }

// Recomputes widths and margins from the split size, rebuilds both bitmap headers on the static
// buffers and points the graphics context at the page area. The shown bitmap stays invalid until
// vDrawPage draws again.
void vUpdateGraphicsContext(void) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  const S32 p = s32Key("SZCH", 50);
  S32 screenWidth = HTML_BITMAP_WIDTH, drawWidth = HTML_BITMAP_WIDTH, leftMargin = 0, rightMargin = 0;
  if (b.eSplit == SPLIT_LEFT_WINDOW) {
    // Left split: p = 50 gives d = 50 × 800 / 100 − 2 = 398.
    const S32 d = p * HTML_BITMAP_WIDTH / 100 - 2;
    screenWidth = d;
    drawWidth = d + (d & 1);
    rightMargin = d % 2;
  } else if (b.eSplit == SPLIT_RIGHT_WINDOW) {
    // Right split: an odd width such as 399 is drawn 400 wide with one spare column on the left,
    // which T_HTML_vDrawHtmlView skips when copying.
    const S32 w = T_VIEW_s32SplitViewRightWidth(HTML_BITMAP_WIDTH, p);
    screenWidth = w;
    drawWidth = w + (w & 1);
    leftMargin = w % 2;
  }
  // Kept within 2..800, the widths the static buffers can hold.
  if (drawWidth < 2) drawWidth = 2;
  if (drawWidth > HTML_BITMAP_WIDTH) drawWidth = HTML_BITMAP_WIDTH;
  const S32 height = s32PageAreaHeight();
  // The view's drawing reads the widths and the shown bitmap: change them
  // together, under the drawing lock.
  (void)L_MUTEX_LockWait(b.DrawResource);
  b.bActiveBitmapValid = FALSE;
  b.s32ScreenBitmapWidth = screenWidth;
  b.s32DrawBitmapWidth = drawWidth;
  b.s32LeftBitmapMargin = leftMargin;
  b.s32RightBitmapMargin = rightMargin;
  // The two bitmaps always draw into the view's own static buffers (a
  // header made again must not take two full-screen blocks of the shared
  // memory, which the photo decoder needs).
  U32* inactive = HtmlBitmapBuffer0;
  (void)G_BUFFERS_pCreateBitmap(drawWidth, HTML_BITMAP_HEIGHT, &b.HtmlInactiveBitmap, inactive);
  U32* active = HtmlBitmapBuffer1;
  (void)G_BUFFERS_pCreateBitmap(drawWidth, HTML_BITMAP_HEIGHT, &b.HtmlActiveBitmap, active);
  (void)L_MUTEX_Unlock(b.DrawResource);
  // Row stride in U32 words at two pixels each. For drawWidth 400 the page area starts 52 × 200 =
  // 10400 words into the buffer.
  const S32 rowWords = drawWidth / 2;
  (void)gr_InitGC(&b.GrContext, drawWidth, height, inactive + HTML_PAGE_TOP_ROWS * rowWords);
  // The context takes the hidden buffer and pActiveHtmlBuffer the shown one; vDrawPage swaps this
  // pairing on each draw.
  b.pActiveHtmlBuffer = active + HTML_PAGE_TOP_ROWS * rowWords;
}

// Binds the browser to its view, split, size key, lock and buffers. bInit is set last, because
// drawing, key handling and load messages do nothing until it is TRUE.
void vInitBrowser(S32 browser, LAYER_ID view, SPLIT_WINDOW_TYPE split, FOURCHARID splitKey, MUTEX resource,
                  U32* buffer0, U32* buffer1) {
  (void)browser;
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  b.bActiveBitmapValid = FALSE;
  b.eScrollState = SCROLL_STATE_NONE;
  b.eView = view;
  b.eSplit = split;
  b.fcidSplitPos = splitKey;
  b.DrawResource = resource;
  b.HtmlInactiveBitmap.pBuffer = buffer0;
  (void)L_MUTEX_LockWait(resource);
  // T_HTML_vDrawHtmlView reads the shown buffer, so it is switched under the lock.
  b.HtmlActiveBitmap.pBuffer = buffer1;
  (void)L_MUTEX_Unlock(resource);
  b.bInit = TRUE;
}

// ---------------------------------------------------------------- home page
void vLoadHomepage(S32 browser) {
  // Tries card 0 and then card 1, and loads the first whose home file exists. IPPB records whether
  // a load was queued.
  BOOLEAN sent = FALSE;
  const FOURCHARID keys[2] = {FCID("CSD0"), FCID("CSD1")};
  for (int slot = 0; slot < 2 && !sent; ++slot) {
    if (!bKeyTrue(keys[slot])) continue;
    const HTML_DEVICE device = slot == 0 ? HTML_DEVICE_MMC0 : HTML_DEVICE_MMC1;
    char* url = T_HTML_psMakeURL("file", "", device, HTML_HOME_PATH);
    char* local = url != nullptr ? HTWWWToLocal(url, nullptr) : nullptr;
    if (local != nullptr && FS_GetFileAttributes(local) != 255) {
      vSendLoad(browser, url, device, nullptr, FALSE, FALSE);
      sent = TRUE;
    }
    H_MEMORY_vFree(local);
    H_MEMORY_vFree(url);
  }
  (void)H_DATABASE_bUpdateValueBoolean(FCID("IPPB"), sent, P_NORMAL);
}

// Lays the page at the local path out into the browser's page, for the
// area it is shown in; FALSE when a card read failed on the way.
BOOLEAN bLayOut(const char* local, HTK_STATUS* pStatus) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  (void)htk_initHtml_Page_Info(&b.PageInfo);
  // Colours are chart palette indexes. The margins add 13 on the left and 34 on the right to the
  // padding columns; the right one clears the 21-pixel scroll bar column that vDrawPage draws at
  // DW − RM − 21.
  HTML_PAGE_INFO* page = &b.PageInfo;
  (void)htk_setFgColor(page, HTML_TEXT);
  (void)htk_setBgColor(page, HTML_BACKGROUND);
  (void)htk_setHyperLinkColor(page, HTML_LINK);
  (void)htk_setHighlightFgColor(page, HTML_HIGHLIGHT);
  (void)htk_setHighlightBgColor(page, HTML_BACKGROUND);
  (void)htk_setTMargin(page, 0);
  (void)htk_setBMargin(page, 0);
  (void)htk_setLMargin(page, b.s32LeftBitmapMargin + 13);
  (void)htk_setRMargin(page, b.s32RightBitmapMargin + 34);
  // The readout bar may have come or gone since the context was made
  // (its readouts have data only once their sources report): the page
  // is laid out for the area it is shown in.
  if (b.GrContext.pixdim.ph != s32PageAreaHeight()) vUpdateGraphicsContext();
  // Pages are read from the card's files, not through the block cache; a
  // failed chart read still ends the load here.
  return U_CHART_CACHE_bRecoveryPoint([&] {
    const PIXELDIM window = b.GrContext.pixdim;
    *pStatus = htk_loadPage(&window, local, page);
  });
}

// Declared ahead for vLayOutShownPageAgain, which redraws the restored page.
void vDrawPage(S32 browser);

// A load that failed after the browser's page was emptied: the page still
// on screen is laid out again, so that the keys scroll and walk the page
// that is shown, at the same position (the highlighted link is lost).
void vLayOutShownPageAgain(S32 browser) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  // No page has been shown yet, so there is nothing to restore.
  if (b.cURL[0] == '\0') return;
  char* shown = HTWWWToLocal(b.cURL, nullptr);
  HTK_STATUS status = HTK_OUT_OF_RANGE;
  // Restored only when the layout succeeds and has elements; StartPos keeps the old row.
  const bool again = shown != nullptr && bLayOut(shown, &status) && b.PageInfo.displayinfo.num_display_elements > 0;
  H_MEMORY_vFree(shown);
  htk_garbageCollect();
  if (!again) {
    log_me("HTML: the page shown could not be laid out again: %s", b.cURL);
    return;
  }
  // The layout cleared the toolkit's active link, so a link selection goes; a selected button
  // stays.
  if (b.eLinkState == LINK_STATE_HYPERLINK) b.eLinkState = LINK_STATE_INACTIVE;
  log_me("HTML: page %s kept (shown from %d)", b.cURL, (int)b.StartPos.py);
  vDrawPage(browser);
}

// ---------------------------------------------------------------- loading
BOOLEAN bLoadPage(S32 browser, char* pUrlPath, HTML_DEVICE device, char* pSearchComment, BOOLEAN bRelative,
                  BOOLEAN bFallback) {
  // Loads one page into the browser. It resolves the address and lays the page out; on success it
  // stores the address and device, sets the three buttons, adjusts the selection and picks the
  // start row. The do/while(false) sends each failure to one exit, which frees the message's
  // strings and the local path this function owns on every path. Returns TRUE only on success, and
  // the caller draws then.
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  char* local = nullptr;
  BOOLEAN ok = FALSE;
  // Set once bLayOut has run: from then on the old page info is gone, and a failure must lay the
  // shown page out again.
  bool laidOut = false;
  do {
    const char* path = pUrlPath;
    // A null address is a refresh of the shown page on its device, taken as absolute.
    if (path == nullptr) {
      path = b.cURL;
      device = b.eDevice;
      bRelative = FALSE;
    }
    // Only the two card devices hold pages; HTML_DEVICE_UNDEF or any other device stops here
    // before the page info is touched.
    if (device != HTML_DEVICE_MMC0 && device != HTML_DEVICE_MMC1) {
      log_me("HTML: no page on device %d", (int)device);
      break;
    }
    // Relative addresses resolve against cURL, the last page loaded successfully.
    local = HTWWWToLocal(path, bRelative ? b.cURL : nullptr);
    if (local == nullptr) {
      log_me("HTML: not a page address: %s", path);
      break;
    }
    laidOut = true;
    HTK_STATUS status = HTK_OUT_OF_RANGE;
    const BOOLEAN read = bLayOut(local, &status);
    HTML_PAGE_INFO* page = &b.PageInfo;
    if (!read) {
      log_me("HTML: card read failed while loading %s", local);
      break;
    }
    // An empty layout means the file was empty or missing. The first time, the index is requested
    // with bFallback set, so if that one is empty too the chain ends here instead of climbing
    // further.
    if (page->displayinfo.num_display_elements == 0) {
      if (bFallback) {
        log_me("HTML: %s is empty or missing; no parent index either", local);
      } else {
        log_me("HTML: %s is empty or missing; loading the folder's index", local);
        vSendLoad(browser, "../index.pbp", b.eDevice, nullptr, TRUE, TRUE);
      }
      break;
    }
    // Too many links or comments still leaves a usable page with some of them dropped; any other
    // non-success status stops the load.
    if (status == HTK_TOO_MANY_LINKS || status == HTK_TOO_MANY_COMMENTS) {
      log_me("HTML: %s has links or comments that are not kept (0x%x)", local, (unsigned)status);
    } else if (status != HTK_SUCCESS) {
      log_me("HTML: layout of %s failed (0x%x)", local, (unsigned)status);
      break;
    }
    // cURL is rebuilt from the local path. An address that would not fit with its terminator fails
    // the load instead of being cut short.
    char* url = HTLocalToWWW(local, "file");
    if (url == nullptr || strlen(url) >= sizeof b.cURL) {
      log_me("HTML: page address too long: %s", local);
      H_MEMORY_vFree(url);
      break;
    }
    snprintf(b.cURL, sizeof b.cURL, "%s", url);
    H_MEMORY_vFree(url);
    b.eDevice = device;
    // The number reads 0 for a name that is not a number, such as index.pbp, and also for 0.pbp,
    // so both count as unnumbered.
    const S32 n = T_HTML_s32PageNumber(b.cURL, 50);
    // For 12.pbp, previous and next are enabled only if 11.pbp and 13.pbp exist in the same
    // folder. Unnumbered pages disable both, and home is enabled unless the page is the home path.
    if (n != 0) {
      char rel[32];
      snprintf(rel, sizeof rel, "./%d.pbp", (int)(n - 1));
      b.bPrevEnable = bPageExists(rel, b.cURL) ? TRUE : FALSE;
      snprintf(rel, sizeof rel, "./%d.pbp", (int)(n + 1));
      b.bNextEnable = bPageExists(rel, b.cURL) ? TRUE : FALSE;
      b.bHomeEnable = TRUE;
    } else {
      b.bPrevEnable = b.bNextEnable = FALSE;
      b.bHomeEnable = strstr(b.cURL, HTML_HOME_PATH) == nullptr ? TRUE : FALSE;
    }
    // A selection carried over from the old page is dropped when it was a link, since the links
    // changed, or a button that is now disabled.
    if (b.eLinkState == LINK_STATE_HYPERLINK || (b.eLinkState == LINK_STATE_PREVIOUS && !b.bPrevEnable) ||
        (b.eLinkState == LINK_STATE_HOME && !b.bHomeEnable) || (b.eLinkState == LINK_STATE_NEXT && !b.bNextEnable))
      b.eLinkState = LINK_STATE_INACTIVE;
    b.StartPos = PIXELPOS{0, 0};
    // With a search comment the page opens at the comment's row; otherwise at the top.
    if (pSearchComment != nullptr) {
      PIXELPOS found{0, 0};
      if (htk_getCommentPos(page, 0, pSearchComment, &found) == HTK_SUCCESS) b.StartPos.py = found.py;
    }
    ok = TRUE;
    log_me("HTML: page %s loaded (%d lines high, shown from %d)", b.cURL, (int)page->displayinfo.page_details.max_height,
           (int)b.StartPos.py);
  } while (false);
  // The message's strings are freed on every path, success or failure.
  H_MEMORY_vFree(pUrlPath);
  H_MEMORY_vFree(pSearchComment);
  H_MEMORY_vFree(local);
  htk_garbageCollect();
  // The shown page's info was lost only if a layout was tried; earlier failures left it intact.
  if (!ok && laidOut) vLayOutShownPageAgain(browser);
  return ok;
}

// ---------------------------------------------------------------- rendering
void vIcon(BITMAP* bmp, const ICON* icon, S32 x, S32 y) { G_ICON_vPut(bmp, icon, POINT{x, y}); }

void vDrawPage(S32 browser) {
  (void)browser;
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  if (!b.bInit) return;
  BITMAP* bmp = &b.HtmlInactiveBitmap;
  // DW is the even draw width; LM and RM are the padding columns from vUpdateGraphicsContext, each
  // 0 or 1.
  const S32 DW = b.s32DrawBitmapWidth, LM = b.s32LeftBitmapMargin, RM = b.s32RightBitmapMargin;
  const S32 Y = b.StartPos.py;
  const PAGE_DETAILS& pd = b.PageInfo.displayinfo.page_details;
  const S32 ph = pd.winDim.ph, maxH = pd.max_height;
  const COLOR background = gCOLOR_pcolColorTable[HTML_FRAME_BACKGROUND];
  const COLOR line = gCOLOR_pcolColorTable[HTML_FRAME_LINE];
  G_BOX_vDrawFilled(bmp, background, POINT{0, 0}, (U32)DW, HTML_BITMAP_HEIGHT);
  (void)htk_drawPage(&b.PageInfo, &b.GrContext, &b.StartPos, nullptr,
                     b.eLinkState == LINK_STATE_HYPERLINK ? TRUE : FALSE);
  // Title.
  G_BOX_vDrawFilled(bmp, line, POINT{LM + 3, 554}, (U32)(DW - LM - 6), 2);
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (font != nullptr) {
    const char* title = Pilot_Book[nCurrentLanguage()];
    const S32 tw = (S32)G_STRING_u32GetWidth(font, title);
    // Title centred between LM and DW: for DW 400, LM 1 and a 120-wide text, x = (1 + 400 − 120) /
    // 2 = 140.
    POINT at{(LM + DW - tw) / 2, 602 - ((S32)G_STRING_u32GetHeight(font) + 44) / 2};
    G_STRING_vPut(bmp, gCOLOR_pcolColorTable[HTML_FRAME_TITLE], &at, font, title);
  }
  // Scroll bar.
  const S32 B = ph == 384 ? 105 : 0;
  // B = 105 lifts the scroll bar and buttons when the page area is 384 high, i.e. when the readout
  // bar is shown. The up arrow sits at y 534 and the down arrow at 42 + B, so y grows upwards in
  // this bitmap.
  const S32 x0 = DW - RM - 21;
  G_BOX_vDrawFilled(bmp, background, POINT{x0, 42}, 21, (U32)(509 - B));
  const bool moving = b.eScrollState != SCROLL_STATE_NONE;
  // At the top, with Y below 1, the up arrow shows as unavailable. The unavailable icons sit one
  // column right of the normal ones.
  if (Y < 1) vIcon(bmp, &scroll_up_arrow_unavailable_icon, x0 + 1, 534);
  else vIcon(bmp, b.eScrollState == SCROLL_STATE_UP ? &scroll_up_arrow_sel_icon : &scroll_up_arrow_icon, x0, 534);
  // The bottom is reached when Y + ph reaches maxH: with ph 384 and maxH 1500, from Y 1116 on.
  if (Y + ph >= maxH) vIcon(bmp, &scroll_down_arrow_unavailable_icon, x0 + 1, 43 + B);
  else vIcon(bmp, b.eScrollState == SCROLL_STATE_DOWN ? &scroll_down_arrow_sel_icon : &scroll_down_arrow_icon, x0, 42 + B);
  G_BOX_vDrawFilled(bmp, line, POINT{x0 + 1, 59 + B}, 19, (U32)(475 - B));
  // A thumb is drawn only when the page is taller than its window.
  if (ph < maxH && maxH > 0) {
    const S32 T = 475 - B;
    // Thumb length L scales the track T by the visible share. ph 384 of maxH 1536 is 25%; with T =
    // 370 that gives a = 9250 and L = 92. A share giving a below 1100 uses the minimum length 10.
    const S32 a = (ph * 100 / maxH) * T;
    const S32 L = a < 1100 ? 10 : a / 100;
    // p runs from 100 at the top of the page to 0 at its end, placing the thumb from the top of
    // the track down. With maxH − ph = 1152 and Y = 576, p = 50 and y = 164 + 50 × 278 / 100 =
    // 303.
    S32 p = 100 - Y * 100 / (maxH - ph);
    if (p < 0) p = 0;
    const S32 y = 59 + B + p * (T - L) / 100;
    vIcon(bmp, moving ? &scroll_indicator_bottom_sel_icon : &scroll_indicator_bottom_icon, x0, y);
    for (S32 r = y + 5; r <= y + L - 6; ++r)
      vIcon(bmp, moving ? &scroll_indicator_middle_sel_icon : &scroll_indicator_middle_icon, x0, r);
    vIcon(bmp, moving ? &scroll_indicator_top_sel_icon : &scroll_indicator_top_icon, x0, y + L - 5);
  }
  // Buttons.
  G_BOX_vDrawFilled(bmp, line, POINT{LM + 3, 37 + B}, (U32)(DW - LM - 6), 2);
  G_BOX_vDrawFilled(bmp, line, POINT{LM + (DW - LM) / 3, 1 + B}, 2, 36);
  G_BOX_vDrawFilled(bmp, line, POINT{LM + 2 * (DW - LM) / 3, 1 + B}, 2, 36);
  // A selected button shows its selected icon; otherwise it shows enabled or unavailable.
  const ICON* icons[3] = {
      b.eLinkState == LINK_STATE_PREVIOUS ? &previous_arrow_sel_icon
      : b.bPrevEnable                     ? &previous_arrow_icon
                                          : &previous_arrow_unavail_icon,
      b.eLinkState == LINK_STATE_HOME ? &Home_sel_icon : b.bHomeEnable ? &Home_icon : &Home_unavail_icon,
      b.eLinkState == LINK_STATE_NEXT ? &next_arrow_sel_icon
      : b.bNextEnable                 ? &next_arrow_icon
                                      : &next_arrow_unavail_icon,
  };
  const S32 centres[3] = {LM + (DW - LM + 3) / 6, LM + (DW - LM + 1) / 2, LM + (5 * (DW - LM) + 3) / 6};
  for (int i = 0; i < 3; ++i) {
    const S32 w = (S32)G_ICON_u32GetWidth(icons[i]), h = (S32)G_ICON_u32GetHeight(icons[i]);
    vIcon(bmp, icons[i], centres[i] - w / 2, 19 + B - h / 2);
  }
  // Show it.
  (void)L_MUTEX_LockWait(b.DrawResource);
  // The finished bitmap becomes the shown one, and the old shown buffer becomes the next drawing
  // target. The context and page pointer swap with it so the page keeps landing in the hidden
  // buffer.
  U32* shown = b.HtmlActiveBitmap.pBuffer;
  b.HtmlActiveBitmap.pBuffer = b.HtmlInactiveBitmap.pBuffer;
  b.HtmlInactiveBitmap.pBuffer = shown;
  U32* drawing = b.GrContext.vsptr;
  b.GrContext.vsptr = b.pActiveHtmlBuffer;
  b.pActiveHtmlBuffer = drawing;
  // Setting this on the first draw after a resize is what makes the view copy the bitmap again.
  b.bActiveBitmapValid = TRUE;
  (void)L_MUTEX_Unlock(b.DrawResource);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---------------------------------------------------------------- keys
bool bInView29Right(void) {
  // True when the CVEW and CVAS keys show the pilot-book view in the right split.
  return s32Key("CVEW", -1) == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY && s32Key("CVAS", -1) == SPLIT_RIGHT_WINDOW;
}

// Acts on the current selection by queueing a load for browser 0. Nothing happens outside the
// pilot-book view or with nothing selected.
void vFollowLink(void) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  if (!bInView29Right()) return;
  char rel[32];
  switch (b.eLinkState) {
    case LINK_STATE_HYPERLINK:
      // Absolute links go as they are; others resolve against the shown page.
      vSendLoad(0, b.LinkInfo.hyper_link, b.eDevice, nullptr, HTURL_isAbsolute(b.LinkInfo.hyper_link) ? FALSE : TRUE,
                FALSE);
      break;
    case LINK_STATE_PREVIOUS:
    case LINK_STATE_NEXT: {
      // From 12.pbp, next asks for ./13.pbp and previous for ./11.pbp.
      const S32 n = T_HTML_s32PageNumber(b.cURL, 18);
      snprintf(rel, sizeof rel, "./%d.pbp", (int)(b.eLinkState == LINK_STATE_NEXT ? n + 1 : n - 1));
      vSendLoad(0, rel, b.eDevice, nullptr, TRUE, FALSE);
      break;
    }
    case LINK_STATE_HOME:
      // On a folder index, home goes up to the parent's index; elsewhere it goes to the index of
      // the page's own folder.
      vSendLoad(0, strstr(b.cURL, "index.pbp") != nullptr ? "../index.pbp" : "./index.pbp", b.eDevice, nullptr, TRUE,
                FALSE);
      break;
    default:
      break;
  }
}

// Moves the start row by step, clamped to 0..maxH − ph, and marks the direction for the arrow and
// thumb icons, then redraws. At either end it signals the bad key-click and returns without
// redrawing.
void vScroll(S32 step, bool down) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  const S32 ph = b.PageInfo.displayinfo.page_details.winDim.ph;
  const S32 maxH = b.PageInfo.displayinfo.page_details.max_height;
  S32& Y = b.StartPos.py;
  // Up from row 0 is refused; a step from Y 10 stops at 0.
  if (!down) {
    if (Y < 1) {
      Y = 0;
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      log_me("HTML: at the top of the page");
      return;
    }
    Y -= step;
    if (Y < 0) Y = 0;
    b.eScrollState = SCROLL_STATE_UP;
  } else {
    // Down from Y 1000 with ph 384 and maxH 1500: 1384 < 1500, so Y grows by step but stops at
    // 1116.
    if (Y + ph < maxH) {
      Y += step;
      if (Y > maxH - ph) Y = maxH - ph;
      b.eScrollState = SCROLL_STATE_DOWN;
    } else {
      Y = maxH - ph;
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      log_me("HTML: at the end of the page (%d)", (int)Y);
      return;
    }
  }
  log_me("HTML: scrolled to %d", (int)Y);
  vDrawPage(0);
}

// Dispatches one key event. Scrolling needs this browser to own the view, and moving the selection
// needs the pilot-book right split; both tests read the same two keys. Cursor events click good on
// a count of 1, except CURSOR_UP, which only clears the scroll highlight.
void vKeyChange(const MSG_KEY_CHANGE* k) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  const bool mine = T_HTML_s32MyBrowser() == 0;
  const S32 ph = b.PageInfo.displayinfo.page_details.winDim.ph;
  if (k->key == KEY_MASK_CURSOR) {
    switch (k->cursor) {
      case CURSOR_NORTH:
        if (mine) vScroll(HTML_SCROLL_STEP, false);
        break;
      case CURSOR_SOUTH:
        if (mine) vScroll(HTML_SCROLL_STEP, true);
        break;
      case CURSOR_EAST:
      case CURSOR_WEST:
        if (bInView29Right()) {
          HTML_SELECTION sel{b.eLinkState, b.bPrevEnable, b.bHomeEnable, b.bNextEnable};
          T_HTML_vMoveSelection(&sel, &b.PageInfo, &b.LinkInfo, b.StartPos.py, ph,
                                k->cursor == CURSOR_EAST ? TRUE : FALSE);
          b.eLinkState = sel.eState;
          static const char* const s_names[] = {"none", "link", "previous", "home", "next"};
          log_me("HTML: selected %s %s", s_names[b.eLinkState],
                 b.eLinkState == LINK_STATE_HYPERLINK ? b.LinkInfo.hyper_link : "");
          vDrawPage(0);
        }
        break;
      case CURSOR_UP:
        if (mine) {
          b.eScrollState = SCROLL_STATE_NONE;
          vDrawPage(0);
        }
        break;
      default:
        break;
    }
    if (k->count == 1 && k->cursor != CURSOR_UP) (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  if (k->key == KEY_MASK_ZOOM_IN || k->key == KEY_MASK_ZOOM_OUT) {
    if (k->state == KEY_DOWN) {
      (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      if (mine) {
        // Zoom keys page up or down by the window height less one step, so one step of the old
        // window stays in view: ph 384 scrolls 384 − HTML_SCROLL_STEP rows.
        if (k->key == KEY_MASK_ZOOM_IN) vScroll(ph - HTML_SCROLL_STEP, false);
        else vScroll(ph - HTML_SCROLL_STEP, true);
      }
    } else if (bInView29Right()) {
      // For any other zoom key state the scroll highlight is cleared and the frame redrawn.
      b.eScrollState = SCROLL_STATE_NONE;
      vDrawPage(0);
    }
    return;
  }
  // Goto acts only on key down and follows the current selection.
  if (k->key == KEY_MASK_GOTO && k->state == KEY_DOWN) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vFollowLink();
  }
}

// Decides whether the pilot-book view is now on screen. The message's own value replaces the
// fetched one for the key it carries, except a value of -3, which keeps the stored one.
void vViewChanged(const MESSAGE_NEW_DATA* m) {
  S32 view = s32Key("CVEW", -1), split = s32Key("CVAS", -1);
  if (m->FourCharId == FCID("CVEW") && m->dbValue.s32Val != -3) view = m->dbValue.s32Val;
  if (m->FourCharId == FCID("CVAS") && m->dbValue.s32Val != -3) split = m->dbValue.s32Val;
  const bool mine = view == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY && split == SPLIT_RIGHT_WINDOW;
  // Keys are registered on entering the view and unregistered on leaving it; the flag stops
  // repeated messages from registering twice.
  if (mine && !s_bKeysRegistered) {
    (void)U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_GOTO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    (void)U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE,
                                   NOT_CURSOR_KEY, REGISTER_VIEW);
    (void)U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_VIEW);
    s_bKeysRegistered = true;
    // Shown again: laid out anew when the readout bar came or went.
    if (s_HtmlBrowserInfo.bInit && s_HtmlBrowserInfo.GrContext.pixdim.ph != s32PageAreaHeight()) {
      // If the readout bar came or went while the view was hidden, the page is laid out again
      // through a refresh message.
      vUpdateGraphicsContext();
      T_HTML_vRefreshPage(0);
    }
  } else if (!mine && s_bKeysRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_HTML, HTML_KEYS);
    s_bKeysRegistered = false;
  }
}

// Card keys reload the home page, and the size key rebuilds the context and reloads. The palette
// key sets two colour-table entries for palettes 1 to 3 and reloads; view keys go to vViewChanged.
void vNewData(const MESSAGE_NEW_DATA* m) {
  switch (m->FourCharId) {
    case FCID("CSD0"):
    case FCID("CSD1"):
      vLoadHomepage(0);
      break;
    case FCID("SZCH"):
      vUpdateGraphicsContext();
      T_HTML_vRefreshPage(0);
      break;
    case FCID("SPAL"): {
      const S32 palette = m->dbValue.s32Val;
      if (palette == 1) {
        gCOLOR_pcolColorTable[177] = 0x001F;
        gCOLOR_pcolColorTable[178] = 0xFA40;
      } else if (palette == 2 || palette == 3) {
        gCOLOR_pcolColorTable[177] = 0xDEC0;
        gCOLOR_pcolColorTable[178] = 0xFA40;
      }
      T_HTML_vRefreshPage(0);
      break;
    }
    case FCID("CVEW"):
    case FCID("CVAS"):
      vViewChanged(m);
      break;
    default:
      break;
  }
}

// Handles one mailbox message and passes it to H_MEMORY_vDumpMail at the end, whatever the
// command.
void vHandle(GENERIC_MESSAGE* msg) {
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  switch (msg->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_HTML, TRUE, FALSE, FALSE);
      (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_HTML, TRUE, FALSE, FALSE);
      // The browser must be bound before the context is built. The home load is only queued after
      // both, and it is handled on a later pass over the mailbox.
      vInitBrowser(0, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FCID("SZCH"), RES_HTML,
                   HtmlBitmapBuffer0, HtmlBitmapBuffer1);
      vUpdateGraphicsContext();
      vLoadHomepage(0);
      break;
    case CMD_ID_SHUTDOWN:
      (void)htk_initHtml_Page_Info(&b.PageInfo);
      htk_shutdownToolKit();
      break;
    case CMD_ID_HTML_LOAD_URL: {
      auto* m = reinterpret_cast<MSG_HTML_LOAD_URL*>(msg);
      // bLoadPage owns and frees the strings when it runs; before bInit they are freed here
      // instead.
      const BOOLEAN ok = b.bInit && bLoadPage(m->s32BrowserId, m->pURL, m->eDevice, m->pSearchComment, m->bRelative,
                                              m->bFallback);
      if (!b.bInit) {
        H_MEMORY_vFree(m->pURL);
        H_MEMORY_vFree(m->pSearchComment);
      }
      // Cleared because the strings were freed on either path above.
      m->pURL = m->pSearchComment = nullptr;
      if (ok) vDrawPage(m->s32BrowserId);
      break;
    }
    case CMD_ID_NEW_DATA:
      vNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(msg));
      break;
    case CMD_ID_KEY_CHANGE:
      // Key events before start-up are dropped.
      if (b.bInit) vKeyChange(reinterpret_cast<const MSG_KEY_CHANGE*>(msg));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(msg);
}

// A link is visible when its row lies in [Y, Y + ph).
bool bVisible(const HYPER_LINK_INFO* link, S32 Y, S32 ph) { return link->pos.py >= Y && link->pos.py < Y + ph; }

// One step of the selection; true when it ended where it may stay.
void vStep(HTML_SELECTION* s, HTML_PAGE_INFO* page, HYPER_LINK_INFO* link, S32 Y, S32 ph, bool east) {
  // East runs through the visible links from the top, then previous, home and next, and round to
  // the links. West runs the other way, through the links from the bottom, then next. A link above
  // the window going east, or below it going west, is stepped over; one beyond the window on the
  // far side ends the run at a button. Leaving the links deactivates the toolkit's link.
  const bool noLinks = page->displayinfo.num_hyper_links <= 0;
  auto toButton = [&](LINK_STATE st) {
    (void)htk_deactivateHyperLink(page);
    s->eState = st;
  };
  // East from NEXT or INACTIVE takes the default branch: the first visible link, or PREVIOUS when
  // there is none.
  if (east) {
    switch (s->eState) {
      case LINK_STATE_HYPERLINK:
        for (;;) {
          if (htk_activateHyperLink(page, 2, link) != HTK_SUCCESS) return toButton(LINK_STATE_PREVIOUS);
          if (link->pos.py < Y) continue;
          if (link->pos.py >= Y + ph) return toButton(LINK_STATE_PREVIOUS);
          return;
        }
      case LINK_STATE_PREVIOUS:
        s->eState = LINK_STATE_HOME;
        return;
      case LINK_STATE_HOME:
        s->eState = LINK_STATE_NEXT;
        return;
      default:
        if (noLinks) return toButton(LINK_STATE_PREVIOUS);
        if (htk_activateHyperLink(page, 0, link) != HTK_SUCCESS) return toButton(LINK_STATE_PREVIOUS);
        for (;;) {
          if (bVisible(link, Y, ph)) {
            s->eState = LINK_STATE_HYPERLINK;
            return;
          }
          if (link->pos.py >= Y + ph) return toButton(LINK_STATE_PREVIOUS);
          if (htk_activateHyperLink(page, 2, link) != HTK_SUCCESS) return toButton(LINK_STATE_PREVIOUS);
        }
    }
  }
  // West from INACTIVE goes straight to NEXT; PREVIOUS takes the default branch back into the
  // links from the bottom.
  switch (s->eState) {
    case LINK_STATE_HYPERLINK:
      for (;;) {
        if (htk_activateHyperLink(page, 1, link) != HTK_SUCCESS) return toButton(LINK_STATE_NEXT);
        if (link->pos.py >= Y + ph) continue;
        if (link->pos.py < Y) return toButton(LINK_STATE_NEXT);
        return;
      }
    case LINK_STATE_INACTIVE:
      s->eState = LINK_STATE_NEXT;
      return;
    case LINK_STATE_NEXT:
      s->eState = LINK_STATE_HOME;
      return;
    case LINK_STATE_HOME:
      s->eState = LINK_STATE_PREVIOUS;
      return;
    default:
      if (noLinks) return toButton(LINK_STATE_NEXT);
      if (htk_activateHyperLink(page, 3, link) != HTK_SUCCESS) return toButton(LINK_STATE_NEXT);
      for (;;) {
        if (bVisible(link, Y, ph)) {
          s->eState = LINK_STATE_HYPERLINK;
          return;
        }
        if (link->pos.py < Y) return toButton(LINK_STATE_NEXT);
        if (htk_activateHyperLink(page, 1, link) != HTK_SUCCESS) return toButton(LINK_STATE_NEXT);
      }
  }
}

}  // namespace

// ---------------------------------------------------------------- public
void T_HTML_vMoveSelection(HTML_SELECTION* pSel, HTML_PAGE_INFO* pPage, HYPER_LINK_INFO* pLink, S32 s32Y, S32 s32Ph,
                           BOOLEAN bEast) {
  // Takes up to four steps so that disabled buttons are passed over; a link or an enabled button
  // ends the move. East from INACTIVE, with no visible links and all buttons disabled, gives
  // PREVIOUS, HOME, NEXT and PREVIOUS again, all refused, so the selection ends INACTIVE.
  for (int moves = 0; moves < 4; ++moves) {
    vStep(pSel, pPage, pLink, s32Y, s32Ph, bEast != FALSE);
    switch (pSel->eState) {
      case LINK_STATE_HYPERLINK:
        return;
      case LINK_STATE_PREVIOUS:
        if (pSel->bPrev) return;
        break;
      case LINK_STATE_HOME:
        if (pSel->bHome) return;
        break;
      case LINK_STATE_NEXT:
        if (pSel->bNext) return;
        break;
      default:
        break;
    }
  }
  (void)htk_deactivateHyperLink(pPage);
  pSel->eState = LINK_STATE_INACTIVE;
}

char* T_HTML_psMakeURL(const char* psAccess, const char* psHost, U32 eDevice, const char* psPath) {
  std::string s;
  if (psAccess != nullptr) s += psAccess;
  s += "://";
  if (psHost != nullptr) s += psHost;
  if (eDevice == HTML_DEVICE_MMC0) s += "/mnt/mmc0/";
  if (eDevice == HTML_DEVICE_MMC1) s += "/mnt/mmc1/";
  if (psPath != nullptr) s += psPath;
  if (s.size() >= HTML_MAKE_URL_SIZE) {
    log_me("HTML: page address too long (%u characters)", (unsigned)s.size());
    return nullptr;
  }
  char* out = static_cast<char*>(H_MEMORY_pvMalloc(HTML_MAKE_URL_SIZE));
  if (out != nullptr) memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// Lower-cases the address, then overwrites the first .htm with .pbp and a terminator, dropping
// anything after it: Page.HTML#top becomes page.pbp. A null address or a failed copy gives null.
char* T_HTML_pcRequestURL(const char* pURL) {
  if (pURL == nullptr) return nullptr;
  char* copy = U_UTILS_strdup(pURL);
  if (copy == nullptr) return nullptr;
  for (char* p = copy; *p != '\0'; ++p) *p = (char)tolower((unsigned char)*p);
  char* htm = strstr(copy, ".htm");
  if (htm != nullptr) memcpy(htm, ".pbp", 5);
  return copy;
}

// Queues a load that is never a fallback.
void T_HTML_vLoadURL(U32 u32BrowserId, const char* pURL, U32 eDevice, const char* pSearchComment, U32 bRelative) {
  vSendLoad((S32)u32BrowserId, pURL, (HTML_DEVICE)eDevice, pSearchComment, bRelative ? TRUE : FALSE, FALSE);
}

// Queues a reload of the shown page: the null address makes bLoadPage reuse cURL and the stored
// device.
void T_HTML_vRefreshPage(U32 u32BrowserId) {
  vSendLoad((S32)u32BrowserId, nullptr, HTML_DEVICE_UNDEF, nullptr, FALSE, FALSE);
}

void T_HTML_vRefreshAllBrowsers() { T_HTML_vRefreshPage(0); }

// UNKNOWN_VIEW or UNKNOWN_SPLIT take the value stored under CVEW or CVAS.
BOOLEAN T_HTML_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const S32 view = eView == UNKNOWN_VIEW ? s32Key("CVEW", -1) : (S32)eView;
  const S32 split = eSplit == UNKNOWN_SPLIT ? s32Key("CVAS", -1) : (S32)eSplit;
  return view == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY && split == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
}

// Returns 0, the only browser id, when the pilot-book view is showing, and -1 otherwise.
S32 T_HTML_s32MyBrowser(void) { return T_HTML_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT) ? 0 : -1; }

// Reads the number between the last slash and the last dot, so .../pb/12.pbp gives 12. A missing
// slash or dot, a dot before the slash, an empty name or one longer than maxDigits gives 0. atoi
// stops at the first non-digit, so index.pbp also gives 0.
S32 T_HTML_s32PageNumber(const char* pcURL, U32 maxDigits) {
  if (pcURL == nullptr) return 0;
  const char* slash = strrchr(pcURL, '/');
  const char* dot = strrchr(pcURL, '.');
  if (slash == nullptr || dot == nullptr || dot < slash) return 0;
  const size_t n = (size_t)(dot - slash - 1);
  if (n == 0 || n > maxDigits) return 0;
  char digits[64];
  memcpy(digits, slash + 1, n);
  digits[n] = '\0';
  return (S32)atoi(digits);
}

// Copies the shown bitmap into the caller's window, clipped to the window spec. It works on a copy
// of the caller's bitmap header, so the caller's clip is left unchanged. It locks RES_HTML, the
// lock vHandle gives vInitBrowser as DrawResource.
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  BITMAP window = *pBitmap;
  const WINDOW_LOCATION& clip = psWindowSpec->drawWindow;
  window.s32ClipLeft = window.s32ClipLeft_full_screen = clip.s32ClipLeft;
  window.s32ClipRight = window.s32ClipRight_full_screen = clip.s32ClipRight;
  window.s32ClipTop = window.s32ClipTop_full_screen = clip.s32ClipTop;
  window.s32ClipBottom = window.s32ClipBottom_full_screen = clip.s32ClipBottom;
  (void)L_MUTEX_LockWait(RES_HTML);
  const BOOLEAN shown = b.bActiveBitmapValid;
  if (shown) {
    // A left margin of 1 marks the padding column of an odd right split. The copy starts one
    // column in and takes the screen width, e.g. 399 of 400 columns.
    G_BMP_vCopyRegion(&b.HtmlActiveBitmap, &window, b.s32LeftBitmapMargin == 1 ? 1u : 0u, (U32)clip.s32ClipLeft,
                      (U32)b.s32ScreenBitmapWidth);
  }
  (void)L_MUTEX_Unlock(RES_HTML);
  // Until the first draw after a resize, the window is filled with the frame background instead.
  if (!shown) {
    G_BOX_vDrawFilled(&window, gCOLOR_pcolColorTable[HTML_FRAME_BACKGROUND], POINT{clip.s32ClipLeft, clip.s32ClipBottom},
                      (U32)(clip.s32ClipRight - clip.s32ClipLeft + 1), (U32)(clip.s32ClipTop - clip.s32ClipBottom + 1));
  }
}

// Reads the state without the drawing lock, giving the current page, position, selection and
// buttons.
HTML_BROWSER_VIEW T_HTML_sBrowser(void) {
  const HTML_BROWSER_INFO& b = s_HtmlBrowserInfo;
  return HTML_BROWSER_VIEW{b.cURL,
                           b.StartPos.py,
                           b.PageInfo.displayinfo.page_details.max_height,
                           b.PageInfo.displayinfo.page_details.winDim.ph,
                           b.eLinkState,
                           b.eScrollState,
                           b.bPrevEnable,
                           b.bHomeEnable,
                           b.bNextEnable,
                           b.LinkInfo.hyper_link};
}

// Claims the HTML mailbox under THTM and stops fatally if another task holds it. It then starts
// the toolkit, subscribes to the view, size and palette keys, and serves the mailbox for ever. The
// card keys are subscribed later, at CMD_ID_RUN_SYSTEM.
void PILOTBOOK_vTask(void) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("THTM"), M_HTML, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  U32 registered = 0;
  if (!H_DATABASE_bFetchU32(FCID("THTM"), &registered) || registered != (U32)M_HTML) {
    FATAL_ERROR("Somebody else registered the HTML Task Mailbox");
  }
  (void)htk_initToolKit(0);
  // The browser stays uninitialised until CMD_ID_RUN_SYSTEM.
  s_HtmlBrowserInfo.bInit = FALSE;
  for (const FOURCHARID key : {FCID("CVEW"), FCID("CVAS"), FCID("SZCH"), FCID("SPAL")})
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_HTML, TRUE, FALSE, FALSE);
  static const SEMA s_waitList[] = {SEMA_MBOX_HTML, 0};
  for (;;) {
    // Any result other than the mailbox semaphore is logged and retried after a sleep; each wake
    // drains every queued message.
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired != SEMA_MBOX_HTML) {
      log_me("HTML: cannot wait on its mailbox (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
      continue;
    }
    while (void* msg = L_MBOX_Receive(M_HTML)) vHandle(static_cast<GENERIC_MESSAGE*>(msg));
  }
}
