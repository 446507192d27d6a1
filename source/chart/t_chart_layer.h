// Chart layers and layer menus: the layer groups of the detail levels and
// the declutter set, the user's 28 custom chart layers (mask SLAY,
// mirrored in JL00 to JL27) and the Custom Chart Layers menu.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"

enum LAYER_TOKENS : U32 {
  GRP_NOT_INITIALIZED = 1,
  GRP_WEATHER = 2,
  GRP_UNDERWATER = 3,
  GRP_NAVIGATION = 4,
  GRP_BASIC = 5,
  GRP_CUSTOM = 6
};

constexpr U32 CHART_LAYER_ROWS = 28;
constexpr U32 CHART_LAYER_DEFAULT_MASK = 0xFFFDFFFFu;

void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eToken);
void T_CHART_LAYERS_vSetupChartDeclutterLayer(void);
const U8* const* T_CHART_LAYERS_pu8GetGroupListPointer(void);
const U8* const* T_CHART_LAYERS_pu8GetLayerListPointer(void);
// Builds of the lists since the start (a build skipped for an unchanged
// token does not count).
U32 T_CHART_LAYERS_u32Builds(void);
BOOLEAN CHART_LAYER_bIsCustomNeeded(void);
void CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAdd);
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID key, BOOLEAN bNewState);
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);
void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mbox);
// The presentation's creek-beds and nature-of-seabed switches as last set.
BOOLEAN T_CHART_LAYER_bCreekBedsOn(void);
BOOLEAN T_CHART_LAYER_bNatureOfSeabedOn(void);
