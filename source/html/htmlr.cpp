/*
 * Turns an HTML page, read from a local file or a byte buffer, into a flat list of elements inside
 * an HT_CONTEXT, using libxml2's SAX push parser. The parser callbacks collect text and hand
 * element starts, ends and comments to the ht_ handlers. Those handlers keep a running format word
 * (size level, alignment, bold and similar flags) and a format stack, and append text runs, line
 * breaks, anchors, images, titles and comments. Texts and attribute values go into fixed stores in
 * the context. Attribute arrays come from H_MEMORY_pvMalloc and are freed by ht_resetHTContext.
 * After a parse, the goto functions move a cursor over the list and the accessors read the element
 * under it.
 */
#include "source/html/htmlr.h"

#include <ctype.h>
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <libxml/HTMLparser.h>

#include <string>
#include <vector>

#include "source/html/t_html_fileio.h"
#include "source/lsvc/lsvc.h"

namespace {

// Attribute lists of the elements whose attributes are kept, in
// alphabetical order: an attribute's number is its position.
const char* const s_aAnchorAttributes[] = {"ACCESSKEY", "CHARSET", "CLASS", "COORDS", "DIR",      "HREF",
                                           "HREFLANG",  "ID",      "NAME",  "REL",    "REV",      "SHAPE",
                                           "STYLE",     "TABINDEX", "TARGET", "TITLE", "TYPE"};
// An attribute's position in this list is also its bit number in an image element's attribute
// mask.
const char* const s_aImageAttributes[HT_IMG_ATTRIBUTES] = {
    "ALIGN", "ALT", "BORDER", "CLASS", "DIR", "HEIGHT", "HSPACE", "ID", "ISMAP",
    "LANG",  "LONGDESC", "SRC", "STYLE", "TITLE", "USEMAP", "VSPACE", "WIDTH"};

// Names and values come in pairs, and a null name ends the list. A name given without a value
// yields "", so callers can tell an empty value from an absent one, which yields null.
const char* pcAttribute(const char* const* attrs, const char* name) {
  if (attrs == nullptr) return nullptr;
  for (int i = 0; attrs[i] != nullptr; i += 2) {
    if (strcasecmp(attrs[i], name) == 0) return attrs[i + 1] != nullptr ? attrs[i + 1] : "";
  }
  return nullptr;
}
// Compares names case-insensitively, like pcAttribute, so "href" matches "HREF".
bool bHasAttribute(const char* const* attrs, const char* name) {
  if (attrs == nullptr) return false;
  for (int i = 0; attrs[i] != nullptr; i += 2) {
    if (strcasecmp(attrs[i], name) == 0) return true;
  }
  return false;
}

// Runs of control characters become one space.
std::string sClean(const char* text, int len) {
  std::string out;
  // The result is never longer than the input, so reserving len bytes avoids regrowth.
  out.reserve(len > 0 ? (size_t)len : 0);
  bool inRun = false;
  for (int i = 0; i < len; ++i) {
    const unsigned char c = (unsigned char)text[i];
    if (c < 32) {
      if (!inRun) out += ' ';
      inRun = true;
    } else {
      out += (char)c;
      inRun = false;
    }
  }
  return out;
}

// Appends to a store: the text's place, or null when it does not fit
// within limit bytes in all.
char* pcStore(char* buff, S32* pos, S32 limit, const std::string& s) {
  // The sum is widened to 64 bits so a huge text cannot wrap past the limit.
  if (*pos < 0 || (S64)*pos + (S64)s.size() > limit) return nullptr;
  char* p = buff + *pos;
  memcpy(p, s.data(), s.size());
  *pos += (S32)s.size();
  return p;
}

// The value is cut to HT_MAX_ATTRIB_VALUE bytes before cleaning. When the attribute store is full,
// value is null but len still gives the cleaned size.
HT_VALUE sAddAttribute(HT_CONTEXT* ctx, const char* text, int len) {
  if (len > HT_MAX_ATTRIB_VALUE) len = HT_MAX_ATTRIB_VALUE;
  const std::string s = sClean(text, len);
  HT_VALUE v;
  v.value = pcStore(ctx->attrib_data.buff, &ctx->attrib_data.current_pos, HT_ATTRIB_STORE - 1, s);
  v.len = (S32)s.size();
  return v;
}

// The next element, or null when the list is full.
HT_TAGDATA* psAddTag(HT_CONTEXT* ctx, DISPLAY_FORMAT format) {
  HT_TAGLIST& list = ctx->tag_list;
  if (list.current_tag < 0 || list.current_tag >= HT_MAX_TAGS) return nullptr;
  HT_TAGDATA* tag = &list.tag_data[list.current_tag++];
  memset(tag, 0, sizeof *tag);
  tag->tag_num = format;
  return tag;
}

// When the text store is full the element is still added, with a null text and lenIfFull as its
// length.
void vAddText(HT_CONTEXT* ctx, DISPLAY_FORMAT format, const std::string& s, S32 lenIfFull) {
  HT_TAGDATA* tag = psAddTag(ctx, format);
  if (tag == nullptr) return;
  tag->tag_value.text_data.value = pcStore(ctx->text_data.buff, &ctx->text_data.current_pos, HT_TEXT_STORE - 1, s);
  tag->tag_value.text_data.len = tag->tag_value.text_data.value != nullptr ? (S32)s.size() : lenIfFull;
}

void vLineBreak(HT_CONTEXT* ctx) { (void)psAddTag(ctx, HT_LINE_BREAK); }

bool bIsLineBreakAt(const HT_CONTEXT* ctx, int index) {
  return index >= 0 && index < ctx->tag_list.current_tag && ctx->tag_list.tag_data[index].tag_num == HT_LINE_BREAK;
}

// Ensures the list ends in two line breaks. If the list ends in text, two breaks are added; if it
// ends in one break, one more is added; if it ends in two, nothing is added. n is taken before
// adding, so the second test looks at the element that was last before this call.
void vParagraphBreak(HT_CONTEXT* ctx) {
  const int n = ctx->tag_list.current_tag;
  if (bIsLineBreakAt(ctx, n - 1) && bIsLineBreakAt(ctx, n - 2)) return;
  vLineBreak(ctx);
  if (!bIsLineBreakAt(ctx, n - 1)) vLineBreak(ctx);
}

// The size level is the part of the format word under HT_FMT_LEVEL. The setters below change only
// their own bits and keep the rest.
U32 u32Level(const HT_CONTEXT* ctx) { return ctx->current_info.current_format & HT_FMT_LEVEL; }
void vSetLevel(HT_CONTEXT* ctx, U32 level) {
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = (f & ~HT_FMT_LEVEL) | (level & HT_FMT_LEVEL);
}
void vSetAlign(HT_CONTEXT* ctx, DISPLAY_FORMAT align) {
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = (f & ~HT_ALIGN_MASK) | align;
}
void vFlag(HT_CONTEXT* ctx, DISPLAY_FORMAT bit, bool on) {
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = on ? (f | bit) : (f & ~bit);
}

// Accepts exactly "h1" to "h6" in either case and maps them in order from HTML_H1. For example,
// "H3" gives HTML_H1 + 2. Any other name gives 0.
int nHeading(const char* name) {
  if ((name[0] == 'h' || name[0] == 'H') && name[1] >= '1' && name[1] <= '6' && name[2] == '\0')
    return HTML_H1 + (name[1] - '1');
  return 0;
}

bool bIs(const char* name, const char* what) { return strcasecmp(name, what) == 0; }

// HREF wins over NAME. An anchor with neither sets no flag and adds no element.
void vAnchor(HT_CONTEXT* ctx, const char* const* attrs) {
  U32 mask = 0;
  const char* value = nullptr;
  if (bHasAttribute(attrs, s_aAnchorAttributes[HT_A_HREF])) {
    vFlag(ctx, HT_FMT_HYPERLINK, true);
    mask = 1u << HT_A_HREF;
    value = pcAttribute(attrs, "HREF");
  } else if (bHasAttribute(attrs, s_aAnchorAttributes[HT_A_NAME])) {
    vFlag(ctx, HT_FMT_BOOKMARK, true);
    mask = 1u << HT_A_NAME;
    value = pcAttribute(attrs, "NAME");
  } else {
    return;
  }
  // The element gets the current format plus HT_FMT_NOT_DISPLAYABLE, so it carries the hyperlink
  // or bookmark bit set just above. Its mask has a single bit, so its one value sits at index 0.
  HT_TAGDATA* tag = psAddTag(ctx, ctx->current_info.current_format | HT_FMT_NOT_DISPLAYABLE);
  if (tag == nullptr) return;
  // If allocation fails, the element stays in the list with no values, and the link and mark
  // accessors then return null.
  HT_VALUE* values = static_cast<HT_VALUE*>(H_MEMORY_pvMalloc(sizeof(HT_VALUE)));
  if (values == nullptr) return;
  // A missing or empty target is replaced by a fixed file name.
  if (value == nullptr || value[0] == '\0') value = "FILE-NOT-FOUND.htm";
  values[0] = sAddAttribute(ctx, value, (int)strlen(value));
  tag->tag_value.attrib_data.attrib_values = values;
  tag->tag_value.attrib_data.attributes = mask;
}

// The element is added before the attributes are looked at, so an img with none of the listed
// attributes still appears, with an empty mask and no values.
void vImage(HT_CONTEXT* ctx, const char* const* attrs) {
  HT_TAGDATA* tag = psAddTag(ctx, ctx->current_info.current_format | HT_FMT_IMAGE);
  if (tag == nullptr) return;
  U32 mask = 0;
  int count = 0;
  for (int k = 0; k < HT_IMG_ATTRIBUTES; ++k) {
    // Values are stored in the order of their bit numbers, which is the order psAttribute counts
    // on.
    if (bHasAttribute(attrs, s_aImageAttributes[k])) mask |= 1u << k, ++count;
  }
  if (count == 0) return;
  HT_VALUE* values = static_cast<HT_VALUE*>(H_MEMORY_pvMalloc(sizeof(HT_VALUE) * (size_t)count));
  if (values == nullptr) return;
  int i = 0;
  for (int k = 0; k < HT_IMG_ATTRIBUTES; ++k) {
    if (!(mask & (1u << k))) continue;
    const char* v = pcAttribute(attrs, s_aImageAttributes[k]);
    // pcAttribute cannot return null here because bHasAttribute found the name; a valueless
    // attribute gives "".
    values[i++] = sAddAttribute(ctx, v, (int)strlen(v));
  }
  tag->tag_value.attrib_data.attrib_values = values;
  tag->tag_value.attrib_data.attributes = mask;
}

// The attribute k of the current element: its value, or null.
const HT_VALUE* psAttribute(const HT_CONTEXT* ctx, int k) {
  const int cur = ctx->tag_list.current_tag;
  if (cur < 0 || cur >= HT_MAX_TAGS) return nullptr;
  const HT_ATTRIB_DATA& a = ctx->tag_list.tag_data[cur].tag_value.attrib_data;
  if (!(a.attributes & (1u << k)) || a.attrib_values == nullptr) return nullptr;
  const int index = __builtin_popcount(a.attributes & ((1u << k) - 1u));
  return &a.attrib_values[index];
}

// Decides which elements have an attribute array that ht_resetHTContext frees: images, and
// elements that are not displayable and not comments. Line breaks and empty slots are excluded.
bool bOwnsAttributes(DISPLAY_FORMAT f) {
  if (f == 0 || f == HT_LINE_BREAK) return false;
  if (f & HT_FMT_IMAGE) return true;
  return (f & HT_FMT_NOT_DISPLAYABLE) && !(f & HT_FMT_COMMENT);
}

// ---------------------------------------------------------------- the parser
// The parser hands texts over in UTF-8; the page's characters are Latin-1.
std::string sLatin1(const xmlChar* text, int len) {
  std::string out;
  out.reserve((size_t)len);
  for (int i = 0; i < len;) {
    const unsigned char c = text[i];
    if (c < 0x80) {
      out += (char)c, ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < len) {
      const unsigned cp = (unsigned)(c & 0x1F) << 6 | (text[i + 1] & 0x3F);
      out += cp < 256 ? (char)cp : '?';
      i += 2;
    } else {
      int n = (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
      out += '?';
      i += n;
    }
  }
  return out;
}

// The parser may split one text run over several character callbacks. pending joins them so each
// run becomes one element.
struct PARSE_STATE {
  HT_CONTEXT* ctx;
  std::string pending;  // text not yet handed to the list
};

void vFlush(PARSE_STATE* st) {
  if (st->pending.empty()) return;
  ht_addText(st->ctx, st->pending.data(), (int)st->pending.size());
  st->pending.clear();
}

// Any text collected so far is flushed first, so it lands before this element in the list.
void cbStart(void* user, const xmlChar* name, const xmlChar** atts) {
  PARSE_STATE* st = static_cast<PARSE_STATE*>(user);
  vFlush(st);
  // Name and value pairs; a value may be missing (an attribute without
  // "=").
  std::vector<std::string> conv;
  // Records whether each attribute had a value, so an absent value reaches the handlers as null
  // rather than "".
  std::vector<bool> hasValue;
  if (atts != nullptr) {
    for (int i = 0; atts[i] != nullptr; i += 2) {
      conv.push_back(sLatin1(atts[i], (int)strlen((const char*)atts[i])));
      const xmlChar* v = atts[i + 1];
      conv.push_back(v != nullptr ? sLatin1(v, (int)strlen((const char*)v)) : std::string());
      hasValue.push_back(v != nullptr);
    }
  }
  // The pointer array is built only after conv is complete, because growing conv could move its
  // strings and leave earlier c_str pointers dangling. conv outlives the ht_beginElement call.
  std::vector<const char*> ptrs;
  for (size_t k = 0; k < hasValue.size(); ++k) {
    ptrs.push_back(conv[2 * k].c_str());
    ptrs.push_back(hasValue[k] ? conv[2 * k + 1].c_str() : nullptr);
  }
  ptrs.push_back(nullptr);
  ht_beginElement(st->ctx, (const char*)name, ptrs.data());
}
void cbEnd(void* user, const xmlChar* name) {
  PARSE_STATE* st = static_cast<PARSE_STATE*>(user);
  vFlush(st);
  ht_endElement(st->ctx, (const char*)name);
}
void cbText(void* user, const xmlChar* text, int len) {
  PARSE_STATE* st = static_cast<PARSE_STATE*>(user);
  st->pending += sLatin1(text, len);
}
void cbComment(void* user, const xmlChar* text) {
  PARSE_STATE* st = static_cast<PARSE_STATE*>(user);
  vFlush(st);
  const std::string s = sLatin1(text, (int)strlen((const char*)text));
  ht_addComment(st->ctx, s.data(), (int)s.size());
}

// Reads from the file when one is given, otherwise from bytes/size, one HT_FILE_BLOCK at a time.
// Each block is fed to the parser, and a last call with terminate set finishes the parse.
void vParse(HT_CONTEXT* ctx, HT_FILE* file, const char* bytes, U32 size) {
  xmlSAXHandler sax;
  memset(&sax, 0, sizeof sax);
  sax.startElement = cbStart;
  sax.endElement = cbEnd;
  sax.characters = cbText;
  sax.ignorableWhitespace = cbText;
  sax.cdataBlock = cbText;
  sax.comment = cbComment;
  PARSE_STATE st{ctx, {}};
  char block[HT_FILE_BLOCK];
  U32 got = 0;
  U32 used = 0;
  // In buffer mode, each call copies the next block and advances used. It returns 0 once size
  // bytes have been consumed.
  auto next = [&](void) -> U32 {
    if (file != nullptr) return fillBuffer(block, HT_FILE_BLOCK, file);
    const U32 n = size - used < HT_FILE_BLOCK ? size - used : HT_FILE_BLOCK;
    memcpy(block, bytes + used, n);
    used += n;
    return n;
  };
  got = next();
  // A page that names no character set is Latin-1.
  std::string head(block, got);
  for (char& c : head) c = (char)tolower((unsigned char)c);
  const bool utf8 = head.find("charset=utf-8") != std::string::npos;
  htmlParserCtxtPtr parser = htmlCreatePushParserCtxt(&sax, &st, nullptr, 0, nullptr,
                                                      utf8 ? XML_CHAR_ENCODING_NONE : XML_CHAR_ENCODING_8859_1);
  if (parser == nullptr) {
    log_me("HTML: no parser for %s", ctx->url);
    return;
  }
  (void)htmlCtxtUseOptions(parser, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  // The block already read for the character-set check is the first one parsed.
  while (got > 0) {
    (void)htmlParseChunk(parser, block, (int)got, 0);
    got = next();
  }
  (void)htmlParseChunk(parser, block, 0, 1);
  // Text that follows the last tag is only handed over here.
  vFlush(&st);
  // Frees any document tree the parser built alongside the callbacks.
  if (parser->myDoc != nullptr) xmlFreeDoc(parser->myDoc);
  htmlFreeParserCtxt(parser);
}

// Starts the format at left alignment, level 3. It does not clear the element list or the stores,
// so a fresh context should come from ht_initHTContext or ht_resetHTContext.
void vStartParse(HT_CONTEXT* ctx) {
  ctx->current_info.current_format = HT_ALIGN_LEFT | 3;
  ctx->current_info.tag_bits = 0;
  ht_initFormatStack(&ctx->format_stack);
}

// During parsing current_tag is the element count. Afterwards last_tag holds that count and
// current_tag becomes the cursor, at the first element.
void vEndParse(HT_CONTEXT* ctx) {
  ctx->tag_list.last_tag = ctx->tag_list.current_tag;
  ctx->tag_list.current_tag = 0;
}

}  // namespace

// ---------------------------------------------------------------- set-up
void ht_initHTML(void) { xmlInitParser(); }
void ht_shutdownHTML(void) {}
void ht_garbageCollect(void) {}

// Zeroes the context without freeing attribute arrays, so a context that has been parsed into
// should be cleared with ht_resetHTContext instead.
void ht_initHTContext(HT_CONTEXT* ctx) { memset(ctx, 0, sizeof *ctx); }

// Uses the larger of last_tag and current_tag, so the arrays are also freed after a parse that was
// cut short. The loop is bounded by HT_MAX_TAGS.
void ht_resetHTContext(HT_CONTEXT* ctx) {
  const int n = ctx->tag_list.last_tag > ctx->tag_list.current_tag ? ctx->tag_list.last_tag
                                                                    : ctx->tag_list.current_tag;
  for (int i = 0; i < n && i < HT_MAX_TAGS; ++i) {
    HT_TAGDATA& t = ctx->tag_list.tag_data[i];
    if (bOwnsAttributes(t.tag_num) && t.tag_value.attrib_data.attrib_values != nullptr)
      H_MEMORY_vFree(t.tag_value.attrib_data.attrib_values);
  }
  ht_initHTContext(ctx);
}

// Returns FALSE only for null arguments, a failed HTParse, or an absolute address of HT_URL_SIZE
// bytes or more. In those cases the context is untouched. If the local path cannot be made or
// opened, the list is left empty but TRUE is still returned.
BOOLEAN ht_parseFile(const char* url, HT_CONTEXT* ctx) {
  if (url == nullptr || ctx == nullptr) return FALSE;
  char* absolute = HTParse(url, nullptr);
  if (absolute == nullptr) return FALSE;
  if (strlen(absolute) >= (size_t)HT_URL_SIZE) {
    log_me("HTML: page address too long: %s", absolute);
    H_MEMORY_vFree(absolute);
    return FALSE;
  }
  vStartParse(ctx);
  // Stores the address as given, not the absolute form, cut to fit ctx->url.
  snprintf(ctx->url, sizeof ctx->url, "%s", url);
  char* local = HTWWWToLocal(absolute, nullptr);
  H_MEMORY_vFree(absolute);
  if (local != nullptr) {
    HT_FILE* file = HTFileOpen(local);
    if (file != nullptr) {
      vParse(ctx, file, nullptr, 0);
      (void)HTFileClose(file);
    }
    H_MEMORY_vFree(local);
  }
  vEndParse(ctx);
  return TRUE;
}

// A null buffer is accepted only with size 0, and a null url is stored as an empty text.
BOOLEAN ht_parseBytes(const char* url, const char* bytes, U32 size, HT_CONTEXT* ctx) {
  if (ctx == nullptr || (bytes == nullptr && size > 0)) return FALSE;
  vStartParse(ctx);
  snprintf(ctx->url, sizeof ctx->url, "%s", url != nullptr ? url : "");
  vParse(ctx, nullptr, bytes, size);
  vEndParse(ctx);
  return TRUE;
}

// ---------------------------------------------------------------- cursor
BOOLEAN ht_gotoFirstElement(HT_CONTEXT* ctx) {
  if (ctx == nullptr) return FALSE;
  ctx->tag_list.current_tag = 0;
  return TRUE;
}
// Stops on the last element: it returns FALSE without moving, and also on an empty list.
BOOLEAN ht_gotoNextElement(HT_CONTEXT* ctx) {
  if (ctx->tag_list.current_tag + 1 >= ctx->tag_list.last_tag) return FALSE;
  ++ctx->tag_list.current_tag;
  return TRUE;
}
BOOLEAN ht_gotoPrevElement(HT_CONTEXT* ctx) {
  if (ctx->tag_list.current_tag <= 0) return FALSE;
  --ctx->tag_list.current_tag;
  return TRUE;
}
// On an empty list the cursor becomes -1. ht_getCurrentElement then returns 0 through its range
// check.
BOOLEAN ht_gotoLastElement(HT_CONTEXT* ctx) {
  ctx->tag_list.current_tag = ctx->tag_list.last_tag - 1;
  return TRUE;
}
// Returns -1 when the cursor is not before last_tag.
int ht_getCurrentElementIndex(const HT_CONTEXT* ctx) {
  return ctx->tag_list.current_tag < ctx->tag_list.last_tag ? ctx->tag_list.current_tag : -1;
}
DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* ctx) {
  const int cur = ctx->tag_list.current_tag;
  return cur >= 0 && cur < HT_MAX_TAGS ? ctx->tag_list.tag_data[cur].tag_num : 0;
}

// ---------------------------------------------------------------- format tests
BOOLEAN ht_isDisplayableElement(DISPLAY_FORMAT f) { return f != 0 && !(f & HT_FMT_NOT_DISPLAYABLE); }
BOOLEAN ht_isPreFormattedText(DISPLAY_FORMAT f) { return (f & HT_FMT_PRE) != 0; }
BOOLEAN ht_isImageElement(DISPLAY_FORMAT f) { return (f & HT_FMT_IMAGE) != 0; }
BOOLEAN ht_isLineBreak(DISPLAY_FORMAT f) { return (f & HT_FMT_LINE_BREAK) != 0; }
BOOLEAN ht_isFontBold(DISPLAY_FORMAT f) { return (f & HT_FMT_BOLD) != 0; }
BOOLEAN ht_isFontItalic(DISPLAY_FORMAT f) { return (f & HT_FMT_ITALIC) != 0; }
BOOLEAN ht_isUnderLine(DISPLAY_FORMAT f) { return (f & HT_FMT_UNDERLINE) != 0; }
BOOLEAN ht_isStrikeThrough(DISPLAY_FORMAT f) { return (f & HT_FMT_STRIKE) != 0; }
BOOLEAN ht_isHyperLink(DISPLAY_FORMAT f) { return (f & HT_FMT_HYPERLINK) != 0; }
BOOLEAN ht_isComment(DISPLAY_FORMAT f) { return (f & HT_FMT_COMMENT) != 0; }
U32 ht_getFontAlignment(DISPLAY_FORMAT f) { return f & HT_ALIGN_MASK; }
// Clamps the level to 1 through 6: 0 reads as 1, and 9 reads as 6.
int ht_getFontLevel(DISPLAY_FORMAT f) {
  const int level = (int)(f & HT_FMT_LEVEL);
  return level == 0 ? 1 : level > 6 ? 6 : level;
}

// ---------------------------------------------------------------- accessors
const char* ht_getCurrentElementText(const HT_CONTEXT* ctx) {
  const int cur = ctx->tag_list.current_tag;
  return cur >= 0 && cur < HT_MAX_TAGS ? ctx->tag_list.tag_data[cur].tag_value.text_data.value : nullptr;
}
S32 ht_getCurrentElementTextLen(const HT_CONTEXT* ctx) {
  const int cur = ctx->tag_list.current_tag;
  return cur >= 0 && cur < HT_MAX_TAGS ? ctx->tag_list.tag_data[cur].tag_value.text_data.len : 0;
}
const char* ht_getCurrentElementHLink(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_A_HREF);
  return v != nullptr ? v->value : nullptr;
}
S32 ht_getCurrentElementHLinkLen(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_A_HREF);
  return v != nullptr ? v->len : 0;
}
const char* ht_getCurrentElementBMark(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_A_NAME);
  return v != nullptr ? v->value : nullptr;
}
S32 ht_getCurrentElementBmarkLen(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_A_NAME);
  return v != nullptr ? v->len : 0;
}
const char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_IMG_SRC);
  return v != nullptr ? v->value : nullptr;
}
// An absent attribute gives length -1 here, while the link and mark lengths give 0.
S32 ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_IMG_SRC);
  return v != nullptr ? v->len : -1;
}
const char* ht_getCurrentImageAltTxt(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_IMG_ALT);
  return v != nullptr ? v->value : nullptr;
}
S32 ht_getCurrentImageAltTxtLen(const HT_CONTEXT* ctx) {
  const HT_VALUE* v = psAttribute(ctx, HT_IMG_ALT);
  return v != nullptr ? v->len : -1;
}

// The text is copied into a local buffer to terminate it, which is why it is limited to 53 bytes.
// strtol accepts leading spaces and a sign, and only trailing spaces may follow. For example, "120
// " gives 120 and "12px" gives FALSE. On FALSE, value is not written.
BOOLEAN ht_readNumber(const char* text, S32 len, S32* value) {
  if (text == nullptr || len <= 0 || len > 53) return FALSE;
  char buf[54];
  memcpy(buf, text, (size_t)len);
  buf[len] = '\0';
  char* end = nullptr;
  errno = 0;
  const long v = strtol(buf, &end, 10);
  if (end == buf || errno != 0 || v < INT32_MIN || v > INT32_MAX) return FALSE;
  while (*end == ' ') ++end;
  if (*end != '\0') return FALSE;
  *value = (S32)v;
  return TRUE;
}

// A missing or non-numeric size is -1, and one given side is copied to the other. For example,
// width="50" with no height gives 50 by 50; neither side gives -1 by -1.
void ht_getCurrentImageDim(const HT_CONTEXT* ctx, S32* width, S32* height) {
  auto read = [&](int k) -> S32 {
    const HT_VALUE* v = psAttribute(ctx, k);
    S32 n = -1;
    if (v == nullptr || v->value == nullptr || !ht_readNumber(v->value, v->len, &n)) return -1;
    return n;
  };
  S32 w = read(HT_IMG_WIDTH), h = read(HT_IMG_HEIGHT);
  if (w == -1) w = h;
  if (h == -1) h = w;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

const char* ht_getCurrentURL(const HT_CONTEXT* ctx) { return ctx->url; }

// ---------------------------------------------------------------- format stack
void ht_initFormatStack(FORMAT_STACK* stack) {
  memset(stack, 0, sizeof *stack);
  stack->top = 1;
  stack->stack[0] = 3;
}

namespace {
bool bHeadingElement(int element) { return element >= HTML_H1 && element <= HTML_H6; }
}  // namespace

// Each entry keeps the level in its low byte and marks headings with bit 0x200, so heading and
// font entries can be told apart when popping.
BOOLEAN ht_formatStackPUSH(FORMAT_STACK* stack, U32 level, int element) {
  if (stack->top >= HT_STACK_SIZE || stack->top < 0) return FALSE;
  stack->stack[stack->top++] = (level & 0xFFu) | (bHeadingElement(element) ? 0x200u : 0u);
  return TRUE;
}

// Gives 3 when the stack is empty.
void ht_formatStackPEEK(const FORMAT_STACK* stack, U32* level) {
  *level = stack->top > 0 && stack->top <= HT_STACK_SIZE ? stack->stack[stack->top - 1] & 0xFFu : 3u;
}

// level receives the top entry's level before anything is removed. The entry removed is the most
// recent one of the same kind as element (heading or not), or the top entry when there is none of
// that kind. For example, popping a font from [3, font 5, heading] removes the font 5 entry and
// leaves [3, heading]. The base entry counts as a non-heading.
BOOLEAN ht_formatStackPOP(FORMAT_STACK* stack, U32* level, int element) {
  if (stack->top <= 0 || stack->top > HT_STACK_SIZE) return FALSE;
  *level = stack->stack[stack->top - 1] & 0xFFu;
  const bool heading = bHeadingElement(element);
  int at = stack->top - 1;
  for (int i = stack->top - 1; i >= 0; --i) {
    if (((stack->stack[i] & 0x200u) != 0) == heading) {
      at = i;
      break;
    }
  }
  // Shifts the entries above the removed one down by one slot.
  for (int i = at; i + 1 < stack->top; ++i) stack->stack[i] = stack->stack[i + 1];
  --stack->top;
  return TRUE;
}

// ---------------------------------------------------------------- callbacks
void ht_beginElement(HT_CONTEXT* ctx, const char* name, const char* const* attrs) {
  if (name == nullptr) return;
  if (bIs(name, "a")) {
    vAnchor(ctx, attrs);
  } else if (bIs(name, "b")) {
    vFlag(ctx, HT_FMT_BOLD, true);
  } else if (bIs(name, "i")) {
    vFlag(ctx, HT_FMT_ITALIC, true);
  } else if (bIs(name, "u")) {
    vFlag(ctx, HT_FMT_UNDERLINE, true);
  } else if (bIs(name, "strike")) {
    vFlag(ctx, HT_FMT_STRIKE, true);
  } else if (bIs(name, "big")) {
    // big raises the level by one, up to 6; small lowers it by one, down to 1.
    if (u32Level(ctx) <= 5) vSetLevel(ctx, u32Level(ctx) + 1);
  } else if (bIs(name, "small")) {
    if (u32Level(ctx) > 1) vSetLevel(ctx, u32Level(ctx) - 1);
  } else if (bIs(name, "br")) {
    vLineBreak(ctx);
  } else if (bIs(name, "center")) {
    vLineBreak(ctx);
    vSetAlign(ctx, HT_ALIGN_CENTRE);
  } else if (bIs(name, "font")) {
    // A font element without SIZE changes nothing. A SIZE that is not a number keeps the current
    // level but is still pushed. A number is clamped, so "9" gives 6 and "+1" gives 1.
    const char* size = pcAttribute(attrs, "SIZE");
    if (size == nullptr) return;
    S32 level = (S32)u32Level(ctx);
    S32 n = 0;
    if (ht_readNumber(size, (S32)strlen(size), &n)) level = n < 1 ? 1 : n > 6 ? 6 : n;
    (void)ht_formatStackPUSH(&ctx->format_stack, (U32)level, HTML_FONT);
    vSetLevel(ctx, (U32)level);
  } else if (const int h = nHeading(name); h != 0) {
    vLineBreak(ctx);
    // A heading's level is 40 minus its element number.
    const U32 level = (U32)(40 - h);
    (void)ht_formatStackPUSH(&ctx->format_stack, level, h);
    vSetLevel(ctx, level);
  } else if (bIs(name, "img")) {
    vImage(ctx, attrs);
  } else if (bIs(name, "p")) {
    // An unrecognised ALIGN value keeps the current alignment. JUSTIFY is treated as left.
    const char* align = pcAttribute(attrs, "ALIGN");
    if (align != nullptr) {
      if (strcasecmp(align, "CENTER") == 0) vSetAlign(ctx, HT_ALIGN_CENTRE);
      else if (strcasecmp(align, "LEFT") == 0 || strcasecmp(align, "JUSTIFY") == 0) vSetAlign(ctx, HT_ALIGN_LEFT);
      else if (strcasecmp(align, "RIGHT") == 0) vSetAlign(ctx, HT_ALIGN_RIGHT);
    }
    vParagraphBreak(ctx);
  } else if (bIs(name, "pre")) {
    // Tag bit 4 sends later text to the line splitting in ht_addText, and tag bit 1 sends it to
    // the title.
    ctx->current_info.tag_bits |= 4u;
    vFlag(ctx, HT_FMT_PRE, true);
  } else if (bIs(name, "title")) {
    ctx->current_info.tag_bits |= 1u;
  }
}

void ht_endElement(HT_CONTEXT* ctx, const char* name) {
  if (name == nullptr) return;
  if (bIs(name, "a")) {
    // Clears both anchor bits, since a closing a cannot tell which kind it ends.
    vFlag(ctx, HT_FMT_HYPERLINK | HT_FMT_BOOKMARK, false);
  } else if (bIs(name, "b")) {
    vFlag(ctx, HT_FMT_BOLD, false);
  } else if (bIs(name, "i")) {
    vFlag(ctx, HT_FMT_ITALIC, false);
  } else if (bIs(name, "u")) {
    vFlag(ctx, HT_FMT_UNDERLINE, false);
  } else if (bIs(name, "strike")) {
    vFlag(ctx, HT_FMT_STRIKE, false);
  } else if (bIs(name, "big")) {
    // The level stays within its byte.
    if (u32Level(ctx) > 0) vSetLevel(ctx, u32Level(ctx) - 1);
  } else if (bIs(name, "small")) {
    if (u32Level(ctx) < 255) vSetLevel(ctx, u32Level(ctx) + 1);
  } else if (bIs(name, "br")) {
    vLineBreak(ctx);
  } else if (bIs(name, "center")) {
    vLineBreak(ctx);
    vSetAlign(ctx, HT_ALIGN_LEFT);
  } else if (bIs(name, "font")) {
    U32 level = 3;
    // If the pop fails, the level is read from the stack's top instead.
    if (!ht_formatStackPOP(&ctx->format_stack, &level, HTML_FONT)) ht_formatStackPEEK(&ctx->format_stack, &level);
    vSetLevel(ctx, level);
  } else if (const int h = nHeading(name); h != 0) {
    vLineBreak(ctx);
    U32 level = 3;
    (void)ht_formatStackPOP(&ctx->format_stack, &level, h);
    ht_formatStackPEEK(&ctx->format_stack, &level);
    vSetLevel(ctx, level);
  } else if (bIs(name, "p")) {
    vSetAlign(ctx, HT_ALIGN_LEFT);
    vParagraphBreak(ctx);
  } else if (bIs(name, "pre")) {
    ctx->current_info.tag_bits &= ~4u;
    vFlag(ctx, HT_FMT_PRE, false);
  } else if (bIs(name, "title")) {
    ctx->current_info.tag_bits &= ~1u;
  }
}

// Texts that are null or empty are dropped.
void ht_addText(HT_CONTEXT* ctx, const char* text, int len) {
  if (text == nullptr || len <= 0) return;
  CURRENT_INFO& info = ctx->current_info;
  if (info.tag_bits & 1u) {
    // Only the first text inside a title is kept. Bit 2 is cleared only when a new parse resets
    // tag_bits.
    if (info.tag_bits & 2u) return;
    info.tag_bits |= 2u;
    HT_TAGDATA* tag = psAddTag(ctx, HT_TITLE);
    if (tag == nullptr) return;
    HT_VALUE* values = static_cast<HT_VALUE*>(H_MEMORY_pvMalloc(sizeof(HT_VALUE)));
    if (values == nullptr) return;
    values[0] = sAddAttribute(ctx, text, len);
    tag->tag_value.attrib_data.attrib_values = values;
    // A title keeps its text as its one value, with an empty mask.
    tag->tag_value.attrib_data.attributes = 0;
    return;
  }
  // Preformatted text becomes one element per line, with a line break after each newline and
  // control characters such as tabs removed. For example, "ab\n\ncd" gives "ab", a break, a break,
  // then "cd".
  if (info.tag_bits & 4u) {
    const auto addLine = [&](int from, int to) {
      std::string s;
      for (int k = from; k < to; ++k) {
        if ((unsigned char)text[k] >= 32) s += text[k];
      }
      if (!s.empty()) vAddText(ctx, HT_PRE_LINE, s, (S32)s.size());
    };
    int from = 0;
    for (int i = 0; i < len; ++i) {
      if (text[i] != '\n') continue;
      addLine(from, i);
      vLineBreak(ctx);
      from = i + 1;
    }
    // Text after the last line end is a line of its own.
    addLine(from, len);
    return;
  }
  // A lone control character, such as one newline between tags, adds no element.
  if (len == 1 && (unsigned char)text[0] < 32) return;
  vAddText(ctx, info.current_format, sClean(text, len), len);
}

// Comment text goes into the attribute store, cleaned. If that store is full, no element is added.
void ht_addComment(HT_CONTEXT* ctx, const char* text, int len) {
  if (len < 0) len = 0;
  const HT_VALUE v = sAddAttribute(ctx, text != nullptr ? text : "", text != nullptr ? len : 0);
  if (v.value == nullptr) return;
  HT_TAGDATA* tag = psAddTag(ctx, HT_COMMENT);
  if (tag == nullptr) return;
  tag->tag_value.text_data = v;
}

// The text must begin with "!--", and three characters are cut from each end. For example,
// "!--abc-->" (length 9) gives "abc".
void ht_unparsedBeginElement(HT_CONTEXT* ctx, const char* text, int len) {
  if (text == nullptr || len < 3 || strncmp(text, "!--", 3) != 0) return;
  // A comment shorter than its markers has no text.
  const int n = len - 6;
  ht_addComment(ctx, text + 3, n > 0 ? n : 0);
}

// Builds "&" plus the cleaned text without its last character. For example, "amp;" gives "&amp". A
// length of 0 or less adds an element with empty text.
void ht_unparsedEntity(HT_CONTEXT* ctx, const char* text, int len) {
  std::string s = "&";
  if (text != nullptr && len > 1) s += sClean(text, len - 1);
  if (len <= 0) s.clear();
  vAddText(ctx, ctx->current_info.current_format, s, (S32)s.size());
}
