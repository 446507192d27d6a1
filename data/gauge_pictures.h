// The pictures of the NMEA 2000 gauge, data and engine views.
// Made by tools/picturegen/make_gauge_pictures.py; do not edit.
#pragma once

#include "source/common/g_types.h"

extern const IMAGE CVarda_G_background;
extern const IMAGE32 CVarda_gauge_background;
extern const IMAGE CVarda_G_databox;
extern const IMAGE32 CVarda_sgaugefill;
extern const IMAGE32 CVarda_G_barfill;
extern const IMAGE32 ZZ_CVarda_gauge_merge;
extern const IMAGE32 CVarda_compassCOG;
extern const IMAGE32 CVarda_compassHDG;
extern const IMAGE32 CVarda_sgauge_Major_tick;
extern const IMAGE32 CVarda_sgauge_Minor_tick;
extern const IMAGE32 CVarda_D_background;
extern const IMAGE32 ZZ_CVarda_D_unitsspacer;
extern const IMAGE CVarda_eng_background;
extern const IMAGE32 CVarda_eng_portfill;
extern const IMAGE32 CVarda_eng_starfill;
extern const IMAGE32 CVarda_eng_1engfill;
extern const IMAGE32 CVarda_eng_port_Pointer;
extern const IMAGE32 CVarda_eng_star_Pointer;
extern const IMAGE32 CVarda_1eng_Pointer;
extern const IMAGE32 CVarda_ENGgaugefill;
extern const IMAGE32 CVarda_eng_Lbgfill;
extern const IMAGE32 CVarda_eng_Rbgfill;
extern const IMAGE32 ZZ_CVarda_2eng_merge;
extern const IMAGE32 ZZ_CVarda_1eng_merge;
extern const IMAGE32 CVarda_eng_cel;
