// The decoder's driver: reading the tile-parts of the codestream, each
// header and then its packets in the progression in force.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_decomp.h"

// Reads the tile-part at pos: its header and its packets, once per
// progression change of the tile (or once without). *next is the next
// tile-part's position, 0 when there is none or the header failed. 0, or
// the first error: of the header, the tile's structures or its packets
// (−2 or −50 where the stream ends before the data asked for).
int JP2_Decomp_Read_Single_Tile_Part_Header_and_Packets(JP2_Decomp* d, U32 pos, U32* next);
// Every tile-part from pos on, until the data ends, an EOC marker stands
// where the next would begin, or (once every tile has had a tile-part)
// anything else but a tile-part does. A stream cut short before a header
// or inside the packets is no error: what it holds is decoded. Any other
// failure of a tile-part comes back (a malformed header or packet, no
// memory).
int JP2_Decomp_Read_All_Tile_Part_Headers_and_Packets(JP2_Decomp* d, U32 pos);

// Takes the reading state the main header leaves (PPM cursor, every tile's
// progression changes) as the state every decode starts from.
void JP2_Decomp_Save_Restart_Positions(JP2_Decomp* d);
// Undoes what a decode learnt from the tile-part headers: their
// progression changes and PPT tables released, every tile's reading and
// packet counters and its components' line counters cleared, the PPM
// cursor back where the main header left it. Always 0.
int JP2_Image_Decomp_Reset_Decoding_Handle(JP2_Decomp* d);
// Reads the tile-parts of the tiles that meet the region by the TLM
// table's lengths, starting at pos; the others are never touched. −19
// for an entry naming no tile or a position past 4 GiB, else the first
// error of a tile-part's packets.
int JP2_TLM_Marker_Array_Read_Tile_Parts_and_Packet_Headers(JP2_TLM_Marker_Array* tlm, U32 pos, JP2_Decomp* d);

// Decodes tile t: its band buffers and wavelet states made, its lines
// formatted and written, everything of it released. 0, or the first error.
int JP2_Decomp_Decode_Tile(JP2_Decomp* d, U32 t);
// Decodes the region [x0, x1) x [y0, y1) of output channel 0 after
// scaling (x0 = x1 with y0 = y1: the whole image) from a decoder whose main
// header is read: the reading state reset, the regions, the tile-parts
// (by the TLM table when there is one, else one after another from the
// first), every tile that meets the region. −5 without a write callback, −67 for an empty
// region, else 0 or the first error of a tile.
int JP2_Decomp_Decode_Region(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1);
