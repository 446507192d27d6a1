#include "source/accessory/acc_message.h"

#include "source/accessory/acc_db.h"
#include "source/graphics/u_fonts.h"
#include "source/ui/u_dialog.h"

void ACC_vDrawMessageDialog(BITMAP* pBitmap, DB_TEXT_RECORD text) {
  if (pBitmap == nullptr || text == nullptr) return;
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (font == nullptr) return;
  const S32 width = pBitmap->pixels_wide - 30;
  U_DIALOG_vDrawDialog(pBitmap, ACC_pcText(text), font, 0, (U16)(width > 0 ? width : 0), nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
