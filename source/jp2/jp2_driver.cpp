// The decoder's driver.
#include "source/jp2/jp2_driver.h"

#include <string.h>

#include "source/jp2/jp2_bandbuf.h"
#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_format.h"
#include "source/jp2/jp2_scale.h"
#include "source/jp2/jp2_wavelet.h"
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

namespace {

// The error of a read that found the data at its end: the stream was cut
// short there, and what it held before is decoded.
bool StreamEnded(int err) { return err == JP2_ERR_SHORT_FIELD || err == JP2_ERR_READ; }

// Every tile has had a tile-part: what follows the last one need not be
// another (padding without an end marker ends the walk).
bool EveryTileRead(const JP2_Image* im) {
  for (U32 t = 0; t < im->numTiles; t++)
    if (im->tiles[t].tilePartsRead == 0) return false;
  return true;
}

}  // namespace

int JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(JP2_Decomp* d, U32 pos, U32* next) {
  JP2_Image* im = d->image;
  U32 t = 0;
  *next = 0;
  const int err = JP2_Codestream_Read_Tile_Header(d, next, pos, &t);
  if (err != 0) {
    *next = 0;
    return err;
  }
  if (im->rx1 > im->rx0 && !im->tiles[t].inRegion) return 0;  // outside the region: not parsed
  if (!im->tiles[t].structures) {
    int e = JP2_Tile_Allocate_Resolution_to_Block_Arrays(im->tiles, d->mem, im, t);
    if (e == 0) e = JP2_Dequant_Calculate_Step_Sizes(im, t);
    if (e != 0) return e;
  }
  return ReadPackets(d, t);
}

int JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(JP2_Decomp* d, U32 pos) {
  for (;;) {
    U32 next = 0;
    // A stream cut short (before a header or inside the packets) ends the
    // walk and what it holds is decoded; any other failure (a malformed
    // header or packet, no memory) fails the decode, else its tile would
    // be lost without a word.
    const int err = JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(d, pos, &next);
    if (err != 0) return StreamEnded(err) ? 0 : err;
    if (next <= pos) return 0;  // the last tile-part runs to the stream's end
    U16 marker = 0;
    if (JP2_Cache_Read_UShort(d->cache, next, &marker) != 0 || marker == JP2_EOC) return 0;
    if (marker != JP2_SOT && EveryTileRead(d->image)) return 0;
    pos = next;
  }
}

void JP2_Decomp_Save_Restart_Positions(JP2_Decomp* d) {
  JP2_Image* im = d->image;
  im->ppmSegmentSaved = im->ppmSegment, im->ppmPosSaved = im->ppmPos, im->ppmSetSaved = im->ppmSet;
  for (U32 t = 0; t < im->numTiles; t++) {
    JP2_Tile& tile = im->tiles[t];
    tile.changeCountSaved = tile.changeCount - tile.changesFromTile;
  }
}

int JP2_Image_Decomp_Reset_Decoding_Handle(JP2_Decomp* d) {
  JP2_Image* im = d->image;
  im->ppmSegment = im->ppmSegmentSaved, im->ppmPos = im->ppmPosSaved, im->ppmSet = im->ppmSetSaved;
  for (U32 t = 0; t < im->numTiles && im->tiles != nullptr; t++) {
    JP2_Tile& tile = im->tiles[t];
    tile.tilePartsRead = 0;
    tile.layer = tile.comp = 0, tile.res = 0, tile.precinct = 0, tile.packets = 0, tile.codeBytes = 0;
    tile.headerPos = tile.bodyPos = tile.headerEnd = 0;
    tile.ppmSegment = tile.ppmStopSegment = tile.ppmStopPos = 0;
    // The tile-part headers' progression changes stand in front of the
    // main header's: those are kept, the others read again.
    if (tile.changesFromTile > 0) {
      const U32 kept = tile.changeCountSaved;
      if (kept > 0) memmove(tile.changes, tile.changes + tile.changesFromTile, kept * sizeof *tile.changes);
      else (void)JP2_Memory_Free(d->mem, (void**)&tile.changes), tile.changeCapacity = 0;
      tile.changeCount = kept, tile.changesFromTile = 0;
    }
    tile.changeCurrent = 0;
    if (tile.ppt.positions != nullptr) (void)JP2_Memory_Free(d->mem, (void**)&tile.ppt.positions);
    if (tile.ppt.lengths != nullptr) (void)JP2_Memory_Free(d->mem, (void**)&tile.ppt.lengths);
    tile.ppt.count = 0, tile.pptSegment = 0;
    for (U32 c = 0; c < im->Csiz && tile.comps != nullptr; c++) tile.comps[c].linesFormatted = tile.comps[c].linesWritten = 0;
  }
  return 0;
}

int JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(JP2_TLM_Marker_Array* tlm, U32 pos, JP2_Decomp* d) {
  const JP2_Image* im = d->image;
  for (U32 z = 0; z < tlm->slotCount; z++) {
    const JP2_TLM_Slot& slot = tlm->slots[z];
    for (U32 i = 0; i < slot.count; i++) {
      if (slot.tiles[i] >= im->numTiles) return JP2_ERR_MALFORMED;
      // The entry must name the tile-part that stands there, or the table
      // does not fit the stream (a tile-part header that cannot be read
      // would otherwise end nothing and lose the tile silently).
      U16 sot = 0, isot = 0;
      U32 psot = 0;
      if (JP2_Cache_Read_UShort(d->cache, pos, &sot) != 0 || sot != JP2_SOT ||
          JP2_Cache_Read_UShort(d->cache, pos + 4, &isot) != 0 || isot != slot.tiles[i] ||
          JP2_Cache_Read_ULong(d->cache, pos + 6, &psot) != 0 || (psot != 0 && psot != slot.lengths[i]))
        return JP2_ERR_MALFORMED;
      if (im->tiles[slot.tiles[i]].inRegion) {
        U32 next = 0;
        const int err = JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(d, pos, &next);
        if (err != 0) return err;
      }
      const U64 after = (U64)pos + slot.lengths[i];
      if (after > 0xFFFFFFFFu) return JP2_ERR_MALFORMED;
      pos = (U32)after;
    }
  }
  return 0;
}

namespace {

// Releases the wavelet states of a tile, its band buffers and its
// code-block structures.
int ReleaseTile(JP2_Decomp* d, U32 t, JP2_Wavelet_Decomp** states) {
  JP2_Image* im = d->image;
  int err = 0;
  if (states != nullptr) {
    for (U32 c = 0; c < im->Csiz; c++) {
      const int e = JP2_Wavelet_Decomp_Delete(&states[c], d->mem);
      err = err != 0 ? err : e;
    }
    const int e = JP2_Memory_Free(d->mem, (void**)&states);
    err = err != 0 ? err : e;
  }
  const int e1 = JP2_Tile_Free_Band_Buffers(im->tiles, d->mem, im, t);
  const int e2 = im->tiles[t].structures ? JP2_Tile_Free_Resolution_to_Block_Arrays(im->tiles, d->mem, im, t) : 0;
  return err != 0 ? err : e1 != 0 ? e1 : e2;
}

}  // namespace

int JP2_Decomp_Decode_Tile(JP2_Decomp* d, U32 t) {
  JP2_Image* im = d->image;
  JP2_Tile& tile = im->tiles[t];
  if (!tile.structures) return 0;
  JP2_Wavelet_Decomp** states =
      (JP2_Wavelet_Decomp**)JP2_Memory_Alloc(d->mem, (long)(sizeof(JP2_Wavelet_Decomp*) * im->Csiz));
  if (states == nullptr) return JP2_ERR_NO_MEMORY;
  memset(states, 0, sizeof(JP2_Wavelet_Decomp*) * im->Csiz);
  int err = 0;
  for (U32 c = 0; c < im->Csiz && err == 0; c++) {
    // The 16-bit paths while the precision allows (a signed component's
    // byte is always above both limits).
    JP2_Component& k = tile.comps[c];
    const U8 p = im->precision[c];
    k.wideSamples = d->wideProcessing || (k.transform == 1 ? p > 11 : p > 16);
    k.linesFormatted = k.linesWritten = 0;
    err = JP2_Wavelet_Decomp_New(&states[c], d->mem, d, t, c);
  }
  if (err == 0) err = JP2_Tile_Allocate_Band_Buffers(im->tiles, d->mem, im, t);
  const JP2_Scale& s = d->scale;
  const U32 extra = !s.noScaling && s.reduce <= 1 && s.enlarge > 1 ? 1 : 0;
  const U32 bottom = (tile.y1 < im->ry1 ? tile.y1 : im->ry1) + extra;
  for (U32 y = tile.y0; y < bottom && err == 0; y++)
    for (U32 i = 0; i < im->Csiz && err == 0; i++) {
      const U32 c = d->channelMap != nullptr && i < d->outputCount && d->channelMap[i] >= 0 &&
                            (U32)d->channelMap[i] < im->Csiz
                        ? (U32)d->channelMap[i]
                        : i;
      const U64 step = (U64)im->YRsiz[c] * tile.comps[c].levelSkip;
      if (y % step != 0) continue;
      d->outputIndex = i;
      err = JP2_Format_Decomp(states[c], d, t, c);
    }
  const int released = ReleaseTile(d, t, states);
  return err != 0 ? err : released;
}

namespace {

// Frees the code-block structures of every tile read.
int FreeTileStructures(JP2_Decomp* d) {
  JP2_Image* im = d->image;
  int err = 0;
  for (U32 t = 0; t < im->numTiles; t++)
    if (im->tiles[t].structures) {
      const int e = JP2_Tile_Free_Resolution_to_Block_Arrays(im->tiles, d->mem, im, t);
      err = err != 0 ? err : e;
    }
  return err;
}

// The tile-parts of the region: by the TLM table when the main header has
// one; when that walk fails (a table that does not fit the stream) what it
// read is undone and the tile-parts are walked one after another.
int ReadTileParts(JP2_Decomp* d) {
  JP2_Image* im = d->image;
  if (im->tlm != nullptr && JP2_TLM_Marker_Array_Get_Num_Markers(im->tlm) > 0) {
    if (JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(im->tlm, d->firstTilePart, d) == 0) return 0;
    int err = FreeTileStructures(d);
    if (err != 0) return err;
    (void)JP2_Image_Decomp_Reset_Decoding_Handle(d);
  }
  return JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(d, d->firstTilePart);
}

}  // namespace

int JP2_Decomp_Decode_Region(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1) {
  // Decoded lines would go nowhere: refused, not reported as done.
  if (d->write == nullptr) return JP2_ERR_NULL_POINTER;
  // The formatter's working lines come with the handle.
  if (d->formatBlock == nullptr) return JP2_ERR_BAD_HANDLE;
  JP2_Image* im = d->image;
  (void)JP2_Image_Decomp_Reset_Decoding_Handle(d);
  int err = FreeTileStructures(d);
  if (err != 0) return err;
  if (x0 == x1 && y0 == y1) {
    U32 w = 0, h = 0;
    JP2_Scale_Output_Size(d, 0, &w, &h);
    x0 = 0, x1 = w, y0 = 0, y1 = h;
  }
  err = JP2_Partial_Decoding_Valid_Region(d, x0, x1, y0, y1);
  if (err != 0) return err;
  for (U32 t = 0; t < im->numTiles; t++) (void)JP2_Partial_Decoding_Init(d, t);
  err = JP2_Scale_Init_Structure(d);
  if (err == 0) err = ReadTileParts(d);
  for (U32 t = 0; t < im->numTiles && err == 0; t++)
    if (im->tiles[t].inRegion) err = JP2_Decomp_Decode_Tile(d, t);
  if (err != 0) (void)FreeTileStructures(d);
  const int e = JP2_Scale_Free_Structure(d);
  return err != 0 ? err : e;
}
