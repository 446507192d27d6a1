// The accessories' message box over every view (reprogramming and its end):
// the text of the current language in one dialog, the screen's width less
// 30, centred, in the 16 x 17 font.
#pragma once

#include "source/common/db_types.h"
#include "source/graphics/g_bitmap.h"

void ACC_vDrawMessageDialog(BITMAP* pBitmap, DB_TEXT_RECORD text);
