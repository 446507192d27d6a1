// The layer chain of a map: reading the next layer and counting layers.
#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_record.h"

namespace {

// Only layers whose code lies in one of these four runs of four codes get a unit of measure from
// the record type in ch2_GetLayer; every other layer gets unit 0.
bool depthUnitLayer(UCHAR code) {
  return (code >= 36 && code <= 39) || (code >= 112 && code <= 115) || (code >= 140 && code <= 143) ||
         (code >= 180 && code <= 183);
}

}  // namespace

// Index 1 rewinds to the map header's first layer record and clears the depth-layer counter. Any
// other index only advances the layer number and goes on from the address the previous call saved,
// so a walk must start with 1 and then call in order.
U32 ch2_GetLayer(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, UINT32 index) {
  CHART_CACHE_RUN run;
  if (index == 1) {
    mc->ulAddrOfTheNextMapLayerRec = mc->sMapHeader.ulAddrOfTheFirstMapLayerRec;
    mc->usCurrentLayerNumber = 1;
    lc->iCurrentDepthLayerNumber = 0;
  } else {
    mc->usCurrentLayerNumber++;
  }
  RECORDCONTEXT2* rc = &mc->sRecordContext;
  // A chain that loops is found as in FindRecord (Brent).
  UINT32 mark = mc->ulAddrOfTheNextMapLayerRec;
  // The mark moves after the 1st, 3rd, 7th, 15th… step, as power doubles. A loop of length L is
  // therefore caught once power reaches L with the mark sitting inside the loop.
  U32 power = 1, steps = 0;
  for (;;) {
    rc->sChartContext.Address = mc->ulAddrOfTheNextMapLayerRec;
    rc->sChartContext.ReadingType = 2;
    // A layer record that does not lie wholly within the file ends the walk as the end of the
    // layers, not as an error.
    if (CH2_s32ReadRecordInFile(rc) < 0) return CH2_NO_MORE_LAYERS;
    const SINT type = rc->usRecordType & 0x3F;
    CHARTCONTEXT2* cc = &rc->sChartContext;
    UINT32 next;
    if (type == 0) return CH2_NO_MORE_LAYERS;
    // The group record holds two corner points and a skip address. When the two corner codes share
    // a bit, the walk jumps to the skip address and passes over the layers it covers. Otherwise it
    // steps into the record that follows.
    if (type == 19) {
      if (rc->ulRecordLength < 20) return CH2_NO_MORE_LAYERS;
      const SLONG x1 = (SLONG)ch2_ReadLong(cc), y1 = (SLONG)ch2_ReadLong(cc);
      const SLONG x2 = (SLONG)ch2_ReadLong(cc), y2 = (SLONG)ch2_ReadLong(cc);
      const UINT32 skip = ch2_ReadLong(cc);
      const POINT lb = mc->sMapView.sLeftBottomInMM, rt = mc->sMapView.sRightTopInMM;
      const SINT a = ch2_CheckPointAgainstRectInMeter(x1, y1, lb.x, lb.y, rt.x, rt.y);
      const SINT b = ch2_CheckPointAgainstRectInMeter(x2, y2, lb.x, lb.y, rt.x, rt.y);
      next = (a & b) != 0 ? skip : rc->ulNextRecordAddress;
    } else {
      MAPLAYER2& li = lc->sLayerInformation;
      // 19 bytes is the fixed part read below: one code byte, one description word and four longs
      // (1 + 2 + 16).
      if (rc->ulRecordLength < 19) return CH2_NO_MORE_LAYERS;
      li.ucLayerCode = (UCHAR)ch2_ReadByte(cc);
      li.usLayerDescription = (UINT16)ch2_ReadWord(cc);
      li.ulAddressOfFirstFeatureRecord = ch2_ReadLong(cc);
      li.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation = ch2_ReadLong(cc);
      li.slLimitLower = (SLONG)ch2_ReadLong(cc);
      li.slLimitUpper = (SLONG)ch2_ReadLong(cc);
      // The limits are stored in tenths: a stored 125 becomes 12.5.
      li.dLimitLower = li.slLimitLower * 0.1;
      li.dLimitUpper = li.slLimitUpper * 0.1;
      const U32 unitBits = (rc->usRecordType >> 8) & 7;
      // Bits 8–10 of the record type value 0, 1 or 2 give units 2, 3 or 4. For example, type word
      // 0x0112 has bits 1, which gives unit 3, and its low six bits give type 18. Larger bit
      // values and layers that are not depth layers give 0.
      lc->ucUnitOfMeasure = depthUnitLayer(li.ucLayerCode) && unitBits <= 2 ? (UCHAR)(2 + unitBits) : 0;
      // Counts a run of consecutive code-38 layers. Any other layer resets the count to 0.
      lc->iCurrentDepthLayerNumber = li.ucLayerCode == 38 ? lc->iCurrentDepthLayerNumber + 1 : 0;
      // Cleared so that object types absent from this record read as zero masks rather than as the
      // previous layer's.
      for (auto& m : li.sAttributesPresentMask) m = {0, 0};
      // The rest of the body is a list of 9-byte entries: a type byte that indexes the 256 masks,
      // then two longs. A trailing fragment shorter than 9 bytes is ignored, and a repeated type
      // keeps its last entry.
      while (cc->Address + 9 <= rc->ulNextRecordAddress) {
        const UCHAR t = (UCHAR)ch2_ReadByte(cc);
        li.sAttributesPresentMask[t].ulAttributeBitMask1 = ch2_ReadLong(cc);
        li.sAttributesPresentMask[t].ulAttributeBitMask2 = ch2_ReadLong(cc);
      }
      next = rc->ulNextRecordAddress;
      lc->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
      // Only a type-18 record is handed back, with the following record's address saved for the
      // next call. Any other type has its fields read into lc, but the walk goes on.
      if (type == 18) {
        mc->ulAddrOfTheNextMapLayerRec = next;
        return CH2_OK;
      }
    }
    // Coming back to the mark means the chain loops.
    if (next == mark) return CH2_NO_MORE_LAYERS;
    if (++steps == power) {
      mark = next;
      power *= 2;
      steps = 0;
    }
    mc->ulAddrOfTheNextMapLayerRec = next;
  }
}

U32 ch2_CountLayers(MAPCONTEXT2* mc) {
  mc->usNumberOfLayers = 0;
  mc->usCurrentLayerNumber = 0;
  // All four slots start at 0x7FFFFFFE. A slot that fewer than four pushes reach keeps that value.
  for (auto& d : mc->slDepthValuesList) d = 0x7FFFFFFE;
  RECORDCONTEXT2* rc = &mc->sRecordContext;
  rc->sChartContext.Address = mc->sMapHeader.ulAddrOfTheFirstMapLayerRec;
  rc->sChartContext.ReadingType = 2;
  if (CH2_s32ReadRecordInFile(rc) < 0) return CH2_NO_MORE_LAYERS;
  SINT type = rc->usRecordType & 0x3F;
  if (type == 0) return CH2_NO_MORE_LAYERS;
  bool pushed = false;
  // Each push shifts the list one place right, dropping the oldest of the four, and puts the new
  // value first. A value equal to the newest pushed one is stored once: pushes of 10, 10, 20 leave
  // 20, 10, 0x7FFFFFFE, 0x7FFFFFFE.
  auto push = [&](SINT v) {
    if (pushed && mc->slDepthValuesList[0] == v) return;
    for (int i = 3; i > 0; i--) mc->slDepthValuesList[i] = mc->slDepthValuesList[i - 1];
    mc->slDepthValuesList[0] = v;
    pushed = true;
  };
  // Records only run forward here: the walk ends at the file's end.
  while (type == 18 && rc->ulRecordLength >= 19) {
    mc->usNumberOfLayers++;
    CHARTCONTEXT2* cc = &rc->sChartContext;
    const UCHAR code = (UCHAR)ch2_ReadByte(cc);
    // Skips the description word and the two addresses (2 + 4 + 4 bytes) to reach the lower and
    // upper limits.
    cc->Address += 2 + 4 + 4;
    const SLONG e = (SLONG)ch2_ReadLong(cc);
    const SLONG u = (SLONG)ch2_ReadLong(cc);
    if (code == 38) {
      // A lower limit of 0x7FFFFFFE or 0x7FFFFFFF pushes 0. A layer with both limits 0 pushes
      // nothing. Any other value goes through the conversion chosen by unit bits 1 or 2, is used
      // as stored for other units, and is truncated toward zero by the cast.
      if (e == 0x7FFFFFFE || e == 0x7FFFFFFF) {
        push(0);
      } else if (!(e == 0 && u == 0)) {
        const U32 unit = (rc->usRecordType >> 8) & 7;
        double metres = e;
        if (unit == 1) metres = nv_FeetMeters(e, 1);
        else if (unit == 2) metres = nv_FathomsMeters(e, 1);
        push((SINT)metres);
      }
    }
    rc->sChartContext.Address = rc->ulNextRecordAddress;
    // A next address that lies before the record's own body, or a record that does not fit the
    // file, stops the count. The layers counted so far stand and CH2_OK is still returned.
    if (rc->ulNextRecordAddress < rc->ulRecordAddress || CH2_s32ReadRecordInFile(rc) < 0) break;
    type = rc->usRecordType & 0x3F;
  }
  return CH2_OK;
}
