// The host's stand-in for the graphics plane under the pages: the last GPU
// frame read back after a swap, composed under the colour-key pixels.
#pragma once

#include "source/base/types.h"

constexpr U16 HOST_GPU_CHROMA_KEY = 0x8401;

// Replaces every key pixel of the 800 x 600 picture (rows stride_pixels
// apart) by the plane's pixel; nothing while no GPU frame was shown.
void HOST_GPU_vComposePlane(U16* pixels, int stride_pixels);
