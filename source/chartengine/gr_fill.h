// The chart engine's polygon filler: edges are scan-converted into a one-bit
// scan mask (contours combined by XOR: even-odd), whose set bits are then
// drawn into a drawing context as spans, solid or with an area pattern. An
// inverse mask starts all set and loses every filled polygon, so the pixels
// no area covered can be painted at the end in one pass. The filler record
// is source/graphics/gr_polyfill.h; a filler carries a 1 MiB edge table and
// is a static object of its owner.
//
// Drawing is cut to the context's clip rectangle exactly, pixel for pixel.
#pragma once

#include "source/chartengine/gr_context.h"
#include "source/graphics/gr_polyfill.h"

// Returns non-zero to stop a fill (the view task's refresh was cancelled).
typedef SINT (*GR_CANCELFUNC)(void);

ERRORCODE gr_PolyFillInit(GL_POLYFILL* fill, SINT width, SINT height, VSCREENPTR mask);
ERRORCODE gr_PolyFillStart(GL_POLYFILL* fill, const GL_BOUNDINGBOX* box, SINT clear);
// The edge intake; installed over the graphics library's upward call
// gr_PolyFillAddVertices, through which the polygon clipper feeds it.
ERRORCODE gf_PolyFillAddVertices(GL_POLYFILL* fill, const SINT* vertices, SINT count);
ERRORCODE gr_PolyFillProcess(GL_POLYFILL* fill, GR_CANCELFUNC cancel);
ERRORCODE gr_PolyFillDraw(GL_POLYFILL* fill, GR_CONTEXT* gc, S32 colour, GR_CANCELFUNC cancel);
ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* fill);
ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* fill);
ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* fill, GR_CONTEXT* gc, S32 colour, GR_CANCELFUNC cancel);
// The area-pattern span: the current colour where the selected pattern,
// tiled from logical (0, 0), has a 1 bit.
void gf_HorLineWithPattern(GR_CONTEXT* gc, SINT x, SINT row, SINT length);
// The fill rounding of edge positions: (v + 512) / 1024, truncating.
inline SINT gr_RoundFill(SINT v) { return (v + 512) / 1024; }
