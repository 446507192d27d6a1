// The defaults of the unit-link subsystem's upward calls.
#include "source/unitlink/unitlink_upcalls.h"

#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"

L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vDrawTitleBox, (BITMAP* pBitmap, const char* pcTitle), (pBitmap, pcTitle)) {
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  // Nothing is drawn without a bitmap, a title and a loaded font.
  if (pBitmap == nullptr || pcTitle == nullptr || font == nullptr) return;
  // The box is 20 pixels wider than the text on each side: text 200 wide gives a box 240 wide.
  const S32 width = (S32)G_STRING_u32GetWidth(font, pcTitle) + 40;
  const S32 x = ((S32)pBitmap->pixels_wide - width) / 2;
  const S32 y = (S32)pBitmap->pixels_high - 70;
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[128], POINT{x, y}, (U32)width, 50);
  // A frame one pixel inside the filled box, 2 narrower and 2 shorter.
  G_BOX_vDraw(pBitmap, gCOLOR_pcolColorTable[131], POINT{x + 1, y + 1}, (U32)(width - 2), 48);
  // The text starts 20 in from the box's left side, 16 plus the font's descender from its edge.
  POINT text{x + 20, y + 16 + (S32)font->u32Descender};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &text, font, pcTitle);
}
