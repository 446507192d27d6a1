// A tile's textures (RGB, height map, shading and their composite) read
// from the tile file and decoded as JPEG or JPEG 2000, and the codecs'
// glue: JPEG through the image toolkit's tile decoders, JPEG 2000 through
// the decoder of source/jp2, zlib for blocks and validity maps.
#pragma once

#include <stddef.h>

#include "source/base/types.h"

struct DamTile;

struct DamTextureInfo {
  S32 width, height, bytesPerPixel, present;
};

struct DamTexture {
  U32 id;
  U32 width, height;
  U8* image;
  U8 bytesPerPixel;
};

extern U8 gHeightColorMap[768];

S32 DamTile_GetTextureInfo(DamTile* tile, S32 kind, DamTextureInfo* info);
S32 DamTile_ReadTexture(DamTile* tile, S32 kind, DamTexture* texture);
S32 DamTile_ReadRGBTexture(DamTile* tile, DamTexture* texture);
S32 DamTile_ReadHeightMap(DamTile* tile, DamTexture* texture);
S32 DamTile_ReadShading(DamTile* tile, DamTexture* texture);
S32 DamTile_ReadCompositeTexture(DamTile* tile, DamTexture* texture);
S32 DamTile_GetValidityMap(DamTile* tile, DamTexture* request);

// JPEG 2000: a decoder started on a stream in memory (1, width and height)
// and its whole image written into dst at 1/factor (1, or 0 on any failure);
// the decoder is ended afterwards. dst holds capacity bytes.
S32 Jp2_DecodeImage(const U8* stream, S32 length, S32* width, S32* height, S32* components);
S32 Jp2_GetImage(U8* dst, S32 factor, S32 outWidth, S32 outHeight, S32 components);

S32 Zipper_DecodeData(const U8* src, U32 srcLen, U8* dst, U32* dstLen);
S32 Zipper_EncodeData(const U8* src, U32 srcLen, U8* dst, U32* dstLen, S32 level);
