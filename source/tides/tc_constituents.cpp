// The constituent table and the astronomical data of the tide library.
#include "source/tides/tc_constituents.h"

// A row's period is P / 2^s seconds, so P alone does not compare across rows: row 1 has 176947200
// / 4096 = 43200 seconds, which is 12 hours or 30 degrees per hour. Placeholder rows with P = 1
// get a zero period_fraction, so only their phase terms reach the sums.
const CONSTITUENT constituent_table[TC_CONSTITUENTS] = {
    // {P, s, node-factor entry, phase constant, argument entry}: index:
    // speed in degrees per hour; the placeholders have P = 1.
    {183149217, 12, 6, 24847, 13},  // 0: 28.9841043
    {176947200, 12, 0, 0, 0},  // 1: 30.0000000
    {88232029, 10, 11, 1816, 4},  // 2: 15.0410686
    {95180421, 10, 3, 23032, 8},  // 3: 13.9430356
    {31556925, 0, 0, 50968, 0},  // 4: 0.0410686
    {15778463, 0, 0, 36399, 0},  // 5: 0.0821373
    {2380713, 0, 1, 23380, 0},  // 6: 0.5443747
    {5102886, 2, 6, 40689, 36},  // 7: 1.0158957
    {4721169, 2, 2, 11552, 1},  // 8: 1.0980331
    {88473600, 10, 0, 32768, 0},  // 9: 15.0000000
    {99047510, 10, 3, 65188, 8},  // 10: 13.3986609
    {88716498, 10, 0, 63720, 0},  // 11: 14.9589313
    {186654940, 12, 6, 1467, 13},  // 12: 28.4397295
    {186178010, 12, 6, 7539, 13},  // 13: 28.5125832
    {176464057, 12, 12, 36399, 6},  // 14: 30.0821373
    {179772755, 12, 10, 15459, 7},  // 15: 29.5284789
    {190297490, 12, 6, 43623, 13},  // 16: 27.8953548
    {189801789, 12, 6, 49695, 13},  // 17: 27.9682085
    {177189753, 12, 0, 540, 0},  // 18: 29.9589333
    {366298434, 14, 24, 49695, 19},  // 19: 57.9682085
    {359989598, 14, 6, 24847, 13},  // 20: 58.9841043
    {482757677, 15, 24, 49695, 19},  // 21: 87.9682085
    {85150224, 10, 4, 25196, 2},  // 22: 15.5854434
    {91545287, 10, 9, 43972, 3},  // 23: 14.4966939
    {244198956, 13, 8, 4503, 39},  // 24: 43.4761564
    {488397912, 15, 29, 9006, 26},  // 25: 86.9523128
    {732596868, 16, 33, 33854, 31},  // 26: 115.9364170
    {82229112, 10, 5, 13368, 12},  // 27: 16.1391017
    {103242139, 10, 3, 41808, 8},  // 28: 12.8542862
    {176705310, 12, 0, 32228, 0},  // 29: 30.0410667
    {353894400, 14, 0, 0, 0},  // 30: 60.0000000
    {471859200, 15, 0, 0, 0},  // 31: 90.0000000
    {180217393, 12, 6, 9388, 13},  // 32: 29.4556253
    {98511863, 10, 3, 5723, 8},  // 33: 13.4715146
    {241153670, 13, 19, 26663, 14},  // 34: 44.0251728
    {247322138, 13, 26, 47879, 40},  // 35: 42.9271398
    {369770923, 14, 24, 26315, 19},  // 36: 57.4238337
    {171151465, 12, 6, 40689, 36},  // 37: 31.0158958
    {102660296, 10, 3, 47879, 8},  // 38: 12.9271398
    {91087523, 10, 4, 50043, 2},  // 39: 14.5695476
    {88960721, 10, 0, 64260, 0},  // 40: 14.9178647
    {87991784, 10, 0, 1276, 0},  // 41: 15.0821354
    {87752822, 10, 0, 38215, 0},  // 42: 15.1232060
    {85550126, 10, 4, 19124, 2},  // 43: 15.5125897
    {82649744, 10, 4, 42504, 2},  // 44: 16.0569644
    {241604428, 13, 3, 23032, 8},  // 45: 43.9430357
    {235714478, 13, 11, 1816, 4},  // 46: 45.0410687
    {359488998, 14, 20, 61247, 15},  // 47: 59.0662416
    {491474846, 15, 29, 51162, 26},  // 48: 86.4079380
    {482307339, 15, 27, 20558, 23},  // 49: 88.0503458
    {477246227, 15, 6, 24847, 13},  // 50: 88.9841042
    {193569435, 12, 24, 26315, 19},  // 51: 27.4238337
    {173327475, 12, 7, 59779, 10},  // 52: 30.6265120
    {182631662, 12, 20, 61247, 15},  // 53: 29.0662415
    {247322138, 13, 14, 47879, 18},  // 54: 42.9271398
    {485763735, 15, 24, 26315, 19},  // 55: 87.4238337
    {94623005, 10, 4, 26663, 2},  // 56: 14.0251728
    {183669714, 12, 3, 21216, 8},  // 57: 28.9019669
    {194150937, 12, 13, 55451, 17},  // 58: 27.3416965
    {476806108, 15, 20, 61247, 15},  // 59: 89.0662416
    {173793572, 12, 24, 23380, 0},  // 60: 30.5443748
    {353410597, 14, 12, 36399, 6},  // 61: 60.0821373
    {363342955, 14, 6, 1467, 13},  // 62: 58.4397295
    {91545287, 10, 9, 43972, 2},  // 63: 14.4966939
    {2748552, 0, 1, 17309, 0},  // 64: 0.4715210
    {1, 0, 0, 0, 0},  // 65: placeholder
    {92066932, 10, 3, 7572, 8},  // 66: 14.4145566
    {79546011, 10, 5, 36748, 12},  // 67: 16.6834764
    {1, 0, 0, 0, 0},  // 68: placeholder
    {1, 0, 0, 0, 0},  // 69: placeholder
    {1, 0, 0, 0, 0},  // 70: placeholder
    {290835149, 14, 26, 51510, 22},  // 71: 73.0092772
    {565921152, 15, 11, 1816, 4},  // 72: 75.0410686
    {416373371, 15, 31, 10822, 28},  // 73: 101.9933813
    {586077495, 16, 36, 58701, 34},  // 74: 144.9205211
    {83074702, 10, 3, 38873, 9},  // 75: 15.9748271
    {193569435, 12, 24, 26315, 19},  // 76: 27.4238337
    {197489689, 12, 24, 2935, 19},  // 77: 26.8794590
    {196955863, 12, 25, 41774, 27},  // 78: 26.9523127
    {193056564, 12, 25, 65154, 27},  // 79: 27.4966874
    {170699413, 12, 20, 11552, 37},  // 80: 31.0980331
    {190923199, 12, 28, 42432, 41},  // 81: 27.8039339
    {185643221, 12, 22, 11170, 24},  // 82: 28.5947204
    {182117024, 12, 21, 32110, 16},  // 83: 29.1483788
    {180721336, 12, 27, 5757, 5},  // 84: 29.3734880
    {172863871, 12, 28, 30643, 11},  // 85: 30.7086494
    {250498805, 13, 14, 24499, 18},  // 86: 42.3827651
    {369302388, 14, 25, 65154, 27},  // 87: 57.4966875
    {372832340, 14, 29, 9006, 26},  // 88: 56.9523127
    {362890559, 14, 18, 40307, 21},  // 89: 58.5125831
    {373309879, 14, 24, 2935, 19},  // 90: 56.8794591
    {356697574, 14, 10, 15459, 7},  // 91: 59.5284789
    {297528310, 14, 15, 49346, 25},  // 92: 71.3668693
    {295275993, 14, 15, 7191, 25},  // 93: 71.9112441
    {286843829, 14, 19, 26663, 14},  // 94: 74.0251728
    {286525903, 14, 23, 30294, 38},  // 95: 74.1073103
    {291162715, 14, 24, 47879, 19},  // 96: 72.9271397
    {294939112, 14, 29, 10822, 26},  // 97: 71.9933815
    {293019976, 14, 26, 28130, 22},  // 98: 72.4649025
    {497321845, 15, 30, 43241, 33},  // 99: 85.3920422
    {494590795, 15, 29, 27782, 26},  // 100: 85.8635632
    {479788596, 15, 18, 40307, 21},  // 101: 88.5125832
    {485359266, 15, 25, 65154, 27},  // 102: 87.4966875
    {494171499, 15, 30, 1086, 33},  // 103: 85.9364170
    {491060814, 15, 30, 24466, 33},  // 104: 86.4807918
    {423188002, 15, 17, 8658, 30},  // 105: 100.3509736
    {420865992, 15, 31, 29598, 28},  // 106: 100.9046319
    {416708955, 15, 15, 7191, 25},  // 107: 101.9112440
    {412267023, 15, 16, 18742, 20},  // 108: 103.0092771
    {729629417, 16, 29, 51162, 26},  // 109: 116.4079381
    {726233231, 16, 29, 9006, 26},  // 110: 116.9523128
    {719979197, 16, 24, 49695, 19},  // 111: 117.9682085
    {739541845, 16, 33, 52629, 31},  // 112: 114.8476676
    {736052975, 16, 33, 10473, 31},  // 113: 115.3920423
    {722868515, 16, 25, 65154, 27},  // 114: 117.4966875
    {735588555, 16, 34, 49313, 35},  // 115: 115.4648960
    {729173066, 16, 30, 24466, 33},  // 116: 116.4807917
    {725723545, 16, 32, 45405, 29},  // 117: 117.0344501
    {719478248, 16, 27, 20558, 23},  // 118: 118.0503458
    {653903167, 16, 35, 54445, 32},  // 119: 129.8887363
    {651174042, 16, 35, 12289, 32},  // 120: 130.4331108
    {648467602, 16, 35, 35669, 32},  // 121: 130.9774856
    {643476628, 16, 31, 10822, 28},  // 122: 131.9933814
    {588287318, 16, 36, 35321, 34},  // 123: 144.3761465
    {584176786, 16, 33, 10473, 31},  // 124: 145.3920423
    {581997679, 16, 33, 33854, 31},  // 125: 145.9364170
    {579834769, 16, 30, 24466, 33},  // 126: 146.4807917
    {577974272, 16, 29, 9006, 26},  // 127: 146.9523128
    {1055236460, 17, 35, 35669, 32},  // 128: 160.9774856
    {974154524, 17, 36, 35321, 34},  // 129: 174.3761465
    {971122832, 17, 36, 58701, 34},  // 130: 174.9205213
    {968109952, 17, 34, 49313, 35},  // 131: 175.4648960
    {965515354, 17, 33, 33854, 31},  // 132: 175.9364171
};

namespace {

struct TableEntry {
  const S32* table;
  U32 entry;
};
// Sampled every 2^21 seconds. Any t below TC_TABLE_END = 0x60000000 gives t >> 21 at most 767, so
// the neighbour that interpolate reads is at most 768, the last of the 769 samples.
const TableEntry coefficient_table[13] = {
    {f73_table, 1},   {f75_table, 3},  {f76_table, 4},  {f77_table, 5},         {f78_table, 6},
    {f79_table, 7},   {f149_table, 8}, {f227_table, 11}, {f235_table, 12},      {xi_table, 37},
    {ni_table, 38},   {minus_ni_1_table, 40}, {ni_2_table, 42},
};
// Sampled every 2^19 seconds; t >> 19 stays below 3072, within the 3073 samples.
const TableEntry coefficient_large_table[4] = {
    {f206_table, 9}, {f215_table, 10}, {minus_ni_q_table, 39}, {xi_ni_r_table, 41}};

struct Triple {
  U8 d, a, b;
};
// entry d = entry a × entry b, in this order.
const Triple coefficient_multiplication_table[19] = {
    {14, 3, 6},   {15, 14, 6},  {16, 14, 12}, {17, 15, 6},  {18, 6, 10},  {19, 6, 11},  {20, 6, 12},
    {21, 20, 12}, {22, 18, 12}, {25, 24, 10}, {26, 24, 11}, {27, 24, 12}, {29, 24, 6},  {30, 29, 10},
    {31, 29, 11}, {32, 29, 12}, {34, 33, 10}, {35, 33, 11}, {36, 29, 24},
};
// angle 43 + d = angle 43 + a + angle 43 + b, in this order.
const Triple coefficient_addition_table[26] = {
    {10, 2, 2},   {11, 6, 6},   {12, 1, 2},   {13, 8, 2},   {14, 13, 4},  {15, 13, 6},  {16, 15, 6},
    {17, 8, 8},   {18, 13, 8},  {19, 13, 13}, {20, 18, 6},  {21, 13, 7},  {22, 19, 4},  {23, 15, 13},
    {24, 7, 15},  {25, 19, 8},  {26, 19, 13}, {27, 19, 7},  {28, 26, 4},  {29, 19, 15}, {30, 26, 8},
    {31, 19, 19}, {32, 26, 14}, {33, 26, 7},  {34, 31, 13}, {35, 31, 7},
};

// T[i] + F × (T[i + 1] − T[i]) / 2^shift, nearest with halves away from zero.
fixed interpolate(const S32* T, U32 t, int shift) {
  // The high bits pick the sample interval and the low shift bits are F, the position inside it.
  // The product is taken in 64 bits because F can reach 2^21 − 1.
  U32 i = t >> shift;
  S64 x = (S64)(t & ((1u << shift) - 1)) * (S64)(T[i + 1] - T[i]);
  S64 half = (S64)1 << (shift - 1);
  // A negative product is rounded on its magnitude, so halves go away from zero rather than toward
  // minus infinity as a plain arithmetic shift would.
  S64 term = x >= 0 ? (x + half) >> shift : -((half - x) >> shift);
  return (fixed)(T[i] + term);
}

// x shifted right by n, rounded to nearest; 0 for n of 32 or more.
U32 shift_rounded(U32 x, U32 n) {
  if (n == 0) return x;
  if (n >= 32) return 0;
  // Shifting by n − 1 keeps one bit below the result, and adding 1 rounds halves up: x = 7, n = 1
  // gives (7 + 1) >> 1 = 4.
  return ((x >> (n - 1)) + 1) >> 1;
}

// Whether challenger k has a period not longer than the current choice c.
bool challenger_wins(U32 c, U32 k) {
  const CONSTITUENT& C = constituent_table[c];
  const CONSTITUENT& K = constituent_table[k];
  // The row with the larger s is shifted down to the other's exponent before P is compared. Row 0
  // (183149217, s 12) against row 19 (366298434, s 14): 366298434 shifted by 2 rounds to 91574609,
  // which is not above 183149217, so row 19 wins.
  if (K.s >= C.s) return shift_rounded(K.P, K.s - C.s) <= C.P;
  return K.P < shift_rounded(C.P, C.s - K.s);
}

}  // namespace

// Entries 0 to 42 are node factors and entries 43 to 84 are nodal angles as fractions of a cycle;
// all 85 are written on success. Later steps read earlier results, so the order of the statements
// matters.
ERRORCODE compute_global_tide_data(fixed* v, U32 t) {
  // The check comes before any write, so a rejected time leaves the vector untouched.
  if (t >= TC_TABLE_END) return TC_ERR_TIME_RANGE;
  for (const TableEntry& e : coefficient_table) v[e.entry] = interpolate(e.table, t, 21);
  for (const TableEntry& e : coefficient_large_table) v[e.entry] = interpolate(e.table, t, 19);
  v[0] = FIXED_ONE;
  v[2] = fixed_multiply(65007, v[7]);
  v[13] = fixed_square(v[3]);
  v[24] = fixed_square(v[6]);
  v[33] = fixed_square(v[24]);
  // Rows run in order, and some read products made by earlier rows (15 from 14, 21 from 20). v[23]
  // and v[28] below need v[19] and v[20] from here.
  for (const Triple& m : coefficient_multiplication_table) v[m.d] = fixed_multiply(v[m.a], v[m.b]);
  v[23] = fixed_multiply(v[19], fixed_square(v[11]));
  v[28] = fixed_square(v[20]);
  // Angle entry 43 is zero, so a row with argument entry 0 gets no nodal angle. Whole multiples of
  // FIXED_ONE below are whole turns and leave the low 16 bits unchanged.
  v[43] = 0;
  v[44] = FIXED_ONE - 2 * v[37];
  v[45] = FIXED_ONE - v[38];
  v[46] = v[39];
  v[47] = v[40];
  v[48] = FIXED_ONE + v[42];
  v[49] = FIXED_ONE - v[42];
  v[50] = v[41];
  v[51] = FIXED_ONE + 2 * v[37] - v[38];
  v[52] = 2 * FIXED_ONE - v[51];
  // Writes entries 53 to 78 from angles already present; the unsigned wrap keeps each angle's
  // fraction of a cycle.
  for (const Triple& a : coefficient_addition_table) v[43 + a.d] = fixed_add(v[43 + a.a], v[43 + a.b]);
  // These six read sums from the addition table, so they must follow it.
  v[79] = 3 * FIXED_ONE - v[56];
  v[80] = v[79] + v[49];
  v[81] = v[57] + 2 * v[47];
  v[82] = v[56] + v[37] - v[38];
  v[83] = 2 * FIXED_ONE + v[62] - v[47];
  v[84] = FIXED_ONE + v[62] - v[54];
  return TC_OK;
}

void set_tide_data(const TC_HARMONIC_STATION* pStation, const fixed* v, CONSTITUENT_PAIR* pPairs) {
  // pPairs needs room for count pairs. Pair k belongs to component k, whose index must be below
  // TC_CONSTITUENTS.
  for (S32 k = 0; k < pStation->count; ++k) {
    const tide_component& c = pStation->pComponents[k];
    const CONSTITUENT& T = constituent_table[c.index];
    // The node factor scales the station's integer amplitude.
    pPairs[k].amplitude = fixed_multiply_int(v[T.nodeFactorEntry], c.amplitude);
    // The phase is one turn + nodal angle + the row's phase at library time 0 − the station's
    // phase. It is computed in unsigned arithmetic so that a negative result wraps.
    pPairs[k].phase = (fixed)((U32)FIXED_ONE + (U32)v[43 + T.argumentEntry] + T.phaseConstant - (U32)c.phase);
  }
}

fixed period_fraction(U32 t, U32 P, U32 s) {
  // A P of 0 or 1, as in the placeholder rows, gives 0; this also keeps the modulo from dividing
  // by zero.
  if (P <= 1) return 0;
  // (t mod P) doubled s times modulo P, in one exact step.
  U32 r = (U32)(((U64)(t % P) << s) % P);
  // Row 1 at t = 21600: 21600 × 4096 = 88473600, which is half of P, so the result is 0x8000, half
  // a turn. t % P fits in 30 bits and s is at most 17 in the table, so the shift stays inside 64
  // bits.
  return fixed_long_ratio(r, P);
}

fixed compute_angle(U32 index, fixed offset, U32 t) {
  const CONSTITUENT& T = constituent_table[index];
  // Wraps in 32 bits, like every angle here.
  return (fixed)((U32)period_fraction(t, T.P, T.s) + (U32)offset);
}

namespace {

template <fixed (*F)(fixed)>
fixed harmonic_sum(const TC_HARMONIC_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t) {
  fixed sum = 0;
  for (S32 k = 0; k < pStation->count; ++k) {
    const CONSTITUENT& T = constituent_table[pStation->pComponents[k].index];
    fixed angle = (fixed)((U32)period_fraction(t, T.P, T.s) + (U32)pPairs[k].phase);
    sum = fixed_add(sum, fixed_multiply(F(angle), pPairs[k].amplitude));
  }
  return sum;
}

}  // namespace

fixed sum_variable_components(const TC_HARMONIC_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t) {
  return harmonic_sum<fixed_positive_cos>(pStation, pPairs, t);
}

fixed sum_components(const TC_HARMONIC_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t) {
  // Adds the station's mean level, converted to fixed, to the cosine sum.
  return fixed_add(sum_variable_components(pStation, pPairs, t), int_to_fixed(pStation->meanLevel));
}

fixed compute_primary_derivative(const TC_HARMONIC_STATION* pStation, const CONSTITUENT_PAIR* pPairs, U32 t) {
  return harmonic_sum<fixed_positive_sin>(pStation, pPairs, t);
}

void compute_component_ratios(const TC_HARMONIC_STATION* pStation, U32 reference, fixed* pRatios) {
  const CONSTITUENT& R = constituent_table[reference];
  for (S32 k = 0; k < pStation->count; ++k) {
    const CONSTITUENT& C = constituent_table[pStation->pComponents[k].index];
    // The ratio is the reference period over the component period, after both are brought to the
    // larger exponent. Reference row 19 with component row 0: 366298434 shifted by 2 is 91574609,
    // and 91574609 / 183149217 gives about 0x8000. A component faster than the reference reads as
    // 1.0, because fixed_long_ratio caps there.
    if (C.s < R.s)
      pRatios[k] = fixed_long_ratio(shift_rounded(R.P, R.s - C.s), C.P);
    else if (C.s > R.s)
      pRatios[k] = fixed_long_ratio(R.P, shift_rounded(C.P, C.s - R.s));
    else
      pRatios[k] = fixed_long_ratio(R.P, C.P);
  }
}

// Ties between equal periods follow challenger_wins, so swapping i and j can change the result.
U32 min_period_index(U32 i, U32 j) { return challenger_wins(i, j) ? j : i; }

U32 search_min_period(const TC_HARMONIC_STATION* pStation) {
  // An empty station gives 0, the same index as row 0.
  if (pStation->count <= 0) return 0;
  U32 choice = pStation->pComponents[0].index;
  for (S32 k = 1; k < pStation->count; ++k) choice = min_period_index(choice, pStation->pComponents[k].index);
  return choice;
}
