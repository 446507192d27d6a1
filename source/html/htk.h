// The page toolkit: lays a parsed page out for a window of given size and
// draws any part of it into a drawing context of the chart engine; moves a
// highlight over the page's links, finds the link at a window position,
// searches the page text and finds comment markers by name; converts
// between local paths and the addresses the reader parses.
#pragma once

#include "source/chartengine/gr_context.h"
#include "source/html/htmlr.h"

typedef U32 HTK_STATUS;
constexpr HTK_STATUS HTK_SUCCESS = 0x80000000u;
constexpr HTK_STATUS HTK_OUT_OF_RANGE = 0x400001u;
constexpr HTK_STATUS HTK_NULL_ARGUMENT = 0x400002u;
constexpr HTK_STATUS HTK_LINKS_FULL = 0x400003u;
constexpr HTK_STATUS HTK_COMMENTS_FULL = 0x400004u;
constexpr HTK_STATUS HTK_NO_PREVIOUS_LINK = 0x10400001u;
constexpr HTK_STATUS HTK_NO_NEXT_LINK = 0x10400002u;
constexpr HTK_STATUS HTK_NO_PREVIOUS_COMMENT = 0x10400003u;
constexpr HTK_STATUS HTK_NO_NEXT_COMMENT = 0x10400004u;
constexpr HTK_STATUS HTK_COMMENT_NOT_FOUND = 0x10400005u;
constexpr HTK_STATUS HTK_TEXT_NOT_FOUND = 0x10400006u;
constexpr HTK_STATUS HTK_NO_LINK_AT_POS = 0x10400007u;
constexpr HTK_STATUS HTK_TOO_MANY_COMMENTS = 0x10400008u;
constexpr HTK_STATUS HTK_TOO_MANY_LINKS = 0x10400009u;
inline bool HTK_bSucceeded(HTK_STATUS s) { return (s >> 28) == 8; }

constexpr int HTK_MAX_IMAGES = 100;
constexpr int HTK_MAX_DISPLAY = 12000;
constexpr int HTK_DISPLAY_LIMIT = 11999;
constexpr int HTK_MAX_LINKS = 600;
constexpr int HTK_MAX_BOOKMARKS = 50;
constexpr int HTK_MAX_COMMENTS = 100;
constexpr int HTK_MAX_HIGHLIGHTS = 20;
constexpr int HTK_TEXT_BUFFER = 500;
constexpr int HTK_LINK_TEXT = 512;
constexpr U32 HTK_INITIALIZED = 123456;
constexpr int HTK_NO_IMAGE_SIZE = 32;

struct TEXT_ELEMENT_LIMITS {
  const char* text;
  S32 len;
};

struct IMAGE_ELEMENT {
  PIXELDIM image_dimension;
  TEXT_ELEMENT_LIMITS src;
  TEXT_ELEMENT_LIMITS alt;
  BOOLEAN available;
  const U8* image;
};

struct DISPLAY_ELEMENT {
  DISPLAY_FORMAT dformat;
  PIXELDIM dimension;
  PIXELPOS origin;
  TEXT_ELEMENT_LIMITS limits;  // an image's text points at its IMAGE_ELEMENT
};

struct HYPER_LINK {
  S32 display_element_index;
  const char* link;
  S32 len;
  S32 no_diselem;
};

struct BOOK_MARK {
  PIXELPOS pos;
  const char* mark;
  S32 len;
};

struct HTK_COMMENT {
  const char* comment;
  S32 len;
  S32 display_element_index;
};

struct PAGE_DETAILS {
  S32 left_margin, top_margin, right_margin, bottom_margin;
  S32 linespace;
  PIXELPOS display_origin;
  PIXELDIM winDim;
  S32 max_width, max_height;
  U32 fgColor, bgColor, hlink_dis_Color, highlight_fgColor, highlight_bgColor;
};

struct HTML_DISPLAY_INFO {
  S32 num_image_elements;
  IMAGE_ELEMENT image_elements[HTK_MAX_IMAGES];
  S32 num_display_elements;
  DISPLAY_ELEMENT display_elements[HTK_MAX_DISPLAY];
  S32 num_hyper_links;
  HYPER_LINK hyper_links[HTK_MAX_LINKS];
  S32 num_book_marks;
  BOOK_MARK book_marks[HTK_MAX_BOOKMARKS];
  S32 num_comments;
  HTK_COMMENT comments[HTK_MAX_COMMENTS];
  PAGE_DETAILS page_details;
};

struct HIGHLIGHT_DETAIL {
  S32 index;
  S32 start_pos;
  S32 num_chars;
};

struct CURRENT_POS {
  S32 up_pos, up_index, down_pos, down_index;
};

struct CURRENT_WORKING_INFO {
  S32 active_hlink_index;
  S32 active_comment_index;
  HIGHLIGHT_DETAIL hdetail[HTK_MAX_HIGHLIGHTS];
  S32 num_fill;
  CURRENT_POS cur_pos;
};

struct HTML_PAGE_INFO {
  HT_CONTEXT htcontext;
  HTML_DISPLAY_INFO displayinfo;
  CURRENT_WORKING_INFO current_info;
  U32 initialized;
};

struct HYPER_LINK_INFO {
  char hyper_link[HTK_LINK_TEXT];
  PIXELPOS pos;
};

struct HTK_FONT_INFO {
  S32 font;
  UCHAR zx, zy;
  U32 further;
};

// Tool kit.
HTK_STATUS htk_initToolKit(U32 type);
void htk_shutdownToolKit(void);
void htk_garbageCollect(void);
HTK_STATUS htk_AddFontInfo(const HTK_FONT_INFO* info, S32 level, S32 style);
HTK_STATUS htk_getFont(HTK_FONT_INFO* info, S32 level, S32 style);
HTK_STATUS htk_getFontWidth(DISPLAY_FORMAT format, S32* width, S32* height);

// Page record.
HTK_STATUS htk_initHtml_Page_Info(HTML_PAGE_INFO* page);
HTK_STATUS htk_setLMargin(HTML_PAGE_INFO* page, S32 v);
HTK_STATUS htk_setRMargin(HTML_PAGE_INFO* page, S32 v);
HTK_STATUS htk_setTMargin(HTML_PAGE_INFO* page, S32 v);
HTK_STATUS htk_setBMargin(HTML_PAGE_INFO* page, S32 v);
HTK_STATUS htk_setLineSpace(HTML_PAGE_INFO* page, S32 v);
HTK_STATUS htk_setFgColor(HTML_PAGE_INFO* page, U32 c);
HTK_STATUS htk_setBgColor(HTML_PAGE_INFO* page, U32 c);
HTK_STATUS htk_setHyperLinkColor(HTML_PAGE_INFO* page, U32 c);
HTK_STATUS htk_setHighlightFgColor(HTML_PAGE_INFO* page, U32 c);
HTK_STATUS htk_setHighlightBgColor(HTML_PAGE_INFO* page, U32 c);
HTK_STATUS htk_getCurrentPos(const HTML_PAGE_INFO* page, PIXELPOS* pos);
HTK_STATUS htk_getDimension(const HTML_PAGE_INFO* page, PIXELDIM* dim);

// Parse and lay out the page at a local path.
HTK_STATUS htk_loadPage(const PIXELDIM* window, const char* localPath, HTML_PAGE_INFO* page);
// Lays out the element list already in the page's context.
HTK_STATUS htk_layoutPage(const PIXELDIM* window, HTML_PAGE_INFO* page);
HTK_STATUS htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* origin, const PIXELPOS* limit,
                        BOOLEAN bHighlight);
HTK_STATUS htk_drawTextOnGc(HTML_PAGE_INFO* page, S32 index, GR_CONTEXT* gc, BOOLEAN bHighlight);

// Images.
HTK_STATUS htk_loadImage(HT_CONTEXT* ctx, IMAGE_ELEMENT* image);
const U8* htk_getNoImage(void);

// Links, search, comments.
HTK_STATUS htk_activateHyperLink(HTML_PAGE_INFO* page, U32 type, HYPER_LINK_INFO* info);
HTK_STATUS htk_deactivateHyperLink(HTML_PAGE_INFO* page);
HTK_STATUS htk_getHyperLinkAtPos(HTML_PAGE_INFO* page, const PIXELPOS* pos, char* text);
HTK_STATUS htk_searchString(HTML_PAGE_INFO* page, U32 type, const char* text, PIXELPOS* pos);
HTK_STATUS htk_initHighlightSearchDetails(HTML_PAGE_INFO* page);
HTK_STATUS htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page);
HTK_STATUS htk_getCommentPos(HTML_PAGE_INFO* page, U32 type, const char* name, PIXELPOS* pos);

// Path functions: out holds size bytes; a result that does not fit gives
// HTK_OUT_OF_RANGE and an empty text.
HTK_STATUS htk_getFileName(const char* path, char* out, U32 size);
HTK_STATUS htk_removeProtocol(const char* url, char* out, U32 size);
HTK_STATUS htk_convertToWindows(const char* url, char* out, U32 size);
HTK_STATUS htk_addProtocol(const char* path, char* out, U32 size);
HTK_STATUS htk_convertToLibWWW(const char* path, char* out, U32 size);
