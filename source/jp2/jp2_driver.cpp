// The decoder's driver.
#include "source/jp2/jp2_driver.h"

#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_progression.h"
#include "source/jp2/jp2_structure.h"

namespace {

// The walk's resolution bound: the levels every tile-component must
// reconstruct for the orders that put resolutions before layers (and for a
// single layer), else all the image's levels.
U32 ResolutionBound(const JP2_Image* im, const JP2_Tile& tile, int order) {
  if (order == 1 || order == 2 || (order == 0 && tile.layers == 1)) {
    U32 most = 0;
    for (U32 c = 0; c < im->Csiz; c++)
      if (tile.comps[c].levelsToDecode > most) most = tile.comps[c].levelsToDecode;
    return most + 1;
  }
  return im->maxLevels + 1u;
}

void ClearPrecinctCounters(const JP2_Image* im, JP2_Tile& tile) {
  for (U32 c = 0; c < im->Csiz; c++) {
    JP2_Component& k = tile.comps[c];
    for (U32 r = 0; r <= k.levels; r++) k.resolutions[r].precinctCounter = 0;
  }
}

// The packets of tile t in its current tile-part.
int ReadPackets(JP2_Decomp* d, U32 t) {
  JP2_Image* im = d->image;
  JP2_Tile& tile = im->tiles[t];
  for (;;) {
    ClearPrecinctCounters(im, tile);
    int order = tile.order;
    if (tile.changeCount > 0) {
      if (tile.changeCurrent >= tile.changeCount) return 0;  // every change walked
      const JP2_Progression& e = tile.changes[tile.changeCurrent];
      order = e.order;
      const U32 bound = ResolutionBound(im, tile, order);
      tile.resStart = e.resStart, tile.compStart = e.compStart;
      tile.compEnd = e.compEnd < im->Csiz ? e.compEnd : im->Csiz;
      tile.layerEnd = e.layerEnd < tile.layers ? e.layerEnd : tile.layers;
      tile.resEnd = (U8)(e.resEnd < bound ? e.resEnd : bound);
    } else {
      tile.resStart = 0, tile.compStart = 0, tile.compEnd = im->Csiz, tile.layerEnd = tile.layers;
      tile.resEnd = (U8)ResolutionBound(im, tile, order);
    }
    int finished = 0;
    const int err = JP2_Prog_Decomp(d, order, &finished, t);
    if (err != 0) return err;
    if (!finished) return 0;  // the tile-part's data ended
    if (tile.changeCount == 0 || ++tile.changeCurrent >= tile.changeCount) return 0;
  }
}

}  // namespace

int JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(JP2_Decomp* d, U32 pos, U32* next) {
  JP2_Image* im = d->image;
  U32 t = 0;
  *next = 0;
  if (JP2_Codestream_Read_Tile_Header(d, next, pos, &t) != 0) {
    *next = 0;
    return 0;
  }
  if (!im->tiles[t].structures) {
    const int err = JP2_Tile_Allocate_Resolution_to_Block_Arrays(im->tiles, d->mem, im, t);
    if (err != 0) return err;
  }
  return ReadPackets(d, t);
}

int JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(JP2_Decomp* d, U32 pos) {
  for (;;) {
    U32 next = 0;
    if (JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(d, pos, &next) != 0 || next <= pos) return 0;
    U16 marker = 0;
    if (JP2_Cache_Read_UShort(d->cache, next, &marker) != 0 || marker == JP2_EOC) return 0;
    pos = next;
  }
}
