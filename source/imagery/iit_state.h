// The image toolkit's one state, shared by its readers (the toolkit and
// its readers run one call at a time under mutex 44).
#pragma once

#include "source/base/types.h"

struct TileCache;

struct IitState {
  U8* loadBuffer = nullptr;
  int loadBufferSize = 0;
  int method = 0;           // ITL_NEAREST
  float threshold = 0.65f;  // kept halved, reported doubled
  TileCache* caches = nullptr;
  int cacheCount = 0;
};

IitState& IitToolkitState(void);
