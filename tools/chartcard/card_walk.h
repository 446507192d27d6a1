// Lists what the chart engine reads from a chart card in a slot: the
// texts, port services, maps, layers, features with their attributes and
// polylines, and the aerial photos of the index. The listing is one line
// per item, the same on every run, for a person or a test to compare with
// what the card was made from. The card must be reachable under the unit
// path "/mnt/mmcN/" (TESSIX_HOST_ROOT maps it on this machine).
#pragma once

#include <cstdio>
#include <string>

#include "source/chartengine/ap_index.h"
#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_record.h"
#include "source/chartengine/ch2_text.h"

namespace chartcard {

// Builds the listing in out_ through line(); List is the only entry point and walks the chart file
// first, then the photo index, so the chart's lines always come before the photo lines. texts_ is
// set only while chart() lists the maps, so titles, descriptions and text-valued attributes are
// resolved to words only there.
class CardWalk {
 public:
  // Lists the chart file and photo index named base (".ZV2", ".AP") of the
  // card in slot; a failed read ends the listing with a line saying so.
  static std::string List(int slot, const std::string& base) {
    // A fresh walker for each call, so out_ starts empty and no text context carries over from an
    // earlier card.
    CardWalk w;
    const std::string folder = "/mnt/mmc" + std::to_string(slot) + "/ZAVIDODA/CHARTS/";
    // Both files are opened before the recovery point, so that the close calls below run whether
    // or not the read inside it fails.
    const SINT chart = (SINT)U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (folder + base + ".ZV2").c_str(), CHART_FILETYPE_ZV2);
    const SINT photos = (SINT)U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (folder + base + ".AP").c_str(), CHART_FILETYPE_AP);
    // Lines written before a failure stay in out_, so the listing shows how far the read got
    // before its last line.
    if (!U_CHART_CACHE_bRecoveryPoint([&] {
          w.chart(chart);
          w.photos(photos);
        }))
      w.line("%s", "chart read failed");
    U_CHART_CACHE_vCloseChartFile((U32)chart);
    U_CHART_CACHE_vCloseChartFile((U32)photos);
    return w.out_;
  }

 private:
  std::string out_;
  // Points at the static context in chart() from the English table load until the maps are done,
  // and is null otherwise.
  RESOURCECONTEXT2* texts_ = nullptr;

  // Lines longer than the 511 characters the buffer holds are cut short by snprintf; each call
  // adds exactly one newline.
  template <class... A>
  void line(const char* format, A... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    out_ += buf;
    out_ += '\n';
  }

  // Returns "" when no text table is loaded and "none" when the lookup fails, so a missing table
  // and a missing text look different in the listing.
  std::string text(UINT32 id) {
    if (texts_ == nullptr) return "";
    unsigned char buf[64];
    UINT16 room = sizeof buf;
    // room goes in as the buffer size and comes back as the byte count, which becomes the length
    // of the returned string.
    const U32 st = ch2_GetResourceText(id, texts_, buf, &room);
    if (st != CH2_OK) return "none";
    return std::string((const char*)buf, room);
  }

  void chart(SINT id) {
    line("chart: presence %08X", ch2_ChartPresence(id));
    // The context has static storage, so it is reset at each call and nothing from an earlier card
    // remains; texts_ points into it later.
    static RESOURCECONTEXT2 rc;
    rc = RESOURCECONTEXT2{};
    UINT32 n = 0;
    line("languages: %08X count %u", ch2_LoadLanguageDirectory(id, &rc, &n), n);
    for (UINT32 i = 0; i < n; i++) {
      const LANGUAGEDIRECTORYITEM2& l = rc.sLanguageDirectory.sLanglist[i];
      // A unicode indicator of 1 is listed as 16-bit characters, any other value as 8-bit.
      line(" %c%c %s-bit", l.cLanguage[0], l.cLanguage[1], l.ucUnicodeIndicator == 1 ? "16" : "8");
    }
    line("language JA: %08X table %08X", ch2_SetLanguage("JA", &rc), ch2_LoadTextResourceTable(&rc));
    {
      // Text 10 in the language's own 16-bit characters; 11 only in the
      // first language, so in its 8-bit characters; 5 is below the ids.
      UINT16 chars[8] = {};
      // room is a byte count (16 for eight UINT16), and the call overwrites it with the count it
      // returns.
      UINT16 room = sizeof chars;
      U32 st = ch2_GetResourceText(10, &rc, chars, &room);
      std::string s;
      // The bound of 8 keeps the loop inside chars even if the returned count is larger; nothing
      // is printed unless the status is CH2_OK.
      for (UINT16 i = 0; i < room && i < 8 && st == CH2_OK; i++) {
        char c[12];
        std::snprintf(c, sizeof c, " %04X", chars[i]);
        s += c;
      }
      line(" text 10: %08X count %u:%s", st, room, s.c_str());
      char bytes[64];
      room = sizeof bytes;
      st = ch2_GetResourceText(11, &rc, bytes, &room);
      line(" text 11: %08X count %u \"%s\"", st, room, st == CH2_OK ? std::string(bytes, room).c_str() : "");
      // room is reset because the call before overwrote it with its own count.
      room = sizeof bytes;
      line(" text 5: %08X count %u", ch2_GetResourceText(5, &rc, bytes, &room), room);
    }
    line("language EN: %08X table %08X", ch2_SetLanguage("EN", &rc), ch2_LoadTextResourceTable(&rc));
    texts_ = &rc;
    PORTPAGESCONTEXT2 pp{};
    line("port services: %08X", ch2_LoadPortPagesDirectory(id, &pp));
    UINT32 address = 0;
    // first is 1 only on the first call and 0 after, and the loop ends at the first status other
    // than CH2_OK.
    for (SINT first = 1; ch2_GetPortPagesAddress(&pp, &address, first) == CH2_OK; first = 0) line(" entry %08X", address);
    // The capacity of 4 handed to the directory matches the size of headers.
    static MAPHEADER2 headers[4];
    MAPDIRECTORY2 dir{0, 4, headers};
    ch2_ClearMapDirectory(&dir);
    const CHARTCONFIG2 cfg{id, 1, 0};
    SINT count = 0;
    line("maps: %08X count %d", ch2_LoadMapDirectory(&cfg, &dir, &count), count);
    // Iterates over dir.iNumOfMaps, the number the directory holds, rather than the count printed
    // above.
    for (SINT m = 0; m < dir.iNumOfMaps; m++) map(dir.sMapHeader[m]);
    // Cleared so that photos() and any later text() call return "" instead of reading the context.
    texts_ = nullptr;
  }

  void map(const MAPHEADER2& h) {
    line("map %d: code %u box %d %d %d %d title \"%s\" notes \"%s\" max scale %d", h.iMapId, h.usMapCode,
         h.slLeftInMercatorMeters, h.slBottomInMercatorMeters, h.slRightInMercatorMeters, h.slTopInMercatorMeters,
         text(h.usMapTitle).c_str(), text(h.usMapNotes).c_str(), h.iMaxScale);
    static MAPCONTEXT2 mc;
    mc = MAPCONTEXT2{};
    // The chart id comes from the header, so the layer and feature reads go to the file the map
    // was found in.
    mc.sRecordContext.sChartContext.ChartId = h.iChartDeviceId;
    ch2_SetMapHeader(&mc, &h);
    // Pixels of the view are metres from the map's lower left corner.
    mc.sMapView.sLeftBottomInMM = {h.slLeftInMercatorMeters, h.slBottomInMercatorMeters};
    mc.sMapView.sRightTopInMM = {h.slRightInMercatorMeters, h.slTopInMercatorMeters};
    // 65536 pixels a side at one metre a pixel make the view span 65536 m from the lower left
    // corner, the whole map when its box is that size.
    mc.sVideoSize = {65536, 65536};
    static LAYERCONTEXT2 lc;
    lc = LAYERCONTEXT2{};
    // Layers are numbered from 1, and the walk stops at the first index that does not answer
    // CH2_OK.
    for (UINT32 i = 1; ch2_GetLayer(&mc, &lc, i) == CH2_OK; i++) {
      const MAPLAYER2& l = lc.sLayerInformation;
      line(" layer %u \"%s\" description \"%s\" unit %u limits %.1f %.1f", l.ucLayerCode,
           ch2_GetLayerTextDescription(l.ucLayerCode), text(l.usLayerDescription).c_str(), lc.ucUnitOfMeasure,
           l.dLimitLower, l.dLimitUpper);
      // A zeroed feature context for each layer, so that layer's features are read from its first
      // one until the getter stops answering CH2_OK.
      FEATURECONTEXT2 fc{};
      while (ch2_GetFeature(&mc, &lc, &fc, 0) == CH2_OK) feature(mc, lc, fc);
    }
  }

  // Record types 40 to 45 print a position and view coordinates, 44 and 45 a depth too, 54 no
  // position but its relation entries, any other type a pixel box; types 24 to 34 then print their
  // polylines.
  void feature(MAPCONTEXT2& mc, LAYERCONTEXT2& lc, FEATURECONTEXT2& fc) {
    const FEATUREINFO2& f = fc.sFeatureRecordInfo;
    const UINT16 t = fc.usRecordTypeOfFeature;
    std::string where;
    char buf[160];
    if (t >= 40 && t <= 45) {
      std::snprintf(buf, sizeof buf, " at %d %d view %d %d", f.lLongitudeCoordinates, f.lLatitudeCoordinates,
                    f.lxViewCoordinates, f.lyViewCoordinates);
      where = buf;
      if (t >= 44) {
        std::snprintf(buf, sizeof buf, " depth %.1f", f.fValue);
        where += buf;
      }
    } else if (t != 54) {
      std::snprintf(buf, sizeof buf, " box %d %d %d %d", fc.iLowerLeftLonInPixels, fc.iLowerLeftLatInPixels,
                    fc.iUpperRightLonInPixels, fc.iUpperRightLatInPixels);
      where = buf;
    }
    line("  feature %u %s zoom %d-%d%s", t, ch2_GetS57CodeTextPointer(f.ucS57Type)->acronym, f.cMinZoomLevel,
         f.cMaxZoomLevel, where.c_str());
    ATTRIBUTEINFO2 a{};
    // first is 1 only on the first call; an error status is listed once through attribute() and
    // then ends the loop, as does CH2_NO_MORE_ATTRIBUTES.
    for (SINT first = 1;; first = 0) {
      const U32 st = ch2_GetAttribute(&mc, &fc, &a, first);
      if (st == CH2_NO_MORE_ATTRIBUTES) break;
      attribute(fc, a, st);
      if (CH2_bIsError(st)) break;
    }
    if (t == 54) {
      static RELATIONBUFFER2 rb;
      line("   relation: %08X", ch2_GetRelationData(mc.sRecordContext.sChartContext.ChartId, &fc, &rb, 1));
      for (SINT i = 0; i < rb.iCount; i++) line("    kind %u at %08X", rb.sEntry[i].ucKind, rb.sEntry[i].ulAddress);
      return;
    }
    // Only types 24 to 34 carry polylines; 25 and 26 also have a second one, read through the
    // bridge getter.
    if (t < 24 || t > 34) return;
    pieces(mc, lc, fc, "piece", &ch2_GetVector);
    if (t == 25 || t == 26) pieces(mc, lc, fc, "second", &ch2_GetVectorForBridge);
  }

  void pieces(MAPCONTEXT2& mc, LAYERCONTEXT2& lc, FEATURECONTEXT2& fc, const char* what,
              U32 (*get)(MAPCONTEXT2*, LAYERCONTEXT2*, FEATURECONTEXT2*, VECTORCONTEXT2*, MAPDATA2*)) {
    VECTORCONTEXT2 vc{};
    // The layer is put in the retrieved-feature state before the first call, and again after the
    // loop, so the next pieces() call or the next feature starts from the same state.
    lc.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    // Calls continue while the getter leaves the buffer full or returned, with at most 100 calls
    // per polyline.
    for (int n = 0; n < 100; n++) {
      MAPDATA2 out{};
      const U32 st = get(&mc, &lc, &fc, &vc, &out);
      std::string pts;
      // iBuf holds x,y pairs, so iCount counts values and i steps by two.
      for (SINT i = 0; i < out.iCount; i += 2) pts += " (" + std::to_string(out.iBuf[i]) + "," + std::to_string(out.iBuf[i + 1]) + ")";
      if (out.iCount > 0 || st != CH2_OK) line("   %s %08X:%s", what, st, pts.c_str());
      if (lc.usCurrentState != LAYERSTATE_BUFFER_FULL2 && lc.usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
    }
    lc.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  }

  void attribute(const FEATURECONTEXT2& fc, const ATTRIBUTEINFO2& a, U32 st) {
    // On an error status the code is taken from the feature's S57 type and its current attribute
    // position, and the value is left empty.
    const SINT code = CH2_bIsError(st) ? ch2_AttributeAtPositionForS57(fc.sFeatureRecordInfo.ucS57Type,
                                                                       fc.slCurrentAttributePosition)
                                       : a.usAttributeCode;
    const char* name = ch2_GetAttributeCodeTextPointer(code);
    std::string v;
    char buf[160];
    const auto& u = a.uAttributeValue;
    if (CH2_bIsError(st)) {
      v = "";
    } else {
      // The attribute type picks the union member; a type with no case here leaves the value
      // empty.
      switch (a.ucAttributeType) {
        case 1: {
          const char* e = ch2_GetAttributeEnumText(code, u.ucEnum);
          std::snprintf(buf, sizeof buf, "%u \"%s\"", u.ucEnum, e ? e : "");
          v = buf;
          break;
        }
        case 2:
          for (SINT i = 0; i < u.sList.iNoInList; i++) {
            const char* e = ch2_GetAttributeEnumText(code, u.sList.ucAttributeListValue[i]);
            std::snprintf(buf, sizeof buf, "%s%u \"%s\"", i ? ", " : "", u.sList.ucAttributeListValue[i], e ? e : "");
            v += buf;
          }
          break;
        case 3:
        case 6:
          v = std::to_string(u.ulUnsignedInteger);
          break;
        case 8:
          v = std::to_string(u.ulUnsignedInteger);
          // Storage type 'T' means the number is also a text id, which is resolved to words only
          // while texts_ is set.
          if (ch2_GetAttributeStorageType(code) == 'T') v += " \"" + text(u.ulResourceId) + "\"";
          break;
        case 4:
          std::snprintf(buf, sizeof buf, "%g", u.fFloat);
          v = buf;
          break;
        case 5:
          v = std::to_string(u.slSignedInteger);
          break;
        case 7:
          // Built with the stored character count, so the string needs no terminator.
          v = "\"" + std::string(u.sString.cString, u.sString.iNoOfCharsInString) + "\"";
          break;
        case 9:
          // Each zoom level's display control is decoded into eight numbers and printed in one
          // pair of brackets.
          for (SINT i = 0; i < u.sDisplayControl.iNoInDisplayControl; i++) {
            SINT d[8];
            ch2_DecodeAttributeDisplayControl(&u.sDisplayControl.sForZoomLevel[i], &d[0], &d[1], &d[2], &d[3], &d[4],
                                              &d[5], &d[6], &d[7]);
            std::snprintf(buf, sizeof buf, "%s[%d %d %d %d %d %d %d %d]", i ? " " : "", d[0], d[1], d[2], d[3], d[4],
                          d[5], d[6], d[7]);
            v += buf;
          }
          break;
      }
    }
    line("   %s %08X type %u unit %u: %s", name ? name : "?", st, a.ucAttributeType, a.ucUnitOfMeasure, v.c_str());
  }

  // The three queries share ph and sec, and list() prints what ph holds right after each call.
  void photos(SINT id) {
    line("photos: presence %08X", ap_ChartPresence(id));
    const AP_CHARTCONFIG cfg{id};
    static AP_TOPDOWN_INFO_PHOTOS ph;
    AP_SECTIONCONTEXT sec{};
    auto list = [&](const char* what, U32 st) {
      std::string names;
      for (int i = 0; i < ph.iNoOfPhotos; i++) {
        const AP_TOPDOWN_INFO& p = ph.sAp_TopDown_Info[i];
        names += " " + std::string((const char*)p.ucFilePath) + " [" + std::to_string(p.sAreaCovered.sLowerLeft.ilongitude) +
                 " " + std::to_string(p.sAreaCovered.sLowerLeft.ilatitude) + " " +
                 std::to_string(p.sAreaCovered.sUpperRight.ilongitude) + " " +
                 std::to_string(p.sAreaCovered.sUpperRight.ilatitude) + " zoom " + std::to_string(p.usLowerRange) +
                 "-" + std::to_string(p.usUpperRange) + "]";
      }
      line(" %s: %08X%s", what, st, names.c_str());
    };
    // Range 512: zoom level floor(3.5 + 9) = 12.
    list("best in view on the card", ap_GetBestTopdownPhotosInfoInViewInDevice(id, &cfg, 1, 512, 0, 0, 65536, 65536, &sec, &ph));
    list("all on the card", ap_GetTopDownHandlesInDevice(id, &cfg, 1, 10, &sec, &ph));
    list("all in the index", ap_GetAllTopDownHandles(id, &cfg, 1, 10, &sec, &ph));
  }
};

}  // namespace chartcard
