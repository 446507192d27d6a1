// Word-wrapped text boxes. Positions are worked out in 64-bit signed
// arithmetic and held inside the 32-bit range when handed to the drawing
// library; every read of the caller's text stops at its terminating zero.
#include "source/ui/u_dialog.h"

#include <algorithm>
#include <cstring>

#include "source/lsvc/lsvc.h"
#include "source/graphics/g_box.h"
#include "source/ui/u_menu_controls.h"

namespace {

// Clamps a 64-bit coordinate into the signed 32-bit range before it becomes a PIXEL, so a position
// computed far off the bitmap stays representable. For example, 3,000,000,000 becomes INT32_MAX
// and -3,000,000,000 becomes INT32_MIN.
inline PIXEL Sat(S64 v) { return (PIXEL)std::clamp<S64>(v, INT32_MIN, INT32_MAX); }

// Builds a point whose coordinates are each saturated as in Sat.
inline POINT Pt(S64 x, S64 y) { return POINT{Sat(x), Sat(y)}; }

// Reads the colour table at the given index; the callers here pass the U_DIALOG_COLOR_* entries.
inline COLOR Colour(U32 index) { return gCOLOR_pcolColorTable[index]; }

// Turns signed sizes into the unsigned sizes the box routines take. A zero or negative width or
// height gives FALSE, so a box shrunk by its insets to nothing is skipped instead of being drawn
// with a wrapped, huge size. Otherwise each side is capped at UINT32_MAX.
inline BOOLEAN bSize(S64 w, S64 h, U32* pw, U32* ph) {
  if (w <= 0 || h <= 0) return FALSE;
  *pw = (U32)std::min<S64>(w, UINT32_MAX);
  *ph = (U32)std::min<S64>(h, UINT32_MAX);
  return TRUE;
}

// Draws only when bSize accepts the size. For example, a box 1 pixel wide asks for an inner
// outline of width -1, which is skipped.
void vRounded(BITMAP* b, COLOR c, S64 x, S64 y, S64 w, S64 h, U32 radius) {
  U32 uw, uh;
  if (bSize(w, h, &uw, &uh)) G_BOX_vDrawRounded(b, c, Pt(x, y), uw, uh, radius);
}

void vRoundedFilled(BITMAP* b, COLOR c, S64 x, S64 y, S64 w, S64 h, U32 radius) {
  U32 uw, uh;
  if (bSize(w, h, &uw, &uh)) G_BOX_vDrawRoundedFilled(b, c, Pt(x, y), uw, uh, radius);
}

void vFilled(BITMAP* b, COLOR c, S64 x, S64 y, S64 w, S64 h) {
  U32 uw, uh;
  if (bSize(w, h, &uw, &uh)) G_BOX_vDrawFilled(b, c, Pt(x, y), uw, uh);
}

// The box justifications accepted by the dialog box and the confirm dialog. The message block
// accepts only TOP, BOTTOM and CENTER, without SCREEN_CENTER.
inline BOOLEAN bBoxJustification(JUSTIFICATION j) {
  return j == JUSTIFICATION_CENTER || j == JUSTIFICATION_TOP || j == JUSTIFICATION_BOTTOM ||
         j == JUSTIFICATION_SCREEN_CENTER;
}

// Bitmap and font are needed by every routine; without them nothing is drawn.
BOOLEAN bUsable(const BITMAP* bitmap, const FONT_DEF* font, const char* routine) {
  if (bitmap != nullptr && font != nullptr) return TRUE;
  // When both pointers are missing the message names the bitmap, because the bitmap is tested
  // first.
  log_me("%s: no %s, nothing drawn", routine, bitmap == nullptr ? "bitmap" : "font");
  return FALSE;
}

// The widest word less the spacing after its last character; 0 without
// words.
S64 s64WidestWord(const char* text, const FONT_DEF* font) {
  // U_DIALOG_u32GetMaxWordLength sums full glyph widths, so one pixel is taken off for the spacing
  // after the last glyph: a widest word of 40 gives 39.
  const U32 widest = U_DIALOG_u32GetMaxWordLength(text, font);
  return widest > 0 ? (S64)widest - 1 : 0;
}

// Draws the line's characters (at most U_DIALOG_MAX_DRAWN_CHARS) with its
// baseline's left end at (x, y).
void vPutLine(BITMAP* bitmap, const FONT_DEF* font, COLOR colour, const LINEOFTEXT& line, S64 x, S64 y) {
  // The line points into the caller's text and is not zero-terminated, so its characters are
  // copied into a terminated buffer of at most U_DIALOG_MAX_DRAWN_CHARS; a 200-character line
  // draws its first 119.
  char buffer[U_DIALOG_MAX_DRAWN_CHARS + 1];
  const size_t n = std::min<size_t>(line.u8NumberOfCharsInLine, U_DIALOG_MAX_DRAWN_CHARS);
  memcpy(buffer, line.pcStartOfText, n);
  buffer[n] = '\0';
  POINT anchor = Pt(x, y);
  G_STRING_vPut(bitmap, colour, &anchor, font, buffer);
}

// Left end of a line of the given width in the columns left to left + room.
S64 s64LineX(JUSTIFICATION justification, S64 left, S64 room, S64 width) {
  // With left 10, room 100 and width 40, RIGHT gives 70, CENTER gives 40 and any other
  // justification gives 10. A line wider than the room centres to the left of left: room 20 and
  // width 41 give left - 10.
  switch (justification) {
    case JUSTIFICATION_RIGHT:
      return left + room - width;
    case JUSTIFICATION_CENTER:
      return left + (room - width) / 2;
    default:
      return left;
  }
}

// The framed dialog shared by the plain dialog and the choice dialog.
// extraHeight is the option row below the text.
struct DIALOG_BOX {
  // The drawn box's lower-left corner (y upward) and its size. They are returned so the confirm
  // dialog can place its option row inside the box.
  S64 x0, y0, width, height;
};

// The width of a dialog box: the requested one, widened to hold the widest
// word, at most the bitmap's.
S64 s64DialogWidth(S64 bitmapWidth, const char* text, const FONT_DEF* font, U16 requestedWidth) {
  const S64 widest = s64WidestWord(text, font);
  // The box is 12 pixels wider than the widest word unless the request already exceeds widest +
  // 11. With a widest word of 39, a request of 60 stays 60, and a request of 40 or 50 becomes 51.
  S64 width = requestedWidth > widest + 11 ? (S64)requestedWidth : widest + 12;
  // A box as wide as the bitmap or wider takes the bitmap's width, or 0 when that width is
  // negative.
  if (width >= bitmapWidth) width = std::max<S64>(bitmapWidth, 0);
  return width;
}

DIALOG_BOX DrawDialogBox(BITMAP* bitmap, const char* text, const FONT_DEF* font, U16 spacing, U16 requestedWidth,
                         S64 leftMargin, S64 rightMargin, S64 extraHeight, JUSTIFICATION textJustification,
                         JUSTIFICATION boxJustification, const ICON* leftIcon, const ICON* rightIcon) {
  const S64 bitmapWidth = bitmap->pixels_wide, bitmapHeight = bitmap->pixels_high;
  const S64 width = s64DialogWidth(bitmapWidth, text, font, requestedWidth);
  // Centres the box across the bitmap: a width of 200 on a 320-pixel bitmap gives x0 = 60.
  const S64 x0 = (bitmapWidth - width) / 2;

  // Text columns; margins that leave no room give every word its own line.
  const S64 left = x0 + leftMargin;
  const S64 right = x0 + width - rightMargin;
  // Clamped to the U16 the wrapper takes. With room 0, every chunk after a line's first overflows,
  // so each word lands on its own line.
  const S64 room = std::clamp<S64>(right - left, 0, UINT16_MAX);

  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const S64 n = U_DIALOG_u16ExtractTextIntoLines(text, lines, font, (U16)room);
  const S64 lineHeight = (S64)G_FONTS_u32GetHeight(font) + spacing;
  // Twelve pixels of border and padding, plus the option row. Three lines of a 10-pixel font with
  // spacing 2 give 36 + 12 = 48.
  const S64 height = lineHeight * n + 12 + extraHeight;

  S64 y0;
  switch (boxJustification) {
    case JUSTIFICATION_TOP:
      // With y upward, this puts the box's top edge on the bitmap's top.
      y0 = bitmapHeight - height;
      break;
    case JUSTIFICATION_BOTTOM:
      // The box's bottom sits on the top of the bottom band.
      y0 = U_DIALOG_BOTTOM_BAND;
      break;
    default:  // centre, screen centre
      // Centres the box in the space above the band. A bitmap height of 240 and a box height of 48
      // give (240 - 48 + 105) / 2 = 148, so the box spans 148 to 196, around the middle of 105 to
      // 240.
      y0 = (bitmapHeight - height + U_DIALOG_BOTTOM_BAND) / 2;
      break;
  }

  const COLOR outline = Colour(U_DIALOG_COLOR_OUTLINE);
  // A double outline (the outer one with radius 5, the inner one inset 1 with radius 3) and a fill
  // inset 2 inside both.
  vRounded(bitmap, outline, x0, y0, width, height, 5);
  vRounded(bitmap, outline, x0 + 1, y0 + 1, width - 2, height - 2, 3);
  vRoundedFilled(bitmap, Colour(U_DIALOG_COLOR_FILL), x0 + 2, y0 + 2, width - 4, height - 4, 3);

  if (leftIcon != nullptr) {
    // The left icon stands 6 pixels from the box's left edge, centred vertically. vDrawDialog's
    // margin of icon width + 12 keeps the text clear of it; the right icon mirrors this.
    G_ICON_vPut(bitmap, leftIcon, Pt(x0 + 6, y0 + height / 2 - (S64)G_ICON_u32GetHeight(leftIcon) / 2));
  }
  if (rightIcon != nullptr) {
    G_ICON_vPut(bitmap, rightIcon,
                Pt(x0 + width - (S64)G_ICON_u32GetWidth(rightIcon) - 6,
                   y0 + height / 2 - (S64)G_ICON_u32GetHeight(rightIcon) / 2));
  }

  const COLOR ink = Colour(U_DIALOG_COLOR_TEXT);
  for (S64 i = 0; i < n; ++i) {
    const S64 y = y0 + 9 + extraHeight + (n - 1 - i) * lineHeight;
    // Held at 0 so that an overflowing centred or right-justified line does not start left of the
    // bitmap.
    const S64 x = std::max<S64>(0, s64LineX(textJustification, left, room, lines[i].u16WidthOfLine));
    vPutLine(bitmap, font, ink, lines[i], x, y);
  }
  return DIALOG_BOX{x0, y0, width, height};
}

}  // namespace

// Only the space separates words; every other character, the tab included, counts as part of a
// word. Spaces are skipped before each word, and a null text gives 0.
U32 U_DIALOG_u32GetMaxWordLength(const char* pcText, const FONT_DEF* pFont) {
  if (pcText == nullptr) return 0;
  U32 widest = 0;
  const char* p = pcText;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    U32 width = 0;
    for (; *p != '\0' && *p != ' '; ++p) width += G_FONTS_u32GetWidth(pFont, (U8)*p);
    widest = std::max(widest, width);
  }
  return widest;
}

U16 U_DIALOG_u16ExtractTextIntoLines(const char* pcText, LINEOFTEXT* pLines, const FONT_DEF* pFont, U16 u16Width) {
  if (pcText == nullptr || pLines == nullptr) return 0;
  // Widths are summed in 64 bits, so a long text cannot overflow before it is compared with
  // u16Width.
  const U64 spaceWidth = G_FONTS_u32GetWidth(pFont, (U8)' ');
  const char* p = pcText;
  U16 n = 0;
  // Stops after U_DIALOG_MAX_LINES lines; any text left after the last line is neither counted nor
  // drawn.
  while (n < U_DIALOG_MAX_LINES && *p != '\0') {
    // Only the text's own leading spaces can begin a line, because the spaces at each break are
    // skipped before the next line starts.
    const char* start = p;
    U64 width = 0;
    U32 count = 0;
    while (*p != '\0') {
      // The next chunk: the spaces here and the word after them.
      const char* q = p;
      U64 chunkWidth = 0;
      for (; *q == ' '; ++q) chunkWidth += spaceWidth;
      for (; *q != '\0' && *q != ' '; ++q) chunkWidth += G_FONTS_u32GetWidth(pFont, (U8)*q);
      const U32 chunkChars = (U32)(q - p);
      // A chunk that would overflow the line's width or its character count ends the line. This
      // happens only when the line already holds something, so an over-wide word stands alone
      // instead of being pushed on forever. Example with 8-pixel glyphs, 4-pixel spaces and width
      // 50: "aa bb cc" measures "aa" 16, then 36 with " bb"; " cc" would make 56, so the first
      // line is "aa bb" and the second is "cc".
      if (count > 0 && (width + chunkWidth > u16Width || count + chunkChars > U_DIALOG_MAX_CHARS_IN_LINE)) {
        while (*p == ' ') ++p;
        break;
      }
      // Reached only with a line's first chunk, because a later chunk this long already fails the
      // count test above. The line takes 255 characters and the next line starts in the middle of
      // the word.
      if (chunkChars > U_DIALOG_MAX_CHARS_IN_LINE) {
        // A chunk longer than a line can count: the line takes what it can
        // hold and the rest goes on the next line.
        for (U32 i = 0; i < U_DIALOG_MAX_CHARS_IN_LINE; ++i, ++p) {
          width += *p == ' ' ? spaceWidth : G_FONTS_u32GetWidth(pFont, (U8)*p);
        }
        count = U_DIALOG_MAX_CHARS_IN_LINE;
        break;
      }
      width += chunkWidth;
      count += chunkChars;
      p = q;
    }
    pLines[n].pcStartOfText = start;
    pLines[n].u8NumberOfCharsInLine = (U8)count;
    // One pixel is taken off for the spacing after the last glyph, as in s64WidestWord, so the
    // lines in the example above measure 35 and 15.
    pLines[n].u16WidthOfLine = (U16)std::min<U64>(width > 0 ? width - 1 : 0, UINT16_MAX);
    ++n;
  }
  return n;
}

void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pcText, const FONT_DEF* pFont, U16 u16LineSpacing,
                          U16 u16BoxWidth, const ICON* pLeftIcon, const ICON* pRightIcon,
                          JUSTIFICATION textJustification, JUSTIFICATION boxJustification) {
  // The justification is checked before the bitmap and font, so a bad value is fatal even when
  // nothing would be drawn.
  if (!bBoxJustification(boxJustification)) FATAL_ERROR("Invalid box justification");
  if (!bUsable(pBitmap, pFont, "U_DIALOG_vDrawDialog")) return;
  // An icon widens its side's margin to its width plus 12, which leaves the 6-pixel inset on each
  // side of it; without an icon the margin is 6.
  const S64 leftMargin = pLeftIcon != nullptr ? (S64)G_ICON_u32GetWidth(pLeftIcon) + 12 : 6;
  const S64 rightMargin = pRightIcon != nullptr ? (S64)G_ICON_u32GetWidth(pRightIcon) + 12 : 6;
  DrawDialogBox(pBitmap, pcText, pFont, u16LineSpacing, u16BoxWidth, leftMargin, rightMargin, 0, textJustification,
                boxJustification, pLeftIcon, pRightIcon);
}

// Applies the same width rule as the drawn box, so a caller can size other graphics to match it.
// Returns 0 when any pointer is null.
U16 U_DIALOG_u16DialogWidth(const BITMAP* pBitmap, const char* pcText, const FONT_DEF* pFont, U16 u16BoxWidth) {
  if (pBitmap == nullptr || pcText == nullptr || pFont == nullptr) return 0;
  return (U16)s64DialogWidth(pBitmap->pixels_wide, pcText, pFont, u16BoxWidth);
}

U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pcText, const FONT_DEF* pFont, U16 u16LineSpacing,
                                 JUSTIFICATION textJustification, JUSTIFICATION boxJustification, POINT anchor,
                                 U16 u16BoxWidth, COLOR backgroundColor, COLOR foregroundColor) {
  // SCREEN_CENTER, which the dialog box accepts, is fatal here.
  if (boxJustification != JUSTIFICATION_TOP && boxJustification != JUSTIFICATION_BOTTOM &&
      boxJustification != JUSTIFICATION_CENTER) {
    FATAL_ERROR("Invalid box justification");
  }
  if (!bUsable(pBitmap, pFont, "U_DIALOG_u32DrawMessageBlock")) return 0;

  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // The text is wrapped to the full block width, with no margins.
  const S64 n = U_DIALOG_u16ExtractTextIntoLines(pcText, lines, pFont, u16BoxWidth);
  const S64 lineHeight = (S64)G_FONTS_u32GetHeight(pFont) + u16LineSpacing;
  // Two pixels are added to the lines: three lines of height 12 give 38. A null or empty text
  // gives 0 lines and a block 2 pixels high.
  const S64 height = lineHeight * n + 2;

  S64 y0;
  if (boxJustification == JUSTIFICATION_TOP) {
    // With y upward the block spans y0 to y0 + height - 1, so TOP puts its top row on the anchor:
    // a height of 38 at anchor 100 gives y0 = 63.
    y0 = (S64)anchor.y - height + 1;
  } else if (boxJustification == JUSTIFICATION_BOTTOM) {
    y0 = anchor.y;
  } else {
    y0 = (S64)anchor.y - height / 2;
  }

  vFilled(pBitmap, backgroundColor, anchor.x, y0, u16BoxWidth, height);
  for (S64 i = 0; i < n; ++i) {
    // The last line's baseline is 7 pixels above the block's bottom, and each earlier line is one
    // line height higher.
    const S64 y = y0 + 7 + (n - 1 - i) * lineHeight;
    // Unlike in the dialog box, x is not held at 0 here.
    vPutLine(pBitmap, pFont, foregroundColor, lines[i],
             s64LineX(textJustification, anchor.x, u16BoxWidth, lines[i].u16WidthOfLine), y);
  }
  // Returns 0 only when nothing was drawn for lack of a bitmap or font.
  return (U32)height;
}

void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pcText, const FONT_DEF* pFont,
                                        U16 u16LineSpacing, JUSTIFICATION textJustification,
                                        JUSTIFICATION boxJustification, POINT anchor, U16 u16BoxWidth,
                                        COLOR backgroundColor, COLOR foregroundColor, COLOR outlineColor) {
  // The block is drawn first, and the height it returns sizes the outline.
  const S64 blockHeight = U_DIALOG_u32DrawMessageBlock(pBitmap, pcText, pFont, u16LineSpacing, textJustification,
                                                       boxJustification, anchor, u16BoxWidth, backgroundColor,
                                                       foregroundColor);
  // In this case the block has already logged and drawn nothing.
  if (pBitmap == nullptr || pFont == nullptr) return;
  // Adds two pixels of outline on each side, capped at the bitmap's size.
  const S64 height = std::min<S64>(blockHeight + 4, pBitmap->pixels_high);
  const S64 width = std::min<S64>((S64)u16BoxWidth + 4, pBitmap->pixels_wide);
  // Held at the clip rectangle's left edge; the vertical start is likewise held at the clip bottom
  // further down.
  const S64 x = std::max<S64>((S64)anchor.x - 2, pBitmap->s32ClipLeft);
  S64 y;
  // Places the outline 2 pixels beyond the block on each side. TOP with a height of 42 at anchor
  // 100 spans 61 to 102, around the block's 63 to 100.
  if (boxJustification == JUSTIFICATION_CENTER) {
    y = (S64)anchor.y - height / 2;
  } else if (boxJustification == JUSTIFICATION_TOP) {
    y = (S64)anchor.y - height + 3;
  } else {
    y = (S64)anchor.y - 2;
  }
  y = std::max<S64>(y, pBitmap->s32ClipBottom);
  vRounded(pBitmap, outlineColor, x, y, width, height, 5);
  vRounded(pBitmap, outlineColor, x + 1, y + 1, width - 2, height - 2, 3);
}

void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pcText, const FONT_DEF* pFont, U16 u16LineSpacing,
                                     U16 u16BoxWidth, const char* pcLeftText, const char* pcRightText,
                                     JUSTIFICATION textJustification, JUSTIFICATION boxJustification,
                                     BOOLEAN bLeftShown, BOOLEAN bRightShown) {
  if (!bBoxJustification(boxJustification)) FATAL_ERROR("Invalid box justification");
  if (!bUsable(pBitmap, pFont, "U_DIALOG_vDrawDialogWithConfirm")) return;
  // The font height is read directly from the font and serves as the unit for the option row's
  // layout.
  const S64 h = pFont->u32Height;
  // The option row below the text, when there is an option to show.
  const S64 optionRow = (bLeftShown || bRightShown) ? 3 * h / 2 : 0;
  // No icons and fixed 6-pixel margins on both sides.
  const DIALOG_BOX box = DrawDialogBox(pBitmap, pcText, pFont, u16LineSpacing, u16BoxWidth, 6, 6, optionRow,
                                       textJustification, boxJustification, nullptr, nullptr);

  const COLOR ink = Colour(U_DIALOG_COLOR_TEXT);
  if (bLeftShown) {
    // With h = 12, the left arrow is placed at (x0 + 12, y0 + 4) and its text starts at x0 + 16
    // with its baseline at y0 + 6. The text is drawn only when the arrow is shown and a text is
    // given.
    U_MENU_vDrawArrowLeft(pBitmap, Pt(box.x0 + h, box.y0 + h / 3), (U32)h, ink);
    if (pcLeftText != nullptr) {
      POINT anchor = Pt(box.x0 + 4 * h / 3, box.y0 + h / 2);
      G_STRING_vPut(pBitmap, ink, &anchor, pFont, pcLeftText);
    }
  }
  if (bRightShown) {
    if (pcRightText != nullptr) {
      // The right text is measured so that it ends 4h/3 from the box's right edge, mirroring the
      // left text; its arrow stands h from that edge.
      const S64 width = G_STRING_u32GetWidth(pFont, pcRightText);
      POINT anchor = Pt(box.x0 + box.width - 4 * h / 3 - width, box.y0 + h / 2);
      G_STRING_vPut(pBitmap, ink, &anchor, pFont, pcRightText);
    }
    U_MENU_vDrawArrowRight(pBitmap, Pt(box.x0 + box.width - h, box.y0 + h / 3), (U32)h, ink);
  }
}
