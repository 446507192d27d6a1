// The page reader: turns one page into a flat list of elements (runs of
// text with their format, line breaks, images, link and bookmark anchors,
// the title and comments). The page is read in blocks from the page file
// and parsed by the HTML push parser, whose callbacks fill the list.
#pragma once

#include "source/base/types.h"

typedef U32 DISPLAY_FORMAT;

// DISPLAY_FORMAT bits.
constexpr DISPLAY_FORMAT HT_FMT_LEVEL = 0xFFu;
constexpr DISPLAY_FORMAT HT_FMT_COMMENT = 0x40000u;
constexpr DISPLAY_FORMAT HT_FMT_STRIKE = 0x80000u;
constexpr DISPLAY_FORMAT HT_FMT_PRE = 0x100000u;
constexpr DISPLAY_FORMAT HT_FMT_NOT_DISPLAYABLE = 0x200000u;
constexpr DISPLAY_FORMAT HT_FMT_LINE_BREAK = 0x400000u;
constexpr DISPLAY_FORMAT HT_FMT_IMAGE = 0x800000u;
constexpr DISPLAY_FORMAT HT_FMT_BOOKMARK = 0x1000000u;
constexpr DISPLAY_FORMAT HT_FMT_HYPERLINK = 0x2000000u;
constexpr DISPLAY_FORMAT HT_FMT_TITLE = 0x4000000u;
constexpr DISPLAY_FORMAT HT_FMT_UNDERLINE = 0x8000000u;
constexpr DISPLAY_FORMAT HT_FMT_ITALIC = 0x10000000u;
constexpr DISPLAY_FORMAT HT_FMT_BOLD = 0x20000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_MASK = 0xC0000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_LEFT = 0x80000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_RIGHT = 0x40000000u;
constexpr DISPLAY_FORMAT HT_ALIGN_CENTRE = 0xC0000000u;
// Fixed element formats.
constexpr DISPLAY_FORMAT HT_LINE_BREAK = 0x600000u;
constexpr DISPLAY_FORMAT HT_TITLE = 0x4200000u;
constexpr DISPLAY_FORMAT HT_COMMENT = 0x240000u;
constexpr DISPLAY_FORMAT HT_PRE_LINE = 93u;

constexpr int HT_URL_SIZE = 256;
constexpr int HT_TEXT_STORE = 12000;
constexpr int HT_ATTRIB_STORE = 3000;
constexpr int HT_MAX_TAGS = 2000;
constexpr int HT_STACK_SIZE = 75;
constexpr int HT_MAX_ATTRIB_VALUE = 256;
// Attribute numbers (positions in the element's alphabetical list).
constexpr int HT_A_HREF = 5;
constexpr int HT_A_NAME = 8;
constexpr int HT_IMG_ALT = 1;
constexpr int HT_IMG_HEIGHT = 5;
constexpr int HT_IMG_SRC = 11;
constexpr int HT_IMG_WIDTH = 16;
constexpr int HT_IMG_ATTRIBUTES = 17;

// Element numbers that the format stack tells apart.
enum HT_ELEMENT : int {
  HTML_OTHER = 0,
  HTML_FONT = 28,
  HTML_H1 = 34,
  HTML_H6 = 39,
};

struct HT_VALUE {
  char* value;
  S32 len;
};

struct HT_ATTRIB_DATA {
  HT_VALUE* attrib_values;
  U32 attributes;
};

union HT_TAGVALUE {
  HT_VALUE text_data;
  HT_ATTRIB_DATA attrib_data;
};

struct HT_TAGDATA {
  DISPLAY_FORMAT tag_num;
  HT_TAGVALUE tag_value;
};

struct HT_TDATA {
  char buff[HT_TEXT_STORE];
  S32 current_pos;
};

struct HT_ADATA {
  char buff[HT_ATTRIB_STORE];
  S32 current_pos;
};

struct HT_TAGLIST {
  HT_TAGDATA tag_data[HT_MAX_TAGS];
  int last_tag;
  int current_tag;
};

struct FORMAT_STACK {
  U32 stack[HT_STACK_SIZE];
  int top;
  int size;
};

struct CURRENT_INFO {
  DISPLAY_FORMAT current_format;
  U32 tag_bits;  // bit 0 inside TITLE, bit 1 title stored, bit 2 inside PRE
};

struct HT_CONTEXT {
  char url[HT_URL_SIZE];
  HT_TDATA text_data;
  HT_TAGLIST tag_list;
  HT_ADATA attrib_data;
  FORMAT_STACK format_stack;
  CURRENT_INFO current_info;
};

// Set-up (kept for the toolkit's start and end; the parser needs none).
void ht_initHTML(void);
void ht_shutdownHTML(void);
void ht_garbageCollect(void);
void ht_initHTContext(HT_CONTEXT* ctx);
void ht_resetHTContext(HT_CONTEXT* ctx);
// Reads and parses the page at the address; FALSE when the address does
// not parse or is longer than url holds. A page that cannot be read leaves
// the list empty.
BOOLEAN ht_parseFile(const char* url, HT_CONTEXT* ctx);
// Parses page bytes held in memory (the address is only stored).
BOOLEAN ht_parseBytes(const char* url, const char* bytes, U32 size, HT_CONTEXT* ctx);

// Cursor.
BOOLEAN ht_gotoFirstElement(HT_CONTEXT* ctx);
BOOLEAN ht_gotoNextElement(HT_CONTEXT* ctx);
BOOLEAN ht_gotoPrevElement(HT_CONTEXT* ctx);
BOOLEAN ht_gotoLastElement(HT_CONTEXT* ctx);
int ht_getCurrentElementIndex(const HT_CONTEXT* ctx);
DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* ctx);

// Format tests.
BOOLEAN ht_isDisplayableElement(DISPLAY_FORMAT f);
BOOLEAN ht_isPreFormattedText(DISPLAY_FORMAT f);
BOOLEAN ht_isImageElement(DISPLAY_FORMAT f);
BOOLEAN ht_isLineBreak(DISPLAY_FORMAT f);
BOOLEAN ht_isFontBold(DISPLAY_FORMAT f);
BOOLEAN ht_isFontItalic(DISPLAY_FORMAT f);
BOOLEAN ht_isUnderLine(DISPLAY_FORMAT f);
BOOLEAN ht_isStrikeThrough(DISPLAY_FORMAT f);
BOOLEAN ht_isHyperLink(DISPLAY_FORMAT f);
BOOLEAN ht_isComment(DISPLAY_FORMAT f);
U32 ht_getFontAlignment(DISPLAY_FORMAT f);
int ht_getFontLevel(DISPLAY_FORMAT f);

// Element accessors.
const char* ht_getCurrentElementText(const HT_CONTEXT* ctx);
S32 ht_getCurrentElementTextLen(const HT_CONTEXT* ctx);
const char* ht_getCurrentElementHLink(const HT_CONTEXT* ctx);
S32 ht_getCurrentElementHLinkLen(const HT_CONTEXT* ctx);
const char* ht_getCurrentElementBMark(const HT_CONTEXT* ctx);
S32 ht_getCurrentElementBmarkLen(const HT_CONTEXT* ctx);
const char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* ctx);
S32 ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* ctx);
const char* ht_getCurrentImageAltTxt(const HT_CONTEXT* ctx);
S32 ht_getCurrentImageAltTxtLen(const HT_CONTEXT* ctx);
void ht_getCurrentImageDim(const HT_CONTEXT* ctx, S32* width, S32* height);
const char* ht_getCurrentURL(const HT_CONTEXT* ctx);

// Format stack.
void ht_initFormatStack(FORMAT_STACK* stack);
BOOLEAN ht_formatStackPUSH(FORMAT_STACK* stack, U32 level, int element);
void ht_formatStackPEEK(const FORMAT_STACK* stack, U32* level);
BOOLEAN ht_formatStackPOP(FORMAT_STACK* stack, U32* level, int element);

// The parser's callbacks, with the element named as in the page.
// attrs: name, value pairs ending with a null name (values may be null).
void ht_beginElement(HT_CONTEXT* ctx, const char* name, const char* const* attrs);
void ht_endElement(HT_CONTEXT* ctx, const char* name);
// Latin-1 text.
void ht_addText(HT_CONTEXT* ctx, const char* text, int len);
// An unparsed element ("!--" comment text with its markers).
void ht_unparsedBeginElement(HT_CONTEXT* ctx, const char* text, int len);
// A comment as the parser reports it (the text between the markers).
void ht_addComment(HT_CONTEXT* ctx, const char* text, int len);
// An entity the parser did not resolve (its name, len characters).
void ht_unparsedEntity(HT_CONTEXT* ctx, const char* text, int len);
// A decimal number of at most 53 characters (sign allowed, spaces around):
// FALSE for anything else.
BOOLEAN ht_readNumber(const char* text, S32 len, S32* value);
