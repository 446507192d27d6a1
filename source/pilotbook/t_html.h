// The pilot-book task and view: shows the pilot-book pages of a chart card
// in the right window of the chart-plus-pilot-book view (view 29), loads
// the card's home page when a card comes or goes, loads pages asked for by
// other subsystems, follows links and scrolls on the keypad. The view task
// only copies the finished page bitmap through T_HTML_vDrawHtmlView.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/common/view_types.h"
#include "source/html/htk.h"
#include "source/lsvc/lsvc.h"

enum HTML_DEVICE : S32 {
  HTML_DEVICE_UNDEF = 0,
  HTML_DEVICE_NET = 1,
  HTML_DEVICE_MMC0 = 2,
  HTML_DEVICE_MMC1 = 3,
  HTML_DEVICE_NAND = 4,
  HTML_DEVICE_MEM = 5,
};

enum SCROLL_STATE : S32 { SCROLL_STATE_NONE = 0, SCROLL_STATE_UP = 1, SCROLL_STATE_DOWN = 2 };

enum LINK_STATE : S32 {
  LINK_STATE_INACTIVE = 0,
  LINK_STATE_HYPERLINK = 1,
  LINK_STATE_PREVIOUS = 2,
  LINK_STATE_HOME = 3,
  LINK_STATE_NEXT = 4,
};

TESSIX_PACK4_BEGIN
struct MSG_HTML_LOAD_URL {
  GENERIC_MESSAGE Header;  // CMD_ID_HTML_LOAD_URL
  S32 s32BrowserId;
  char* pURL;            // heap copy owned by the receiver; null: reload
  char* pSearchComment;  // heap copy or null
  HTML_DEVICE eDevice;
  BOOLEAN bRelative;
  BOOLEAN bFallback;  // the task's own request for a parent index
};
TESSIX_PACK_END

// Sizes of the page address and of T_HTML_psMakeURL's buffer.
constexpr U32 HTML_CURL_SIZE = 512;
constexpr U32 HTML_MAKE_URL_SIZE = 512;
// The scroll step in pixels.
constexpr S32 HTML_SCROLL_STEP = 19;

// The task entry (task 40, installed as T_HTML_vMain); never returns.
void PILOTBOOK_vTask(void);
// access "://" host "/mnt/mmcN/" path in a new 512-byte H_MEMORY block (the
// caller frees it); null, with a trace line, when it would not fit.
char* T_HTML_psMakeURL(const char* psAccess, const char* psHost, U32 eDevice, const char* psPath);
// Asks the task to load the page (non-blocking). The strings are copied.
void T_HTML_vLoadURL(U32 u32BrowserId, const char* pURL, U32 eDevice, const char* pSearchComment, U32 bRelative);
void T_HTML_vRefreshPage(U32 u32BrowserId);
// Every browser reloads and redraws the page it shows.
void T_HTML_vRefreshAllBrowsers();
BOOLEAN T_HTML_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
S32 T_HTML_s32MyBrowser(void);
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);

// The request's address as the card is asked for it: lower case, and the
// first ".htm" written as ".pbp" (what follows it is cut off). A new
// H_MEMORY text; null for a null address.
char* T_HTML_pcRequestURL(const char* pURL);
// The number written in the file name of an address (between the last "/"
// and the last "."): 0 when there is none, it is longer than maxDigits, or
// the last "." comes before the last "/".
S32 T_HTML_s32PageNumber(const char* pcURL, U32 maxDigits);

// One link-selection move (EAST or WEST) of the view, on a laid-out page
// scrolled to y with the page-area height ph.
struct HTML_SELECTION {
  LINK_STATE eState;
  BOOLEAN bPrev, bHome, bNext;
};
void T_HTML_vMoveSelection(HTML_SELECTION* pSel, HTML_PAGE_INFO* pPage, HYPER_LINK_INFO* pLink, S32 s32Y, S32 s32Ph,
                           BOOLEAN bEast);

// The browser state, for the tests of the task.
struct HTML_BROWSER_VIEW {
  const char* pcURL;
  S32 s32Y;
  S32 s32MaxHeight;
  S32 s32PageHeight;
  LINK_STATE eLinkState;
  SCROLL_STATE eScrollState;
  BOOLEAN bPrevEnable, bHomeEnable, bNextEnable;
  const char* pcLink;
};
HTML_BROWSER_VIEW T_HTML_sBrowser(void);
