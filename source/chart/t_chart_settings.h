// Chart settings: their defaults, the chart colour palettes, and the
// switching of the lake chart's source between its base map and the depth
// folders of the cards (base layer, overlay layer and overlay opacity, for
// the left side and the right pane of the chart-plus-chart view), with the
// choice of source for contour following.
#pragma once

#include "source/base/types.h"

// Writes every chart setting's default: at priority 2 when forced (factory
// defaults), else 14 (saved and user values win).
void T_CHART_vSetDefaultSettings(BOOLEAN bForce);
// Loads the navigation and cartography colours of the palette (SPAL).
void T_CHART_vHandlePaletteChange(U32 u32Palette);

// One side of the depth-folder switching.
struct CHART_DEPTHORA_SIDE {
  U32 u32BaseLayeridx;
  U32 u32OverlayLayeridx;
  U32 u32SatelliteMapOption;  // 0 none, 1, 2
  U8 u8UserDataAlpha;         // overlay opacity 0..255
  char acBasePath[8];
  char acOverlayPath[8];
};
// The left side (FALSE) or the right pane (TRUE).
CHART_DEPTHORA_SIDE& T_CHART_Depthora(BOOLEAN bRight);
void T_CHART_vResetDepthora(void);

void T_CHART_vBaseLayerSwitch(U32 u32BaseIndex, char* pcBasePath, BOOLEAN bRight);
void T_CHART_vOverlaySwitch(U32 u32BaseIndex, U32 u32OverlayIndex, char* pcBasePath, char* pcOverlayPath,
                            BOOLEAN bRight);
// Mail of the base-layer keys (CCAB, CARB), the overlay keys (CCAO, CARO)
// and the opacity keys (CALT, CART).
void T_CHART_vHandleBaseLayerMail(U32 u32Value, BOOLEAN bRight);
void T_CHART_vHandleOverlayLayerMail(U32 u32Value, BOOLEAN bRight);
void T_CHART_vHandleOpacityMail(U32 u32Percent, BOOLEAN bRight);

// Contour following: the lake-chart sources to try, best first.
void CHART_vSetKeelarPath(const char* pcPath);
int T_CHART_nGetFTCPaths(char* pcPaths);
int T_CHART_vPrioritizeFTCPaths(const char* pcBase, const char* pcOverlay, char* pcFirst, char* pcSecond,
                                BOOLEAN bRight);
BOOLEAN T_CHART_bIsFTCPossible(char* pcCurrentPath);
BOOLEAN T_CHART_bUpdateFTCPossibilities(const char* pcBase, const char* pcOverlay, char* pcCurrentPath);
