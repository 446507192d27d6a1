// The packet layer: a tile's packets walked in the progression order in
// force, each packet header decoded into the code-block state of its
// precinct's bands. Only positions and lengths of code-block bytes are
// recorded; the code-block decoder fetches them when a band line needs the
// block.
//
// The walk keeps its state in the tile record, so that the next tile-part
// of the tile walks again from the start of the progression: a packet read
// in an earlier tile-part is passed over without moving any position.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_decomp.h"
#include "source/jp2/jp2_structure.h"

enum { JP2_ORDER_LRCP = 0, JP2_ORDER_RLCP = 1, JP2_ORDER_RPCL = 2, JP2_ORDER_PCRL = 3, JP2_ORDER_CPRL = 4 };

// Each walks the packets of tile t within the bounds the tile-part reader
// set in the tile record. *finished is 1 when the whole progression was
// walked, 0 when the tile-part's data ended first (no error).
int JP2_Prog_Decomp_LRCP(JP2_Decomp* d, int* finished, U32 t);
int JP2_Prog_Decomp_RLCP(JP2_Decomp* d, int* finished, U32 t);
int JP2_Prog_Decomp_RPCL(JP2_Decomp* d, int* finished, U32 t);
int JP2_Prog_Decomp_PCRL(JP2_Decomp* d, int* finished, U32 t);
int JP2_Prog_Decomp_CPRL(JP2_Decomp* d, int* finished, U32 t);
// The walk of an order code (0 LRCP to 4 CPRL); −19 for any other.
int JP2_Prog_Decomp(JP2_Decomp* d, int order, int* finished, U32 t);

// Reads the packet of the tile's current layer, component, resolution and
// precinct; *count grows by the code-block bytes it announces.
int _JP2_Prog_Decomp_Packet(JP2_Decomp* d, U32 bands, U32* count, U32 t);

// Decodes one packet header at the reader's position. A block that would
// need more codeword segments than its state holds, more than 255 passes or
// more passes than its band's bit-planes allow fails with −19, as does a
// length field wider than 32 bits; its band's code-block state is reset.
int JP2_Packet_Decode_Header(JP2_Precinct* p, JP2_Memory* mem, U32 bands, U32 layer, int termAll, int bypass,
                             int sop, int eph, U32 layers, JP2_Read_Bits* r);
