// Raster primitives of the chart engine: pixels, spans, lines (solid,
// patterned, brush, cross-ticked, wavy), rectangles and arcs. gr_ operations
// take logical coordinates (y upward), gf_ operations buffer rows.
//
// A line from P0 to P1 covers P0 and the pixels stepped to on the way, not
// P1, so that the segments of a polyline meet without a pixel drawn twice
// (XOR polylines rely on it); the clipper may ask for P1 after all.
#pragma once

#include "source/chartengine/gr_context.h"

ERRORCODE gr_SetPixel(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_DrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* gc, SINT x, SINT y, SINT clip);
ERRORCODE gr_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT dy);
ERRORCODE gr_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height);
ERRORCODE gr_SmartDrawLine(GR_CONTEXT* gc, SINT clip, SINT x0, SINT y0, SINT x1, SINT y1);
ERRORCODE gr_DrawArc(GR_CONTEXT* gc, SINT dx, SINT dy, DOUBLE start, DOUBLE end, SINT radius);

// Buffer coordinates; the unclipped ones need their pixels inside the buffer.
void gf_HorLine(GR_CONTEXT* gc, SINT x, SINT row, SINT length);
void gf_VertLine(GR_CONTEXT* gc, SINT x, SINT row, SINT length);
ERRORCODE gf_DrawAbsLine(GR_CONTEXT* gc, SINT x1, SINT row1);
ERRORCODE gf_DrawRelLine(GR_CONTEXT* gc, SINT dx, SINT drow);
ERRORCODE gf_DrawSolidLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip);
ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT clip);
ERRORCODE gf_DrawBrushLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1);
ERRORCODE gf_PutBrushPixel(GR_CONTEXT* gc, SINT x, SINT row, SINT stepX, SINT stepRow);
ERRORCODE gf_ClipLine(const GR_CONTEXT* gc, SINT* x0, SINT* row0, SINT* x1, SINT* row1, SINT* drawLast,
                      SINT* skipFirst);
SINT gf_CheckPattern(GR_CONTEXT* gc);
ERRORCODE gf_DrawCrossLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT gaps);
ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1);
void gf_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT row, SINT widthLess1, SINT heightLess1);
