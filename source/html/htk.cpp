/*
 * Lays out a parsed HTML page into a table of display elements (text runs and images with pixel
 * places), then draws that table, searches its text, finds links and comments in it, and converts
 * file paths to and from URL form. htk_initToolKit fills the file-level font table and must run
 * before any layout, since LAYOUT::text measures every run through htk_getFontWidth.
 * htk_initHtml_Page_Info sets margins and resets the parse context; htk_loadPage parses a file and
 * calls htk_layoutPage, which walks the parser's elements and fills the page's display, link and
 * comment tables. Drawing, link lookup, search and comment lookup only read those tables, and
 * share the active link, comment and search cursors kept in current_info.
 */
#include "source/html/htk.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_raster.h"
#include "source/chartengine/ut_util.h"
#include "source/lsvc/lsvc.h"

namespace {

// Levels are 1-based in the format, so level n uses row n - 1; styles are the four columns chosen
// by nStyle.
constexpr S32 HTK_LEVELS = 6;
constexpr S32 HTK_STYLES = 4;
// The text font of every level and style: the 9 x 15 bitmap font.
constexpr S32 HTK_TEXT_FONT = 2;

// The font of one level and style, with its character cell already multiplied by the zoom, so
// layout and drawing never recompute it.
struct FONT_DETAILS {
  HTK_FONT_INFO info;
  S32 width;
  S32 height;
};
// Indexed [level - 1][style]; filled by htk_initToolKit and replaced entry by entry through
// htk_AddFontInfo.
FONT_DETAILS s_aFonts[HTK_LEVELS][HTK_STYLES];
// 0 or 1, as given to htk_initToolKit; while 0, preformatted text and images in preformatted text
// are never wrapped.
U32 s_u32WrapType = 0;

// The image placeholder: a diagonal cross of 1 on 255.
struct NO_IMAGE {
  // Row-major pixels; vDrawImage paints value 1 in the text colour and every other value in the
  // background colour.
  U8 px[HTK_NO_IMAGE_SIZE * HTK_NO_IMAGE_SIZE];
  // Marks both diagonals: with a size of 5, row 1 holds 1 at columns 1 and 3, and row 2 only at
  // column 2.
  NO_IMAGE() {
    for (int r = 0; r < HTK_NO_IMAGE_SIZE; ++r) {
      for (int c = 0; c < HTK_NO_IMAGE_SIZE; ++c)
        px[r * HTK_NO_IMAGE_SIZE + c] = (r == c || r + c == HTK_NO_IMAGE_SIZE - 1) ? 1 : 255;
    }
  }
};
// Built once at static initialisation; htk_getNoImage hands its pixels to every image element.
const NO_IMAGE s_NoImage;

// Maps the format to a style column: 0 plain, 1 bold, 2 italic, 3 bold and italic.
int nStyle(DISPLAY_FORMAT f) {
  const bool bold = ht_isFontBold(f), italic = ht_isFontItalic(f);
  return bold && italic ? 3 : bold ? 1 : italic ? 2 : 0;
}

// ---------------------------------------------------------------- layout
struct LAYOUT {
  HTML_PAGE_INFO* page;
  HTML_DISPLAY_INFO* di;
  PAGE_DETAILS* pd;
  // W is the window width; x is the pen position on the current line, y the top of that line, and
  // H the height of its tallest element so far.
  S32 W;
  S32 x, y, H;
  // Height of the last text run, used as the height of the line after a break and as the minimum
  // for a line started by an image.
  S32 lastTextH = 0;
  // Elements from lineFirst up to count form the open line; their vertical place is only set when
  // finishLine closes it.
  S32 lineFirst = 0;
  S32 count = 0;
  // True while the elements being added belong to the last recorded link, so add can count them
  // into its no_diselem.
  bool linkOpen = false;

  // The x limit of the text area: the window width less the right margin.
  S32 right(void) const { return W - pd->right_margin; }

  // Closes the line: every element gets origin.py = y + H, the line's bottom, then the line is
  // shifted by the alignment of its first element. Example: free width 200, used 150, centre
  // alignment gives a shift of 25, right alignment a shift of 50.
  void finishLine(S32 nextH) {
    for (S32 i = lineFirst; i < count; ++i) di->display_elements[i].origin.py = y + H;
    if (count > lineFirst) {
      const DISPLAY_ELEMENT& first = di->display_elements[lineFirst];
      const DISPLAY_ELEMENT& last = di->display_elements[count - 1];
      const U32 align = ht_getFontAlignment(first.dformat);
      if (align == HT_ALIGN_RIGHT || align == HT_ALIGN_CENTRE) {
        const S32 used = last.origin.px + last.dimension.pw - first.origin.px;
        const S32 free = W - pd->left_margin - pd->right_margin;
        if (used < free) {
          const S32 shift = align == HT_ALIGN_RIGHT ? free - used : (free - used) / 2;
          for (S32 i = lineFirst; i < count; ++i) di->display_elements[i].origin.px += shift;
        }
      }
    }
    x = pd->left_margin;
    y += H + pd->linespace;
    lineFirst = count;
    H = nextH;
  }

  // The next display element, or null when the table is full.
  DISPLAY_ELEMENT* add(DISPLAY_FORMAT f, S32 w, S32 h, const char* text, S32 len) {
    // When the table is full the element is dropped; callers then do not advance x.
    if (count >= HTK_DISPLAY_LIMIT) return nullptr;
    DISPLAY_ELEMENT* e = &di->display_elements[count++];
    e->dformat = f;
    e->dimension = PIXELDIM{w, h};
    // The vertical place stays 0 until finishLine sets it.
    e->origin = PIXELPOS{x, 0};
    e->limits = TEXT_ELEMENT_LIMITS{text, len};
    // Only elements whose own format carries the link flag count toward the open link.
    if (linkOpen && ht_isHyperLink(f) && di->num_hyper_links > 0) ++di->hyper_links[di->num_hyper_links - 1].no_diselem;
    return e;
  }

  // Widths assume a fixed character cell: a run of len characters is len * cell width wide.
  void text(DISPLAY_FORMAT f, const char* t, S32 len) {
    S32 c = 0, h = 0;
    (void)htk_getFontWidth(f, &c, &h);
    // Keeps a zero cell width from dividing by zero when the run is split below.
    if (c <= 0) c = 1;
    const S32 w = len * c;
    H = std::max(H, h);
    lastTextH = h;
    // Unwrapped preformatted text stays on the current line past the right edge.
    if (ht_isPreFormattedText(f) && s_u32WrapType == 0) {
      if (add(f, w, h, t, len) != nullptr) x += w;
      return;
    }
    // A pen already beyond the edge, as after unwrapped preformatted text, first moves to a new
    // line.
    if (x > right()) finishLine(h);
    if (x + w <= right()) {
      if (add(f, w, h, t, len) != nullptr) x += w;
      return;
    }
    // The number of characters a whole empty line holds.
    const S32 full = (right() - pd->left_margin) / c;
    S32 pos = 0, remaining = len;
    // Splits the run line by line. Example: fit 10, full 20, text "hello world again": the space
    // at index 5 gives k = 5, "hello" ends the line, the space is skipped and "world again" (11 <
    // 20) fits on the next line.
    while (remaining > 0) {
      if (count >= HTK_DISPLAY_LIMIT) return;
      // Characters that still fit between the pen and the right edge.
      const S32 fit = (right() - x) / c;
      const char* at = t != nullptr ? t + pos : nullptr;
      if (remaining < fit) {
        (void)add(f, c * remaining, h, at, remaining);
        x += c * remaining;
        return;
      }
      // k is the number of characters placed on this line.
      S32 k = 0;
      if (fit >= 1) {
        S32 space = -1;
        if (at != nullptr) {
          for (S32 i = fit - 1; i >= 1; --i) {
            if (at[i] == ' ') {
              space = i;
              break;
            }
          }
        }
        // A space found after index 0 ends the piece there; with none, a partly filled line gets
        // an empty piece so the word moves down, and a full-width line breaks the word after fit -
        // 1 characters.
        k = space >= 0 ? space : fit < full ? 0 : fit - 1;
      }
      // A window narrower than one character still takes one per line.
      if (k == 0 && x <= pd->left_margin) k = 1;
      (void)add(f, c * k, h, at, k);
      finishLine(h);
      pos += k;
      remaining -= k;
      // Spaces at the start of a continued line are dropped.
      if (t != nullptr) {
        while (remaining > 0 && t[pos] == ' ') ++pos, --remaining;
      }
    }
  }

  // Records the image through htk_loadImage; a size from the tag wins over the image's own, and a
  // size given as -1 on one axis only becomes 0.
  HTK_STATUS image(DISPLAY_FORMAT f, HT_CONTEXT* ctx) {
    if (di->num_image_elements >= HTK_MAX_IMAGES) return HTK_SUCCESS;  // no room: the image is left out
    IMAGE_ELEMENT* img = &di->image_elements[di->num_image_elements];
    const HTK_STATUS st = htk_loadImage(ctx, img);
    if (!HTK_bSucceeded(st)) return st;
    // The slot is only counted once loading succeeded, so a failed image leaves no entry.
    ++di->num_image_elements;
    S32 w = -1, h = -1;
    ht_getCurrentImageDim(ctx, &w, &h);
    // Both -1 means the tag gave no size, so the loaded image size (the placeholder size) is used.
    if (w == -1 && h == -1) w = img->image_dimension.pw, h = img->image_dimension.ph;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (ht_isPreFormattedText(f) && s_u32WrapType == 0) {
      // The element's text pointer carries the IMAGE_ELEMENT, which vDrawImage reads back; the
      // length of 0 keeps it out of text copies.
      if (add(f, w, h, reinterpret_cast<const char*>(img), 0) != nullptr) x += w;
      H = std::max(H, h);
      return HTK_SUCCESS;
    }
    // An image that would pass the edge starts a new line whose height is at least the last text
    // height.
    if (x + w > right()) finishLine(std::max(h, lastTextH));
    if (add(f, w, h, reinterpret_cast<const char*>(img), 0) == nullptr) return HTK_SUCCESS;
    H = std::max(H, h);
    x += w;
    return HTK_SUCCESS;
  }
};

bool bInRange(const HTML_PAGE_INFO* page, S32 index) {
  return index >= 0 && index < page->displayinfo.num_display_elements;
}

// Copies s with its terminator; if s plus terminator does not fit, out is emptied (when size > 0).
// Example: "abc" needs size of at least 4.
HTK_STATUS eCopyOut(const std::string& s, char* out, U32 size) {
  if (out == nullptr) return HTK_NULL_ARGUMENT;
  if (s.size() + 1 > size) {
    if (size > 0) out[0] = '\0';
    return HTK_OUT_OF_RANGE;
  }
  memcpy(out, s.c_str(), s.size() + 1);
  return HTK_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------- tool kit
HTK_STATUS htk_initToolKit(U32 type) {
  // Only wrap types 0 and 1 are accepted.
  if (type > 1) return HTK_OUT_OF_RANGE;
  ht_initHTML();
  // The built-in fonts are installed only when the text font is not yet known.
  if (gr_GetFont(HTK_TEXT_FONT) == nullptr) gr_InstallBuiltinFonts();
  // Every level and style gets the same font at zoom 1 x 1; callers may replace entries with
  // htk_AddFontInfo afterwards.
  const HTK_FONT_INFO info{HTK_TEXT_FONT, 1, 1, 0};
  for (S32 level = 0; level < HTK_LEVELS; ++level) {
    for (S32 style = 0; style < HTK_STYLES; ++style) (void)htk_AddFontInfo(&info, level, style);
  }
  s_u32WrapType = type;
  return HTK_SUCCESS;
}
void htk_shutdownToolKit(void) { ht_shutdownHTML(); }
void htk_garbageCollect(void) { ht_garbageCollect(); }

// The pixel cell is computed here from the font and zoom, so a font change only takes effect
// through another call.
HTK_STATUS htk_AddFontInfo(const HTK_FONT_INFO* info, S32 level, S32 style) {
  if (info == nullptr) return HTK_NULL_ARGUMENT;
  if (level < 0 || level >= HTK_LEVELS || style < 0 || style >= HTK_STYLES) return HTK_OUT_OF_RANGE;
  FONT_DETAILS& d = s_aFonts[level][style];
  d.info = *info;
  d.width = gr_GetFontWidth(info->font) * info->zx;
  d.height = gr_GetFontHeight(info->font) * info->zy;
  return HTK_SUCCESS;
}

HTK_STATUS htk_getFont(HTK_FONT_INFO* info, S32 level, S32 style) {
  if (info == nullptr) return HTK_NULL_ARGUMENT;
  if (level < 0 || level >= HTK_LEVELS || style < 0 || style >= HTK_STYLES) return HTK_OUT_OF_RANGE;
  *info = s_aFonts[level][style].info;
  return HTK_SUCCESS;
}

// Reads the cached cell for the format. Example: a level 1 bold format reads s_aFonts[0][1].
HTK_STATUS htk_getFontWidth(DISPLAY_FORMAT format, S32* width, S32* height) {
  if (width == nullptr || height == nullptr) return HTK_NULL_ARGUMENT;
  const FONT_DETAILS& d = s_aFonts[ht_getFontLevel(format) - 1][nStyle(format)];
  *width = d.width;
  *height = d.height;
  return HTK_SUCCESS;
}

// ---------------------------------------------------------------- page record
HTK_STATUS htk_initHtml_Page_Info(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  // The first call for a record initialises its parse context and later calls reset it; a new
  // record must not already hold HTK_INITIALIZED in that field.
  if (page->initialized != HTK_INITIALIZED) {
    ht_initHTContext(&page->htcontext);
    page->initialized = HTK_INITIALIZED;
  } else {
    ht_resetHTContext(&page->htcontext);
  }
  PAGE_DETAILS& pd = page->displayinfo.page_details;
  // Default margins and line spacing in pixels, also restored on every reset.
  pd.left_margin = 20;
  pd.top_margin = 5;
  pd.right_margin = 5;
  pd.bottom_margin = 5;
  pd.linespace = 3;
  pd.display_origin = PIXELPOS{0, 0};
  (void)htk_initHighlightSearchDetails(page);
  (void)htk_initCurrentSearchPosDetail(page);
  return HTK_SUCCESS;
}

// Each expansion stores the value into the page details without range checks; it takes effect at
// the next layout or draw.
#define HTK_SETTER(name, field, type)                             \
  HTK_STATUS name(HTML_PAGE_INFO* page, type v) {                 \
    if (page == nullptr) return HTK_NULL_ARGUMENT;                \
    page->displayinfo.page_details.field = v;                     \
    return HTK_SUCCESS;                                           \
  }
HTK_SETTER(htk_setLMargin, left_margin, S32)
HTK_SETTER(htk_setRMargin, right_margin, S32)
HTK_SETTER(htk_setTMargin, top_margin, S32)
HTK_SETTER(htk_setBMargin, bottom_margin, S32)
HTK_SETTER(htk_setLineSpace, linespace, S32)
HTK_SETTER(htk_setFgColor, fgColor, U32)
HTK_SETTER(htk_setBgColor, bgColor, U32)
HTK_SETTER(htk_setHyperLinkColor, hlink_dis_Color, U32)
HTK_SETTER(htk_setHighlightFgColor, highlight_fgColor, U32)
HTK_SETTER(htk_setHighlightBgColor, highlight_bgColor, U32)
#undef HTK_SETTER

HTK_STATUS htk_getCurrentPos(const HTML_PAGE_INFO* page, PIXELPOS* pos) {
  if (page == nullptr || pos == nullptr) return HTK_NULL_ARGUMENT;
  *pos = page->displayinfo.page_details.display_origin;
  return HTK_SUCCESS;
}
HTK_STATUS htk_getDimension(const HTML_PAGE_INFO* page, PIXELDIM* dim) {
  if (page == nullptr || dim == nullptr) return HTK_NULL_ARGUMENT;
  *dim = page->displayinfo.page_details.winDim;
  return HTK_SUCCESS;
}

// ---------------------------------------------------------------- layout
HTK_STATUS htk_loadPage(const PIXELDIM* window, const char* localPath, HTML_PAGE_INFO* page) {
  if (window == nullptr || page == nullptr || localPath == nullptr) return HTK_NULL_ARGUMENT;
  if (window->pw < 0 || window->ph < 0) return HTK_OUT_OF_RANGE;
  // A path too long for the buffer, once converted, is reported as out of range.
  char url[HTK_LINK_TEXT];
  if (!HTK_bSucceeded(htk_convertToLibWWW(localPath, url, sizeof url))) return HTK_OUT_OF_RANGE;
  // A parse failure is also reported as out of range, and layout runs only after a successful
  // parse.
  if (!ht_parseFile(url, &page->htcontext)) return HTK_OUT_OF_RANGE;
  return htk_layoutPage(window, page);
}

// Rebuilds all tables from the parse context, clearing the counts and the active link and comment,
// so indices kept from an earlier layout no longer apply.
HTK_STATUS htk_layoutPage(const PIXELDIM* window, HTML_PAGE_INFO* page) {
  if (window == nullptr || page == nullptr) return HTK_NULL_ARGUMENT;
  if (window->pw < 0 || window->ph < 0) return HTK_OUT_OF_RANGE;
  HTML_DISPLAY_INFO& di = page->displayinfo;
  PAGE_DETAILS& pd = di.page_details;
  pd.winDim = *window;
  pd.max_width = window->pw;
  pd.max_height = window->ph;
  di.num_hyper_links = di.num_book_marks = di.num_comments = di.num_display_elements = 0;
  di.num_image_elements = 0;
  pd.display_origin = PIXELPOS{0, 0};
  page->current_info.active_hlink_index = -1;
  page->current_info.active_comment_index = -1;
  HT_CONTEXT* ctx = &page->htcontext;
  // The pen starts at the left and top margins with a line height of 0.
  LAYOUT lay{page, &di, &pd, window->pw, pd.left_margin, pd.top_margin, 0};
  // A context without a first element gives out of range and empty tables.
  if (!ht_gotoFirstElement(ctx)) return HTK_OUT_OF_RANGE;
  HTK_STATUS result = HTK_SUCCESS;
  S32 comments = 0;
  if (ctx->tag_list.last_tag > 0) {
    do {
      const DISPLAY_FORMAT f = ht_getCurrentElement(ctx);
      if (!ht_isDisplayableElement(f)) {
        // A break closes the line; the next line starts at the last text height, so each further
        // break leaves a blank line of that height.
        if (ht_isLineBreak(f)) {
          lay.finishLine(lay.lastTextH);
          lay.H = lay.lastTextH;
        } else if (ht_isHyperLink(f)) {
          const char* target = ht_getCurrentElementHLink(ctx);
          if (target == nullptr) {
            // The reader had no room left for the link's target: the text
            // stays, without a link, as when the link table is full.
            lay.linkOpen = false;
            result = HTK_TOO_MANY_LINKS;
          } else if (di.num_hyper_links < HTK_MAX_LINKS) {
            // The link starts at the next element to be added and counts its elements as they
            // arrive.
            di.hyper_links[di.num_hyper_links++] =
                HYPER_LINK{lay.count, target, ht_getCurrentElementHLinkLen(ctx), 0};
            lay.linkOpen = true;
          } else {
            lay.linkOpen = false;
            result = HTK_TOO_MANY_LINKS;
          }
        } else if (ht_isComment(f)) {
          // Comments past the limit are still counted so the overflow can be reported.
          ++comments;
          if (comments <= HTK_MAX_COMMENTS) {
            const char* text = ht_getCurrentElementText(ctx);
            // A comment without text ends the layout with the display count still 0 from the reset
            // above.
            if (text == nullptr) return HTK_NULL_ARGUMENT;
            // A comment is anchored to the first element of the line open when it appears.
            di.comments[di.num_comments++] = HTK_COMMENT{text, ht_getCurrentElementTextLen(ctx), lay.lineFirst};
          } else {
            result = HTK_TOO_MANY_COMMENTS;
          }
        }
      } else if (ht_isImageElement(f)) {
        // A failed image ends the layout in the same way.
        const HTK_STATUS st = lay.image(f, ctx);
        if (!HTK_bSucceeded(st)) return st;
      } else {
        // A negative text length is treated as empty.
        lay.text(f, ht_getCurrentElementText(ctx), std::max<S32>(0, ht_getCurrentElementTextLen(ctx)));
      }
    } while (ht_gotoNextElement(ctx));
  }
  // Closes the last line so its elements get their vertical place.
  lay.finishLine(lay.lastTextH);
  di.num_display_elements = lay.count;
  // Page height: the bottom of the last line plus one line space and the bottom margin.
  pd.max_height = pd.linespace + pd.bottom_margin + lay.y + lay.H;
  return result;
}

// ---------------------------------------------------------------- drawing
HTK_STATUS htk_drawTextOnGc(HTML_PAGE_INFO* page, S32 index, GR_CONTEXT* gc, BOOLEAN bHighlight) {
  if (page == nullptr || gc == nullptr) return HTK_NULL_ARGUMENT;
  if (!bInRange(page, index)) return HTK_OUT_OF_RANGE;
  const DISPLAY_ELEMENT& e = page->displayinfo.display_elements[index];
  const PAGE_DETAILS& pd = page->displayinfo.page_details;
  // Page y grows downward and the pen y runs the other way: with a window height of 100, scroll 0
  // and an element bottom at 40, the pen y is 60.
  const S32 penX = e.origin.px - pd.display_origin.px;
  const S32 y = pd.winDim.ph + pd.display_origin.py - e.origin.py;
  HTK_FONT_INFO font{};
  (void)htk_getFont(&font, ht_getFontLevel(e.dformat) - 1, nStyle(e.dformat));
  S32 cw = 0, ch = 0;
  (void)htk_getFontWidth(e.dformat, &cw, &ch);
  // The drawn text is limited to the buffer.
  char text[HTK_TEXT_BUFFER];
  // Text longer than the buffer is cut to its size less the terminator.
  S32 len = std::min<S32>(e.limits.len, HTK_TEXT_BUFFER - 1);
  // A null text draws a single space; a zero length draws nothing.
  if (e.limits.text == nullptr || len <= 0) {
    text[0] = ' ', text[1] = '\0';
    len = e.limits.text == nullptr ? 1 : 0;
    if (len == 0) text[0] = '\0';
  } else {
    memcpy(text, e.limits.text, (size_t)len);
    text[len] = '\0';
  }
  const U32 normal = ht_isHyperLink(e.dformat) ? pd.hlink_dis_Color : pd.fgColor;
  ERRORCODE err = GR_STATUS_SUCCESS;
  // Draws characters from..from+n in the given colour, one cell width per character; all pen state
  // is set again each time because drawing the highlight box changes the colour.
  auto print = [&](S32 from, S32 n, U32 colour) {
    if (n <= 0) return;
    char part[HTK_TEXT_BUFFER];
    memcpy(part, text + from, (size_t)n);
    part[n] = '\0';
    (void)gr_SetGMode(gc, GR_MODE_COPY);
    (void)gr_SetFontZoom(gc, font.zx, font.zy);
    (void)gr_SetFontType(gc, (U32)font.font);
    (void)gr_SetTranspAttr(gc, 1, pd.bgColor);
    (void)gr_SetColor(gc, (S32)colour);
    (void)gr_SetAbsPenPos(gc, penX + from * cw, y);
    const ERRORCODE st = gr_PrintString(gc, part);
    // Only statuses below 0x10000000 are kept in err; any other value leaves it unchanged.
    if (st < 0x10000000u) err = st;
  };
  bool drawn = false;
  // A search highlight on this element takes precedence over the active-link box.
  if (bHighlight) {
    const CURRENT_WORKING_INFO& cwi = page->current_info;
    for (S32 i = 0; i < std::min<S32>(cwi.num_fill, HTK_MAX_HIGHLIGHTS) && !drawn; ++i) {
      const HIGHLIGHT_DETAIL& hd = cwi.hdetail[i];
      if (hd.index != index) continue;
      // Both values are clamped to the drawn text. Example: len 10, start 8 and 5 characters gives
      // n = 2.
      const S32 start = std::clamp<S32>(hd.start_pos, 0, len);
      const S32 n = std::clamp<S32>(hd.num_chars, 0, len - start);
      // The element is drawn in three parts: before, inside and after the highlight.
      print(0, start, normal);
      (void)gr_SetColor(gc, (S32)pd.highlight_bgColor);
      (void)gr_DrawRectangle(gc, penX + start * cw, y, n * cw, ch);
      print(start, n, pd.highlight_fgColor);
      print(start + n, len - start - n, normal);
      drawn = true;
    }
    const S32 active = cwi.active_hlink_index;
    if (!drawn && active >= 0 && active < page->displayinfo.num_hyper_links) {
      const HYPER_LINK& l = page->displayinfo.hyper_links[active];
      // The element is in the active link when its index lies within the link's range of elements.
      if (index >= l.display_element_index && index < l.display_element_index + l.no_diselem) {
        (void)gr_SetColor(gc, (S32)pd.highlight_bgColor);
        (void)gr_DrawRectangle(gc, penX - 1, y - 4, e.dimension.pw + 2, e.dimension.ph + 5);
        print(0, len, pd.highlight_fgColor);
        drawn = true;
      }
    }
  }
  if (!drawn) print(0, len, normal);
  if (ht_isUnderLine(e.dformat) || ht_isHyperLink(e.dformat)) {
    (void)gr_SetAbsPenPos(gc, penX, y - 2);
    (void)gr_DrawAbsLine(gc, penX + e.dimension.pw, y - 2);
  }
  if (ht_isStrikeThrough(e.dformat)) {
    (void)gr_SetAbsPenPos(gc, penX, y + e.dimension.ph / 2);
    (void)gr_DrawAbsLine(gc, penX + e.dimension.pw, y + e.dimension.ph / 2);
  }
  (void)gr_SetTranspAttr(gc, 0, pd.bgColor);
  // A kept graphics status is returned as the result.
  return err == GR_STATUS_SUCCESS ? HTK_SUCCESS : err;
}

namespace {
// The placeholder is drawn pixel by pixel in the context's colours: the
// cross in the text colour on the background, clipped to the element.
void vDrawImage(const HTML_PAGE_INFO* page, const DISPLAY_ELEMENT& e, GR_CONTEXT* gc) {
  const PAGE_DETAILS& pd = page->displayinfo.page_details;
  const IMAGE_ELEMENT* img = reinterpret_cast<const IMAGE_ELEMENT*>(e.limits.text);
  // The element's own pixels when it has any, otherwise the placeholder.
  const U8* pixels = img != nullptr && img->image != nullptr ? img->image : htk_getNoImage();
  // The drawn area is the smaller of the element and image sizes; rows are read with the image
  // width as stride.
  const S32 w = std::min<S32>(e.dimension.pw, img != nullptr ? img->image_dimension.pw : HTK_NO_IMAGE_SIZE);
  const S32 h = std::min<S32>(e.dimension.ph, img != nullptr ? img->image_dimension.ph : HTK_NO_IMAGE_SIZE);
  const S32 stride = img != nullptr ? img->image_dimension.pw : HTK_NO_IMAGE_SIZE;
  const S32 left = e.origin.px - pd.display_origin.px;
  // Row 0 is drawn at the highest pen y and later rows below it, matching the flipped y of text.
  const S32 top = pd.winDim.ph + pd.display_origin.py - e.origin.py + e.dimension.ph - 1;
  for (S32 r = 0; r < h; ++r) {
    for (S32 c = 0; c < w; ++c) {
      (void)gr_SetColor(gc, (S32)(pixels[r * stride + c] == 1 ? pd.fgColor : pd.bgColor));
      (void)gr_SetPixel(gc, left + c, top - r);
    }
  }
}
}  // namespace

// Stores origin as the scroll position, clears the whole context to the background, then draws
// each element that meets the visible rectangle.
HTK_STATUS htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* origin, const PIXELPOS* limit,
                        BOOLEAN bHighlight) {
  if (page == nullptr || gc == nullptr || origin == nullptr) return HTK_NULL_ARGUMENT;
  if (origin->px < 0 || origin->py < 0) return HTK_OUT_OF_RANGE;
  PAGE_DETAILS& pd = page->displayinfo.page_details;
  pd.display_origin = *origin;
  (void)gr_SetGMode(gc, GR_MODE_COPY);
  (void)gr_SetColor(gc, (S32)pd.bgColor);
  (void)gr_DrawRectangle(gc, 0, 0, gc->pixdim.pw, gc->pixdim.ph);
  // Without a limit the visible area is one window from the origin.
  const S32 right = limit != nullptr ? limit->px : origin->px + pd.winDim.pw;
  const S32 bottom = limit != nullptr ? limit->py : origin->py + pd.winDim.ph;
  for (S32 i = 0; i < page->displayinfo.num_display_elements; ++i) {
    const DISPLAY_ELEMENT& e = page->displayinfo.display_elements[i];
    // An element spans px..px+pw and py-ph..py in page coordinates; any that lies wholly outside
    // is skipped.
    if (e.origin.px > right || e.origin.py - e.dimension.ph > bottom || e.origin.px + e.dimension.pw < origin->px ||
        e.origin.py < origin->py)
      continue;
    if (ht_isImageElement(e.dformat)) {
      vDrawImage(page, e, gc);
    } else {
      // A text drawing error stops the page; images report no status.
      const HTK_STATUS st = htk_drawTextOnGc(page, i, gc, bHighlight);
      if (!HTK_bSucceeded(st)) return st;
    }
  }
  return HTK_SUCCESS;
}

// ---------------------------------------------------------------- images
HTK_STATUS htk_loadImage(HT_CONTEXT* ctx, IMAGE_ELEMENT* image) {
  if (ctx == nullptr || image == nullptr) return HTK_NULL_ARGUMENT;
  image->src = TEXT_ELEMENT_LIMITS{ht_getCurrentImageSrcTxt(ctx), ht_getCurrentImageSrcTxtLen(ctx)};
  image->alt = TEXT_ELEMENT_LIMITS{ht_getCurrentImageAltTxt(ctx), ht_getCurrentImageAltTxtLen(ctx)};
  image->image = htk_getNoImage();
  image->available = FALSE;
  image->image_dimension = PIXELDIM{HTK_NO_IMAGE_SIZE, HTK_NO_IMAGE_SIZE};
  return HTK_SUCCESS;
}
const U8* htk_getNoImage(void) { return s_NoImage.px; }

// ---------------------------------------------------------------- links
HTK_STATUS htk_activateHyperLink(HTML_PAGE_INFO* page, U32 type, HYPER_LINK_INFO* info) {
  if (page == nullptr || info == nullptr) return HTK_NULL_ARGUMENT;
  // Type 0 goes to the first link, 1 to the previous, 2 to the next and 3 to the last.
  if (type > 3) return HTK_OUT_OF_RANGE;
  const S32 n = page->displayinfo.num_hyper_links;
  S32& active = page->current_info.active_hlink_index;
  // Without links there is no active link, and info is left unchanged.
  if (n <= 0) {
    active = -1;
    return HTK_SUCCESS;
  }
  switch (type) {
    case 0:
      active = 0;
      break;
    case 1:
      // From no active link (-1) or the first one there is no previous link; from -1, next goes to
      // link 0.
      if (active < 1) return HTK_NO_PREVIOUS_LINK;
      --active;
      break;
    case 2:
      if (active >= n - 1) return HTK_NO_NEXT_LINK;
      ++active;
      break;
    default:
      active = n - 1;
      break;
  }
  const HYPER_LINK& l = page->displayinfo.hyper_links[active];
  // The link text is cut to HTK_LINK_TEXT - 1 characters and terminated.
  const S32 len = std::clamp<S32>(l.len, 0, HTK_LINK_TEXT - 1);
  if (l.link != nullptr) {
    memcpy(info->hyper_link, l.link, (size_t)len);
    info->hyper_link[len] = '\0';
  } else {
    info->hyper_link[0] = '\0';
  }
  if (l.no_diselem > 0 && bInRange(page, l.display_element_index)) {
    const DISPLAY_ELEMENT& e = page->displayinfo.display_elements[l.display_element_index];
    // Reports the top-left of the link's first element, 3 pixels to its left.
    info->pos = PIXELPOS{e.origin.px - 3, e.origin.py - e.dimension.ph};
  } else {
    // A link without text is nowhere on the page.
    info->pos = PIXELPOS{0, -1};
  }
  return HTK_SUCCESS;
}

HTK_STATUS htk_deactivateHyperLink(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  page->current_info.active_hlink_index = -1;
  return HTK_SUCCESS;
}

// pos is in window coordinates and is converted to page coordinates as in drawing; the first link
// with an element containing the point, edges included, wins. text must hold HTK_LINK_TEXT bytes.
HTK_STATUS htk_getHyperLinkAtPos(HTML_PAGE_INFO* page, const PIXELPOS* pos, char* text) {
  if (page == nullptr || pos == nullptr || text == nullptr) return HTK_NULL_ARGUMENT;
  if (pos->px < 0 || pos->py < 0) return HTK_OUT_OF_RANGE;
  const PAGE_DETAILS& pd = page->displayinfo.page_details;
  const S32 x = pos->px + pd.display_origin.px;
  const S32 y = pd.display_origin.py + pd.winDim.ph - pos->py;
  for (S32 k = 0; k < page->displayinfo.num_hyper_links; ++k) {
    const HYPER_LINK& l = page->displayinfo.hyper_links[k];
    for (S32 i = l.display_element_index; i < l.display_element_index + l.no_diselem; ++i) {
      // A range running past the element table stops that link's check.
      if (!bInRange(page, i)) break;
      const DISPLAY_ELEMENT& e = page->displayinfo.display_elements[i];
      if (e.origin.px <= x && x <= e.origin.px + e.dimension.pw && e.origin.py - e.dimension.ph <= y &&
          y <= e.origin.py) {
        const S32 len = std::clamp<S32>(l.len, 0, HTK_LINK_TEXT - 1);
        if (l.link != nullptr) memcpy(text, l.link, (size_t)len);
        text[l.link != nullptr ? len : 0] = '\0';
        return HTK_SUCCESS;
      }
    }
  }
  return HTK_NO_LINK_AT_POS;
}

// ---------------------------------------------------------------- search
HTK_STATUS htk_initHighlightSearchDetails(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  memset(page->current_info.hdetail, 0, sizeof page->current_info.hdetail);
  page->current_info.num_fill = 0;
  return HTK_SUCCESS;
}
HTK_STATUS htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  // Resets the search cursor that htk_searchString reads and moves.
  page->current_info.cur_pos = CURRENT_POS{0, -1, 0, 0};
  return HTK_SUCCESS;
}

// Type 0 starts a new search from the start, 2 searches forward from the end of the last match and
// 1 backward from its start; the match is case-sensitive and may run across elements.
HTK_STATUS htk_searchString(HTML_PAGE_INFO* page, U32 type, const char* text, PIXELPOS* pos) {
  if (page == nullptr || text == nullptr || pos == nullptr) return HTK_NULL_ARGUMENT;
  if (type > 2) return HTK_OUT_OF_RANGE;
  if (type == 0) (void)htk_initCurrentSearchPosDetail(page);
  (void)htk_initHighlightSearchDetails(page);
  // The page's text as one run: each character with its element and place.
  std::string flat;
  std::vector<std::pair<S32, S32>> where;
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  for (S32 i = 0; i < di.num_display_elements; ++i) {
    const DISPLAY_ELEMENT& e = di.display_elements[i];
    if (ht_isImageElement(e.dformat) || e.limits.text == nullptr) continue;
    for (S32 k = 0; k < e.limits.len; ++k) {
      flat += e.limits.text[k];
      where.emplace_back(i, k);
    }
  }
  const size_t n = strlen(text);
  if (n == 0) return HTK_TEXT_NOT_FOUND;
  CURRENT_POS& cp = page->current_info.cur_pos;
  // The first flat position at or after character p of element index, or the end when there is
  // none; found by a linear scan.
  auto flatIndex = [&](S32 index, S32 p) -> size_t {
    for (size_t j = 0; j < where.size(); ++j) {
      if (where[j].first > index || (where[j].first == index && where[j].second >= p)) return j;
    }
    return where.size();
  };
  size_t found = std::string::npos;
  if (type == 1) {
    // A negative up_index searches from the end. Example: before = 30 searches back from 29 and
    // refuses a match ending after 30.
    const size_t before = cp.up_index < 0 ? flat.size() : flatIndex(cp.up_index, cp.up_pos);
    if (before >= 1) found = flat.rfind(text, before - 1);
    if (found != std::string::npos && found + n > before) found = std::string::npos;
  } else {
    found = flat.find(text, flatIndex(cp.down_index, cp.down_pos));
  }
  if (found == std::string::npos) return HTK_TEXT_NOT_FOUND;
  // The match in parts, one per display element, the first 20 recorded.
  CURRENT_WORKING_INFO& cwi = page->current_info;
  // Each element the match touches gets one highlight entry. Example: "ab" with "a" ending element
  // 3 and "b" starting element 4 gives entries (3, last, 1) and (4, 0, 1).
  for (size_t j = found; j < found + n; ++j) {
    const S32 idx = where[j].first;
    if (cwi.num_fill > 0 && cwi.hdetail[cwi.num_fill - 1].index == idx) {
      ++cwi.hdetail[cwi.num_fill - 1].num_chars;
    } else if (cwi.num_fill < HTK_MAX_HIGHLIGHTS) {
      cwi.hdetail[cwi.num_fill++] = HIGHLIGHT_DETAIL{idx, where[j].second, 1};
    } else {
      break;
    }
  }
  // The up cursor marks the match start for a backward search, the down cursor the first character
  // after it.
  cp.up_index = where[found].first, cp.up_pos = where[found].second;
  if (found + n < where.size()) {
    cp.down_index = where[found + n].first, cp.down_pos = where[found + n].second;
  } else {
    // A match ending the text puts the down cursor past the last element, so the next forward
    // search finds nothing.
    cp.down_index = di.num_display_elements, cp.down_pos = 0;
  }
  const DISPLAY_ELEMENT& e = di.display_elements[where[found].first];
  S32 cw = 0, ch = 0;
  (void)htk_getFontWidth(e.dformat, &cw, &ch);
  *pos = PIXELPOS{e.origin.px, e.origin.py - ch};
  return HTK_SUCCESS;
}

// ---------------------------------------------------------------- comments
namespace {
// Trims spaces at both ends of the comment, then compares only its first strlen(name) characters
// without case, so name matches as a prefix. Example: "  Section2 " matches "section".
bool bCommentMatches(const HTK_COMMENT& c, const char* name) {
  if (c.comment == nullptr || c.len <= 0) return false;
  S32 a = 0, b = c.len;
  while (a < b && c.comment[a] == ' ') ++a;
  while (b > a && c.comment[b - 1] == ' ') --b;
  const size_t n = strlen(name);
  if (n > (size_t)(b - a)) return false;
  std::string cut(c.comment + a, n);
  return ut_stricmp(cut.c_str(), name) == 0;
}
}  // namespace

// Type 0 finds the first match, 1 the previous and 2 the next, starting from the active comment;
// pos stays 0, 0 on failure, and a backward hit reports the element bottom, the others its top.
HTK_STATUS htk_getCommentPos(HTML_PAGE_INFO* page, U32 type, const char* name, PIXELPOS* pos) {
  if (page == nullptr || name == nullptr || pos == nullptr) return HTK_NULL_ARGUMENT;
  if (type > 2) return HTK_OUT_OF_RANGE;
  *pos = PIXELPOS{0, 0};
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  const S32 n = di.num_comments;
  S32& active = page->current_info.active_comment_index;
  auto place = [&](S32 k) {
    active = k;
    const S32 idx = di.comments[k].display_element_index;
    if (!bInRange(page, idx)) return;
    const DISPLAY_ELEMENT& e = di.display_elements[idx];
    *pos = PIXELPOS{e.origin.px, type == 1 ? e.origin.py : e.origin.py - e.dimension.ph};
  };
  if (type == 0) {
    // The active comment becomes 0 even when nothing matches, so a later next search starts after
    // comment 0.
    active = 0;
    for (S32 k = 0; k < n; ++k) {
      if (bCommentMatches(di.comments[k], name)) return place(k), HTK_SUCCESS;
    }
    return HTK_COMMENT_NOT_FOUND;
  }
  if (n <= 0) return HTK_COMMENT_NOT_FOUND;
  if (type == 1) {
    // Index -1, the value after layout, means no comment is active.
    if (active == 0 || active == -1) return HTK_NO_PREVIOUS_COMMENT;
    if (active < -1) return HTK_COMMENT_NOT_FOUND;
    for (S32 k = active - 1; k >= 0; --k) {
      active = std::min(active, k + 1);
      if (bCommentMatches(di.comments[k], name)) return place(k), HTK_SUCCESS;
    }
    return HTK_COMMENT_NOT_FOUND;
  }
  if (active == n - 1) return HTK_NO_NEXT_COMMENT;
  // From -1 the search starts at comment 0.
  for (S32 k = active + 1; k < n; ++k) {
    if (k < 0) continue;
    if (bCommentMatches(di.comments[k], name)) return place(k), HTK_SUCCESS;
  }
  return HTK_COMMENT_NOT_FOUND;
}

// ---------------------------------------------------------------- paths
HTK_STATUS htk_getFileName(const char* path, char* out, U32 size) {
  // The name follows the last '/' or '\\', whichever comes later. Example: "dir\\sub/file.htm"
  // gives "file.htm".
  if (path == nullptr || out == nullptr) return HTK_NULL_ARGUMENT;
  const char* a = strrchr(path, '/');
  const char* b = strrchr(path, '\\');
  const char* cut = a > b ? a : b;
  // A path without a separator is all name.
  return eCopyOut(cut != nullptr ? cut + 1 : path, out, size);
}

HTK_STATUS htk_removeProtocol(const char* url, char* out, U32 size) {
  if (url == nullptr || out == nullptr) return HTK_NULL_ARGUMENT;
  if (strlen(url) < 5) return eCopyOut("", out, size);
  const char* p = url + 5;
  while (*p == '/') ++p;
  return eCopyOut(p, out, size);
}

HTK_STATUS htk_convertToWindows(const char* url, char* out, U32 size) {
  const HTK_STATUS st = htk_removeProtocol(url, out, size);
  if (!HTK_bSucceeded(st)) return st;
  for (char* p = out; *p != '\0'; ++p) {
    if (*p == '/') *p = '\\';
  }
  return st;
}

HTK_STATUS htk_addProtocol(const char* path, char* out, U32 size) {
  if (path == nullptr || out == nullptr) return HTK_NULL_ARGUMENT;
  if (strncasecmp(path, "FILE:", 5) == 0) return eCopyOut(path, out, size);
  return eCopyOut(std::string("FILE:///") + path, out, size);
}

HTK_STATUS htk_convertToLibWWW(const char* path, char* out, U32 size) {
  const HTK_STATUS st = htk_addProtocol(path, out, size);
  if (!HTK_bSucceeded(st)) return st;
  for (char* p = out; *p != '\0'; ++p) {
    if (*p == '\\') *p = '/';
  }
  return st;
}
