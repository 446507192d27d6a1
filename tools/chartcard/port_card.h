// The generated port-services database: around a position (the
// simulator's start for the cards the unit reads), five languages with
// their texts, two graphic modes with icons, service groups three deep and
// their items, and sites of every kind: ports, a secondary port of the
// main port, two sites at one distance from the centre, a lake, tide and
// current stations and one of each further kind, and two sites either side
// of the date line.
#pragma once

#include <string>
#include <vector>

#include "tools/chartcard/port_services.h"
#include "tools/chartcard/tide_stations.h"

namespace chartcard {

struct PortCard {
  // Token numbers of the texts every language carries.
  enum Token : uint16_t {
    kServices = 1, kFuel, kDieselKinds, kDiesel, kPetrol, kWater, kElectricity, kTides, kCurrents, kTel, kBerths,
    kDraught, kOpen, kYes, kNo, kGuide, kPilotBook, kPhotos, kDepth, kMoorings, kTokens = kMoorings
  };
  // Site indices (port code = index + 1).
  enum Site : int {
    kMainPort, kSecondary, kPointOfInterest, kTown, kLake, kTideStation, kCurrentStation, kHut, kStartingPoint,
    kResort, kPark, kEastTwin, kWestTwin, kDateLineEast, kDateLineWest, kSites
  };

  static std::vector<std::string> Texts(uint16_t language) {
    switch (language) {
      case 2: return {"Servizi", "Carburante", "Tipi di gasolio", "Gasolio", "Benzina", "Acqua", "Elettricita",
                      "Maree", "Correnti", "Tel.",
                      "Posti barca", "Pescaggio max.", "Aperto", "Si", "No", "Guida", "Portolano", "Foto", "Profondita", "Ormeggi"};
      case 3: return {"Services", "Carburant", "Types de gazole", "Gazole", "Essence", "Eau", "Electricite",
                      "Marees", "Courants", "Tel.",
                      "Places", "Tirant d'eau max.", "Ouvert", "Oui", "Non", "Guide", "Instructions nautiques", "Photos", "Profondeur", "Mouillages"};
      case 4: return {"Dienste", "Kraftstoff", "Dieselsorten", "Diesel", "Benzin", "Wasser", "Strom", "Gezeiten",
                      "Stroemungen", "Tel.",
                      "Liegeplaetze", "Max. Tiefgang", "Offen", "Ja", "Nein", "Fuehrer", "Hafenhandbuch", "Fotos", "Tiefe", "Festmacher"};
      case 5: return {"Servicios", "Combustible", "Tipos de gasoil", "Gasoil", "Gasolina", "Agua", "Electricidad",
                      "Mareas", "Corrientes", "Tel.",
                      "Amarres", "Calado max.", "Abierto", "Si", "No", "Guia", "Derrotero", "Fotos", "Profundidad", "Fondeaderos"};
      default: return {"Services", "Fuel", "Diesel kinds", "Diesel", "Petrol", "Water", "Electricity", "Tides",
                       "Currents", "Tel.",
                      "Berths", "Max. draught", "Open", "Yes", "No", "Guide", "Pilot book", "Photos", "Depth", "Moorings"};
    }
  }

  // Items: 1 diesel (group 3), 2 petrol (group 2), 3 water (group 1),
  // 4 electricity (group 1), 5 tides, 6 currents (principal).
  static constexpr uint16_t kItemDiesel = 1, kItemPetrol = 2, kItemWater = 3, kItemElectricity = 4, kItemTides = 5,
                            kItemCurrents = 6;

  // The stations of tables 13 and 14 in every layout the tide code reads;
  // the first of each (reference 12) is the tide or current station site's.
  static std::vector<TideStations::Station> TideTable() {
    using T = TideStations;
    return {
        // A harmonic station in metres: M2, S2, K1 and O1 (card positions 0
        // to 3), and its secondary station (later and lower).
        {0x00, T::HarmonicTide(0, 2.1f, {{1.2f, 110.0f}, {0.4f, 150.0f}, {0.1f, 80.0f}, {0.08f, 300.0f}})},
        {0x00, T::SecondaryTide(0, 25.0f, 0.9f, 0.0f, 35.0f, 0.9f, 0.0f), 13, 0},
        // Admiralty standard ports: fixed constants with seasonal changes,
        // and seasonal constants (the mean level ten times); a secondary
        // port of the first.
        {0x80, T::AdmiraltyFixed(0, {4.4f, 3.4f, 1.4f, 0.5f},
                                 {2.4f, 110.0f, 1.4f, 150.0f, 0.5f, 80.0f, 0.1f, 300.0f, 0.08f, 30.0f, 0.02f, 60.0f, 0.01f},
                                 std::vector<float>(12, 0.01f))},
        {0x90, T::AdmiraltySeasonal(0, {4.4f, 3.4f, 1.4f, 0.5f},
                                    {std::vector<float>(10, 2.4f), {110.0f}, std::vector<float>(12, 1.4f), {150.0f},
                                     {0.5f}, {80.0f}, {0.1f}, {300.0f}, {0.08f}, {30.0f}, {0.02f}, {60.0f}, {0.01f},
                                     std::vector<float>(12, 0.0f)})},
        {0x80, T::AdmiraltySecondary(0, {0, 20, 600, 30, 0, -10, 600, -15}, {0.3f, 0.2f, 0.1f, 0.0f}), 13, 2},
        // Secondary ports of the first standard port: time differences by
        // the time of day of the standard event (data kind bit 3: 10 minutes
        // at 00:00 and 30 at 06:00 for high water, −10 and −20 for low
        // water), and only the spring height differences (one line for both
        // kinds) with a seasonal change of its own.
        {0x88, T::AdmiraltySecondary(0, {0, 10, 360, 30, 0, -10, 360, -20}, {0.3f, 0.2f, 0.1f, 0.0f}), 13, 2},
        {0x80,
         T::AdmiraltySecondary(0, {0, 20, 0, 0, 0, -10, 0, 0}, {0.3f, T::kMissing, T::kMissing, -0.1f},
                               std::vector<float>(12, 0.05f)),
         13, 2},
    };
  }
  static std::vector<TideStations::Station> CurrentTable() {
    using T = TideStations;
    const float second = 0.1f;
    // The Admiralty stream by the hour from the standard port's high water:
    // flooding to 45 degrees, strongest 3 hours before, slack about high
    // water, ebbing to 225 degrees, strongest 3 hours after; neaps at half
    // the spring rate.
    const float spring[13] = {0.1f, 0.5f, 0.9f, 1.2f, 1.0f, 0.6f, 0.1f, 0.6f, 1.0f, 1.2f, 0.9f, 0.5f, 0.1f};
    std::vector<TideStations::Row> rows;
    for (int h = -6; h <= 6; h++)
      rows.push_back({(int8_t)h, (int16_t)(h <= 0 ? 45 : 225), spring[h + 6], 0, spring[h + 6] / 2});
    return {
        // Reversing currents (plain and squared speeds), a rotary current,
        // secondary currents without and with directions, and an Admiralty
        // current on the Admiralty standard port of table 13.
        {0x00, T::HarmonicCurrent(0, 45.0f, 225.0f, 0.0f, {{1.1f, 100.0f}, {0.3f, 140.0f}})},
        {0x02, T::HarmonicCurrent(0, 45.0f, 225.0f, 0.1f, {{1.0f, 100.0f}, {0.2f, 140.0f}})},
        {0x08, T::HarmonicCurrent(0, 0.0f, 180.0f, 0.0f, {{0.8f, 100.0f}}, &second, {{0.5f, 190.0f}})},
        {0x00, T::SecondaryCurrent(0, {10, 20, 30, 40}, 0.8f, 0.7f), 14, 0},
        {0x00, T::SecondaryCurrent(0, {10, 20, 30, 40}, 0.8f, 0.7f, true, 50.0f, 230.0f), 14, 2},
        {0x20, T::AdmiraltyCurrent(0, rows), 13, 2},
    };
  }
  // Stations that take the place of the first tide and the first current
  // station (the stations of the tide and current station sites), when set:
  // real stations of Debian's xtide-data (chartcard_gen --xtide).
  static std::vector<TideStations::Station>& FirstStations() {
    static std::vector<TideStations::Station> stations;
    return stations;
  }
  // The Admiralty stations at the two station sites: the standard port
  // with fixed constants (table 13's third station) or its secondary port
  // with constant differences (the fifth), and the Admiralty stream (table
  // 14's sixth).
  static void UseAdmiraltyStations(bool bSecondary) {
    FirstStations() = {TideTable()[bSecondary ? 4 : 2], CurrentTable()[5]};
  }
  static std::vector<uint8_t> TideBytes() { return TideTable()[0].data; }
  static std::vector<uint8_t> CurrentBytes() { return CurrentTable()[0].data; }

  static constexpr uint16_t kItemGuide = 7, kItemPilotBook = 8, kItemPhotos = 9;
  static constexpr const char* kTelephone = "+44 1234 567";

  // The fields of guide section 256: berths (16-bit), depth (a counted
  // list, skipped only), telephone (text), maximum draught (32-bit scaled by
  // 32), open (a choice of yes and no), moorings (16-bit, marked unknown).
  // The list's end stands in the 4 bytes after the one record.
  static PortDb::Raw FieldDescriptions() {
    Bytes fields;
    fields.u16(0);
    fields.u8(2).u8(1).u16(kBerths).u8(0);
    fields.u8(2).u8(129).u16(kDepth).u8(0);
    fields.u8(1).u8(0).u16(kTel).u8(0);
    fields.u8(2).u8(0x22).u16(kDraught).u8(0);
    fields.u8(0).u8(0).u16(kOpen).u8(2).u16(kYes).u16(kNo);
    fields.u8(2).u8(1).u16(kMoorings).u8(0);
    Bytes b;
    b.u32(256).u32(24).u32(24 + (uint32_t)fields.size()).raw(fields.data());
    return {17, 8, 1, b};
  }
  // The main port's values of section 256 (reference 12).
  static PortDb::Raw GuideValues() {
    Bytes v;
    v.u16(120);
    v.u8(2).u16(3).u16(4);
    v.u8((uint32_t)std::string(kTelephone).size()).text(kTelephone);
    v.u32(320);
    v.u8(1);
    v.u16(0xFFFE);
    Bytes b;
    b.u32(20).u32(20 + (uint32_t)v.size()).raw(v.data());
    return {256, 8, 1, b};
  }
  // External file names: two pilot-book pages (in the card's folder
  // "zavidoda/charts/pb"), twelve panoramic photos.
  static std::vector<std::string> FileNameList() {
    std::vector<std::string> names = {"\\1.PBP", "\\3.PBP"};
    for (int i = 1; i <= 12; i++) names.push_back((i < 10 ? "PAN0" : "PAN") + std::to_string(i) + ".JPG");
    return names;
  }
  static PortDb::Raw FileNames() {
    const std::vector<std::string> names = FileNameList();
    Bytes recs, heap;
    const uint32_t heapAt = 12 + 4 * (uint32_t)names.size();
    for (const std::string& n : names) {
      recs.u32(heapAt + (uint32_t)heap.size());
      heap.text(n).u8(0);
    }
    return {16, 4, (uint16_t)names.size(), recs.raw(heap.data())};
  }
  // The unique feature id of the main port's first panoramic photo (the
  // point of the chart's panoramic-photo companion).
  static constexpr uint32_t kFirstPhotoId = 1000;
  // S-57 groups of the main port (reference 12, the last record): twelve
  // panoramic photos (code 215, files 3 to 14) and one feature of code 5.
  static PortDb::Raw S57Groups() {
    Bytes list;
    list.u32(12).u16(215);
    for (uint32_t i = 0; i < 12; i++) list.u16(3 + i).u32(kFirstPhotoId + i);
    list.u32(1).u16(5).u16(3).u32(7);
    Bytes b;
    b.u32(16).raw(list.data()).u32(0);
    return {15, 4, 1, b};
  }

  static PortDb Db(int32_t x0, int32_t y0) {
    PortDb db;
    const char* names[] = {"English", "Italiano", "Francais", "Deutsch", "Espanol"};
    for (uint16_t code = 1; code <= 5; code++) db.languages.push_back({code, names[code - 1], Texts(code)});
    for (uint16_t mode = 1; mode <= 2; mode++) {
      PortDb::GraphicMode m{mode, {}, 8};
      for (uint16_t icon = 1; icon <= 8; icon++)
        m.icons.push_back({(uint16_t)(100 * mode + icon), std::vector<uint8_t>(8, (uint8_t)(16 * mode + icon))});
      db.modes.push_back(m);
    }
    // Groups: 1 services (principal), 2 fuel (in 1), 3 diesel kinds (in 2).
    db.groups = {{1, kServices, 0}, {2, kFuel, 1}, {3, kDieselKinds, 2}};
    db.items = {{4, kDiesel, 3}, {5, kPetrol, 2}, {6, kWater, 1}, {7, kElectricity, 1}, {8, kTides, 0},
                {8, kCurrents, 0}};
    auto site = [&](const std::string& name, uint16_t kind, int32_t dx, int32_t dy) {
      PortDb::Site s;
      s.name = name;
      s.kind = kind;
      s.x = x0 + dx;
      s.y = y0 + dy;
      db.sites.push_back(s);
      return &db.sites.back();
    };
    PortDb::Site* main = site("Harbour Main", 0, 400, 300);
    main->rangeExp = 6;
    main->iconDx = 12, main->iconDy = -7;
    main->services = {{kItemDiesel, 0}, {kItemWater, 0}, {kItemPetrol, 0}};
    PortDb::Site* second = site("Harbour Marina", 0, 900, 300);
    second->main = kMainPort;
    second->rangeExp = 4;
    second->services = {{kItemElectricity, 0}};
    site("Lighthouse Point", 1, -2500, 1800)->rangeExp = 3;
    site("Oldtown", 2, 3000, -2000);
    site("Blue Lake", 9, -4000, -3000)->rangeExp = 8;
    site("Tide Gauge", 17, 1500, -500);
    site("Current Meter", 25, -1500, 500);
    site("Hut", 33, 6000, 0);
    site("Starting Point", 41, 0, 6000);
    site("Resort", 49, -6000, 0);
    site("Park", 57, 0, -6000);
    db.sites[kTideStation].services = {{kItemTides, 12}};
    db.sites[kCurrentStation].services = {{kItemCurrents, 12}};
    // Item-to-table: tides in table 13, currents in 14; common data 12.
    db.extra.push_back({11, 4, 2, Bytes().u16(13).u16(kItemTides).u16(14).u16(kItemCurrents)});
    // Common data: records of 8 bytes (id, length, offset), the data after;
    // entry 0 the tide data's first year, number of years and constituents.
    db.extra.push_back({12, 8, 2,
                        Bytes().u16(0).u16(12).u32(28).u16(1).u16(6).u32(40).u32(2000).u32(52).u32(133).text(
                            "COMMON")});
    std::vector<TideStations::Station> tides = TideTable(), currents = CurrentTable();
    if (FirstStations().size() == 2) tides[0] = FirstStations()[0], currents[0] = FirstStations()[1];
    db.extra.push_back(TideStations::Table(13, tides));
    db.extra.push_back(TideStations::Table(14, currents));
    // Guide section 256 of the main port, its two pilot-book pages and its
    // photos: items 7 to 9 in the item-to-table.
    db.items.push_back({9, kGuide, 0});
    db.items.push_back({9, kPilotBook, 0});
    db.items.push_back({9, kPhotos, 0});
    db.extra[0] = {11, 4, 5,
                   Bytes().u16(13).u16(kItemTides).u16(14).u16(kItemCurrents).u16(256).u16(kItemGuide).u16(16).u16(
                       kItemPilotBook).u16(15).u16(kItemPhotos)};
    db.sites[kMainPort].services.push_back({kItemGuide, 12});
    db.sites[kMainPort].services.push_back({kItemPilotBook, 12});
    db.sites[kMainPort].services.push_back({kItemPilotBook, 16});
    db.sites[kMainPort].services.push_back({kItemPhotos, 12});
    db.extra.push_back(FieldDescriptions());
    db.extra.push_back(GuideValues());
    db.extra.push_back(FileNames());
    db.extra.push_back(S57Groups());
    // Two sites at one distance, east and west of the centre.
    site("Twin East", 0, 7000, 0);
    site("Twin West", 0, -7000, 0);
    // Either side of the date line, at the centre's latitude.
    PortDb::Site* east = site("Date Line East", 0, 0, 0);
    east->x = -20037000;
    PortDb::Site* west = site("Date Line West", 0, 0, 0);
    west->x = 20037000;
    return db;
  }
};

}  // namespace chartcard
