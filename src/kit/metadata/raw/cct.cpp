/*
 * Converts between the colour of a light and its correlated colour temperature with tint, and
 * derives either one from a raw file's colour matrix and white balance multipliers. For a raw
 * file, the inverted matrix turns the camera's neutral into XYZ, then u, v, and an interpolated
 * table of isotherms gives temperature and tint. The opposite direction integrates Planck's law
 * over a colour-matching table, shifts the point off the locus by the tint, and multiplies by the
 * matrix to get channel multipliers. Tint is the distance from the locus times -3000, so a
 * positive tint lies below it (smaller v). Results travel as optionals, empty when a file, matrix
 * or temperature is unusable. Reading temperature from a raw file goes through one LibRaw
 * processor per thread, whose data must be released before the function returns.
 */
#include "kit/metadata/raw/cct.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "core/imaging/library_messages.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/raw/libraw_helper.h"

namespace tremoline::kit {

namespace {

// Published CIE colour-matching functions at 5 nm (the tables Debian's colord-data ships);
// the 1 nm rows are interpolated from them.
// CIE1931-2deg-XYZ: x̄, ȳ, z̄ at 5 nm from 360 to 830 nm.
constexpr std::array<std::array<double, 3>, 95> kCIE19315nm = {{
    {{0.0001299, 0.000003917, 0.0006061}},
    {{0.0002321, 0.000006965, 0.001086}},
    {{0.0004149, 0.00001239, 0.001946}},
    {{0.0007416, 0.00002202, 0.003486}},
    {{0.001368, 0.000039, 0.006450001}},
    {{0.002236, 0.000064, 0.01054999}},
    {{0.004243, 0.00012, 0.02005001}},
    {{0.00765, 0.000217, 0.03621}},
    {{0.01431, 0.000396, 0.06785001}},
    {{0.02319, 0.00064, 0.1102}},
    {{0.04351, 0.00121, 0.2074}},
    {{0.07763, 0.00218, 0.3713}},
    {{0.13438, 0.004, 0.6456}},
    {{0.21477, 0.0073, 1.0390501}},
    {{0.2839, 0.0116, 1.3856}},
    {{0.3285, 0.01684, 1.62296}},
    {{0.34828, 0.023, 1.74706}},
    {{0.34806, 0.0298, 1.7826}},
    {{0.3362, 0.038, 1.77211}},
    {{0.3187, 0.048, 1.7441}},
    {{0.2908, 0.06, 1.6692}},
    {{0.2511, 0.0739, 1.5281}},
    {{0.19536, 0.09098, 1.28764}},
    {{0.1421, 0.1126, 1.0419}},
    {{0.09564, 0.13902, 0.8129501}},
    {{0.05795001, 0.1693, 0.6162}},
    {{0.03201, 0.20802, 0.46518}},
    {{0.0147, 0.2586, 0.3533}},
    {{0.0049, 0.323, 0.272}},
    {{0.0024, 0.4073, 0.2123}},
    {{0.0093, 0.503, 0.1582}},
    {{0.0291, 0.6082, 0.1117}},
    {{0.06327, 0.71, 0.07824999}},
    {{0.1096, 0.7932, 0.05725001}},
    {{0.1655, 0.862, 0.04216}},
    {{0.2257499, 0.9148501, 0.02984}},
    {{0.2904, 0.954, 0.0203}},
    {{0.3597, 0.9803, 0.0134}},
    {{0.4334499, 0.9949501, 0.008749999}},
    {{0.5120501, 1.0, 0.005749999}},
    {{0.5945, 0.995, 0.0039}},
    {{0.6784, 0.9786, 0.002749999}},
    {{0.7621, 0.952, 0.0021}},
    {{0.8425, 0.9154, 0.0018}},
    {{0.9163, 0.87, 0.001650001}},
    {{0.9786, 0.8163, 0.0014}},
    {{1.0263, 0.757, 0.0011}},
    {{1.0567, 0.6949, 0.001}},
    {{1.0622, 0.631, 0.0008}},
    {{1.0456, 0.5668, 0.0006}},
    {{1.0026, 0.503, 0.00034}},
    {{0.9384, 0.4412, 0.00024}},
    {{0.8544499, 0.381, 0.00019}},
    {{0.7514, 0.321, 0.0001}},
    {{0.6424, 0.265, 0.00004999999}},
    {{0.5419, 0.217, 0.00003}},
    {{0.4479, 0.175, 0.00002}},
    {{0.3608, 0.1382, 0.00001}},
    {{0.2835, 0.107, 0.0}},
    {{0.2187, 0.0816, 0.0}},
    {{0.1649, 0.061, 0.0}},
    {{0.1212, 0.04458, 0.0}},
    {{0.0874, 0.032, 0.0}},
    {{0.0636, 0.0232, 0.0}},
    {{0.04677, 0.017, 0.0}},
    {{0.0329, 0.01192, 0.0}},
    {{0.0227, 0.00821, 0.0}},
    {{0.01584, 0.005723, 0.0}},
    {{0.01135916, 0.004102, 0.0}},
    {{0.008110916, 0.002929, 0.0}},
    {{0.005790346, 0.002091, 0.0}},
    {{0.004109457, 0.001484, 0.0}},
    {{0.002899327, 0.001047, 0.0}},
    {{0.00204919, 0.00074, 0.0}},
    {{0.001439971, 0.00052, 0.0}},
    {{0.0009999493, 0.0003611, 0.0}},
    {{0.0006900786, 0.0002492, 0.0}},
    {{0.0004760213, 0.0001719, 0.0}},
    {{0.0003323011, 0.00012, 0.0}},
    {{0.0002348261, 0.0000848, 0.0}},
    {{0.0001661505, 0.00006, 0.0}},
    {{0.000117413, 0.0000424, 0.0}},
    {{0.00008307527, 0.00003, 0.0}},
    {{0.00005870652, 0.0000212, 0.0}},
    {{0.00004150994, 0.00001499, 0.0}},
    {{0.00002935326, 0.0000106, 0.0}},
    {{0.00002067383, 0.0000074657, 0.0}},
    {{0.00001455977, 0.0000052578, 0.0}},
    {{0.00001025398, 0.0000037029, 0.0}},
    {{0.000007221456, 0.0000026078, 0.0}},
    {{0.000005085868, 0.0000018366, 0.0}},
    {{0.000003581652, 0.0000012934, 0.0}},
    {{0.000002522525, 0.00000091093, 0.0}},
    {{0.000001776509, 0.00000064153, 0.0}},
    {{0.000001251141, 0.00000045181, 0.0}},
}};
// CIE1964-10deg-XYZ: x̄, ȳ, z̄ at 5 nm from 360 to 830 nm.
constexpr std::array<std::array<double, 3>, 95> kCIE19645nm = {{
    {{0.0000001222, 0.000000013398, 0.000000535027}},
    {{0.00000091927, 0.00000010065, 0.0000040283}},
    {{0.0000059586, 0.0000006511, 0.0000261437}},
    {{0.000033266, 0.000003625, 0.00014622}},
    {{0.000159952, 0.000017364, 0.000704776}},
    {{0.00066244, 0.00007156, 0.0029278}},
    {{0.0023616, 0.0002534, 0.0104822}},
    {{0.0072423, 0.0007685, 0.032344}},
    {{0.0191097, 0.0020044, 0.0860109}},
    {{0.0434, 0.004509, 0.19712}},
    {{0.084736, 0.008756, 0.389366}},
    {{0.140638, 0.014456, 0.65676}},
    {{0.204492, 0.021391, 0.972542}},
    {{0.264737, 0.029497, 1.2825}},
    {{0.314679, 0.038676, 1.55348}},
    {{0.357719, 0.049602, 1.7985}},
    {{0.383734, 0.062077, 1.96728}},
    {{0.386726, 0.074704, 2.0273}},
    {{0.370702, 0.089456, 1.9948}},
    {{0.342957, 0.106256, 1.9007}},
    {{0.302273, 0.128201, 1.74537}},
    {{0.254085, 0.152761, 1.5549}},
    {{0.195618, 0.18519, 1.31756}},
    {{0.132349, 0.21994, 1.0302}},
    {{0.080507, 0.253589, 0.772125}},
    {{0.041072, 0.297665, 0.57006}},
    {{0.016172, 0.339133, 0.415254}},
    {{0.005132, 0.395379, 0.302356}},
    {{0.003816, 0.460777, 0.218502}},
    {{0.015444, 0.53136, 0.159249}},
    {{0.037465, 0.606741, 0.112044}},
    {{0.071358, 0.68566, 0.082248}},
    {{0.117749, 0.761757, 0.060709}},
    {{0.172953, 0.82333, 0.04305}},
    {{0.236491, 0.875211, 0.030451}},
    {{0.304213, 0.92381, 0.020584}},
    {{0.376772, 0.961988, 0.013676}},
    {{0.451584, 0.9822, 0.007918}},
    {{0.529826, 0.991761, 0.003988}},
    {{0.616053, 0.99911, 0.001091}},
    {{0.705224, 0.99734, 0.0}},
    {{0.793832, 0.98238, 0.0}},
    {{0.878655, 0.955552, 0.0}},
    {{0.951162, 0.915175, 0.0}},
    {{1.01416, 0.868934, 0.0}},
    {{1.0743, 0.825623, 0.0}},
    {{1.11852, 0.777405, 0.0}},
    {{1.1343, 0.720353, 0.0}},
    {{1.12399, 0.658341, 0.0}},
    {{1.0891, 0.593878, 0.0}},
    {{1.03048, 0.527963, 0.0}},
    {{0.95074, 0.461834, 0.0}},
    {{0.856297, 0.398057, 0.0}},
    {{0.75493, 0.339554, 0.0}},
    {{0.647467, 0.283493, 0.0}},
    {{0.53511, 0.228254, 0.0}},
    {{0.431567, 0.179828, 0.0}},
    {{0.34369, 0.140211, 0.0}},
    {{0.268329, 0.107633, 0.0}},
    {{0.2043, 0.081187, 0.0}},
    {{0.152568, 0.060281, 0.0}},
    {{0.11221, 0.044096, 0.0}},
    {{0.0812606, 0.0318004, 0.0}},
    {{0.05793, 0.0226017, 0.0}},
    {{0.0408508, 0.0159051, 0.0}},
    {{0.028623, 0.0111303, 0.0}},
    {{0.0199413, 0.0077488, 0.0}},
    {{0.013842, 0.0053751, 0.0}},
    {{0.00957688, 0.00371774, 0.0}},
    {{0.0066052, 0.00256456, 0.0}},
    {{0.00455263, 0.00176847, 0.0}},
    {{0.0031447, 0.00122239, 0.0}},
    {{0.00217496, 0.00084619, 0.0}},
    {{0.0015057, 0.00058644, 0.0}},
    {{0.00104476, 0.00040741, 0.0}},
    {{0.00072745, 0.000284041, 0.0}},
    {{0.000508258, 0.00019873, 0.0}},
    {{0.00035638, 0.00013955, 0.0}},
    {{0.000250969, 0.000098428, 0.0}},
    {{0.00017773, 0.000069819, 0.0}},
    {{0.00012639, 0.000049737, 0.0}},
    {{0.000090151, 0.0000355405, 0.0}},
    {{0.0000645258, 0.000025486, 0.0}},
    {{0.000046339, 0.0000183384, 0.0}},
    {{0.0000334117, 0.000013249, 0.0}},
    {{0.000024209, 0.0000096196, 0.0}},
    {{0.0000176115, 0.0000070128, 0.0}},
    {{0.000012855, 0.0000051298, 0.0}},
    {{0.00000941363, 0.00000376473, 0.0}},
    {{0.000006913, 0.00000277081, 0.0}},
    {{0.00000509347, 0.00000204613, 0.0}},
    {{0.0000037671, 0.00000151677, 0.0}},
    {{0.00000279531, 0.00000112809, 0.0}},
    {{0.000002082, 0.00000084216, 0.0}},
    {{0.00000155314, 0.0000006297, 0.0}},
}};

// One isotherm: r is the reciprocal temperature in units of 1e6 / K, (u, v) the point where it
// meets the Planckian locus, and t its slope dv/du.
struct RobertsonRow {
  double r, u, v, t;
};

// Rows must stay sorted by rising r, because both fromUV and isotemperatureUV search for the first
// bracket that fits. The spacing is uneven, 10 up to r = 100 and 25 after it, so a row's index
// cannot be computed from r.
constexpr std::array<RobertsonRow, 31> kRobertson = {{
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
}};

// k(i, j): row i is the power of x, column j the polynomial P0..P6.
constexpr std::array<std::array<double, 7>, 7> kPolynomial = {{
    {-0.177348, 0.0005308409, -0.858308927, -232.75027, -592685060.6, -2375815.8, 2815177.1},
    {1.115559, 0.0021595434, 1.964980251, 1492.84136, 1344881606.14, 3895617.42, -4114369.58},
    {-1.5008606, -0.0043534788, -1.873907584, -2796.6888, -1271412909.56, -2652991.38, 2485269.54},
    {0.9750013, 0.0036196568, 0.953570888, 2511.70136, 640976356.945, 960532.935, -793406.005},
    {-0.3307009, -0.001589747, -0.273172022, -1178.5121, -181749963.507, -195000.61, 141015.38},
    {0.0560614, 0.0003570016, 0.0417781315, 271.83365, 27482732.935, 21046.8274, -13210.07},
    {-0.0037146, -0.0000323255, -0.0026653835, -23.52495, -1731364.909, -943.53083, 508.57956},
}};

// Evaluates column j at x, building the powers of x as it goes, so kPolynomial[0][j] is the
// constant term.
double polynomial(int j, double x) {
  double sum = 0;
  double power = 1;
  for (int i = 0; i < 7; ++i) {
    sum += kPolynomial[i][j] * power;
    power *= x;
  }
  return sum;
}

constexpr double kD65U = 0.19782944951777845;
constexpr double kD65V = 0.3122214454942573;

// Expands the 5 nm table into 471 rows of {nm, x̄, ȳ, z̄}, one per nanometre. For 362 nm the index
// is 0 and the rest 2, so x̄ = 0.0001299 + (0.0002321 - 0.0001299) * 2 / 5 = 0.00017078.
std::vector<std::array<double, 4>> interpolate(const std::array<std::array<double, 3>, 95>& table) {
  std::vector<std::array<double, 4>> rows;
  rows.reserve(471);
  for (int nm = 360; nm <= 830; ++nm) {
    int index = (nm - 360) / 5;
    int rest = (nm - 360) % 5;
    std::array<double, 4> row{static_cast<double>(nm), 0, 0, 0};
    for (int c = 0; c < 3; ++c) {
      double a = table[index][c];
      // At 830 nm the index is 94, the last row, so index + 1 would read past the table; a rest of
      // 0 avoids that and needs no neighbour anyway.
      double b = rest == 0 ? a : table[index + 1][c];
      row[c + 1] = a + (b - a) * rest / 5.0;
    }
    rows.push_back(row);
  }
  return rows;
}

// Built once, on first use, and deliberately never freed: CCT::observer hands out pointers into
// it, which therefore stay valid until the process ends, even during static destruction.
const std::map<std::string, std::vector<std::array<double, 4>>>& observers() {
  static const auto* table = new std::map<std::string, std::vector<std::array<double, 4>>>{
      {"CIE 1931 2 Degree Standard Observer", interpolate(kCIE19315nm)},
      {"CIE 1964 10 Degree Standard Observer", interpolate(kCIE19645nm)},
  };
  return *table;
}

struct XYZ {
  double X, Y, Z;
};

// Sums Planck's radiance times the 2 degree matching functions in 1 nm steps. Only the ratios of
// X, Y and Z matter to planckianUV, which divides by Y, so the common factor k does not affect its
// chromaticity.
std::optional<XYZ> planckianWhitePoint(double temperature) {
  const auto* rows = CCT::observer("CIE 1931 2 Degree Standard Observer");
  if (!rows || rows->size() != 471 || !std::isfinite(temperature) || temperature <= 0) return std::nullopt;
  double sumY = 0;
  for (const auto& row : *rows) sumY += row[2];
  double k = 100.0 / sumY;
  constexpr double c1 = 3.741771e-16;
  constexpr double c2 = 0.014388;
  double X = 0, Y = 0, Z = 0;
  for (size_t i = 0; i + 1 < rows->size(); ++i) {  // 360 ... 829 nm
    double lambda = (*rows)[i][0] * 1e-9;
    // Wavelengths are in metres here, and the last 1e-9 turns radiance per metre into radiance per
    // nanometre, the width of one step. At very low temperatures exp overflows to infinity and the
    // radiance becomes 0; at 1 K this holds for the whole range, which leaves Y = 0 and is caught
    // below.
    double radiance = c1 * std::pow(lambda, -5.0) / M_PI / (std::exp(c2 / (lambda * temperature)) - 1.0) * 1e-9;
    X += radiance * (*rows)[i][1];
    Y += radiance * (*rows)[i][2];
    Z += radiance * (*rows)[i][3];
  }
  XYZ result{k * X, k * Y, k * Z};
  if (!std::isfinite(result.X) || !std::isfinite(result.Y) || !std::isfinite(result.Z) || result.Y == 0) {
    return std::nullopt;
  }
  return result;
}

// CIE 1960 u, v, not the 1976 u', v': v' is 1.5 times this v. Equal X = Y = Z = 1 gives d = 19, u
// = 4/19 and v = 6/19. The scale of the input cancels out, but the sum d must not be 0.
std::pair<double, double> uvOf(double X, double Y, double Z) {
  double d = X + 15 * Y + 3 * Z;
  return {4 * X / d, 6 * Y / d};
}

CCT::XYZColor makeColor(double X, double Y, double Z) {
  CCT::XYZColor color;
  color._X = X;
  color._Y = Y;
  color._Z = Z;
  color._alpha = 1;
  color._scaled = false;
  return color;
}

// Takes the first nine values as a row-major 3 x 3 matrix and ignores any after them; fewer than
// nine give nothing, so callers can index without further checks.
std::optional<std::array<double, 9>> nineValues(const std::vector<float>& matrix) {
  if (matrix.size() < 9) return std::nullopt;
  std::array<double, 9> m{};
  for (int i = 0; i < 9; ++i) m[i] = matrix[i];
  return m;
}

// The matrix maps XYZ to camera channels, and neutral is what the camera records for a grey
// surface under the light. Multiplying by the inverse therefore gives the XYZ of the light itself.
// Scaling neutral scales that XYZ but leaves temperature and tint alone, since these depend on
// ratios only.
CCT whiteBalance(const std::array<double, 9>& m, const std::array<double, 3>& neutral) {
  double det =
      m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  // A singular matrix has no inverse, so a fixed 5500 K without tint is returned, and xyz is not
  // filled in from a computed colour.
  if (det == 0) return CCT(5500, 0);
  // Inverse by the adjugate.
  std::array<double, 9> inv = {
      (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
      (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
      (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det,
  };
  double X = inv[0] * neutral[0] + inv[1] * neutral[1] + inv[2] * neutral[2];
  double Y = inv[3] * neutral[0] + inv[4] * neutral[1] + inv[5] * neutral[2];
  double Z = inv[6] * neutral[0] + inv[7] * neutral[1] + inv[8] * neutral[2];
  CCT result = CCT::fromXYZ(X, Y, Z);
  // fromXYZ passes on only u and v, so the colour is attached here for uvOffset to read later.
  result.xyz = makeColor(X, Y, Z);
  return result;
}

std::string formatDescription(double temperature, double tint, int precision) {
  namespace md = metadata_detail;
  return "CCT: T=" + md::fixed(temperature, precision) + "K t=" + md::fixed(tint, precision);
}

}  // namespace

// The name must match a key exactly; an unknown one gives null. The caller does not own the result
// and must not delete it.
const std::vector<std::array<double, 4>>* CCT::observer(const std::string& name) {
  const auto& table = observers();
  auto it = table.find(name);
  return it == table.end() ? nullptr : &it->second;
}

// Returns {u, v, offset}. Without a stored colour, u and v are 0 as placeholders, while the offset
// is still filled in.
std::array<double, 3> CCT::uvOffset() const {
  if (!xyz) return {0, 0, offset()};
  auto [u, v] = uvOf(xyz->_X, xyz->_Y, xyz->_Z);
  return {u, v, offset()};
}

std::string CCT::description() const { return formatDescription(_temperature, _tint, 3); }
std::string CCT::description(int precision) const { return formatDescription(_temperature, _tint, precision); }
std::string CCT::scaledDescription(int precision) const {
  return formatDescription(_temperature, scaledTint(), precision);
}

// Divides by the green value so that green becomes 1: {3, 1.5, 2.25} gives {2, 1, 1.5}. The
// channels sit in the X, Y and Z members of the colour. Anything but exactly three values gives
// nothing.
std::optional<CCT::XYZColor> CCT::normalizedMultipliers() const {
  if (!cam_mul_xyz || cam_mul_xyz->size() != 3) return std::nullopt;
  const auto& m = *cam_mul_xyz;
  return makeColor(static_cast<double>(m[0]) / m[1], 1, static_cast<double>(m[2]) / m[1]);
}

// ---- Raw files ----

std::optional<std::vector<float>> CCT::cameraMatrix(const std::string& path) {
  auto helper = LibRawHelper::open(path);
  if (!helper) return std::nullopt;
  // The same choice as in fromOpenedRaw: DNG files use their second matrix, others the camera's
  // XYZ matrix. The two places have to agree, or temperatures read from a file and multipliers
  // computed for it would rest on different matrices.
  return helper->dngVersion() >= 1 ? helper->dng_matrix2() : helper->cam_xyz();
}

namespace {

// One processor per thread serves every file, by path or by bytes: making and destroying one (766 KB
// zeroed each time) cost as much as parsing the file. Opening the next file clears what the last one
// left, and only the header is read here, with the processor's default options.
LibRawHelper& threadProcessor() {
  // Since the processor is shared by all calls on this thread, whatever is read from it must be
  // copied out before the data is released or the next file is set.
  thread_local LibRawHelper helper;
  return helper;
}

// Explicit multipliers replace the file's own for the temperature, but cam_mul_xyz still records
// those of the file. The file needs a full matrix and at least three multipliers, even when
// explicit ones are given.
std::optional<CCT> fromOpenedRaw(LibRawHelper* helper, const std::optional<std::array<float, 3>>& multipliers) {
  if (!helper) return std::nullopt;
  auto matrix = nineValues(helper->dngVersion() >= 1 ? helper->dng_matrix2() : helper->cam_xyz());
  std::vector<float> mulXYZ = helper->cam_mul_XYZ();
  std::vector<float> mul = helper->cam_mul();
  if (!matrix || mul.size() < 3) return std::nullopt;
  std::array<double, 3> neutral{};
  if (multipliers) {
    // A multiplier is what brings a channel's neutral up to balance, so the neutral is its
    // reciprocal: {2, 1, 1.5} becomes {0.5, 1, 0.667}.
    neutral = {1.0 / (*multipliers)[0], 1.0 / (*multipliers)[1], 1.0 / (*multipliers)[2]};
  } else {
    // The same reciprocal, scaled so that green is 1, which makes the result's luminance
    // independent of how the file scales its multipliers: {2000, 1000, 1500} also gives {0.5, 1,
    // 0.667}.
    neutral = {static_cast<double>(mul[1]) / mul[0], 1.0, static_cast<double>(mul[1]) / mul[2]};
  }
  CCT result = whiteBalance(*matrix, neutral);
  result.cam_mul_xyz = mulXYZ;
  return result;
}

}  // namespace

std::optional<CCT> CCT::fromRawFile(const std::string& path, const std::optional<std::array<float, 3>>& multipliers) {
  auto& helper = threadProcessor();
  std::optional<CCT> result;
  // The result holds its own copies of the values it needs, so it outlives the release below,
  // which runs whether or not the file could be set.
  if (helper.setFile(path)) result = fromOpenedRaw(&helper, multipliers);
  // Letting go of the data also closes the file.
  helper.releaseData();
  return result;
}

std::optional<CCT> CCT::fromRawData(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  auto& helper = threadProcessor();
  std::optional<CCT> result;
  // No explicit multipliers are offered here, so the ones found in the bytes decide the
  // temperature.
  if (helper.setData(bytes.data(), bytes.size(), path)) result = fromOpenedRaw(&helper, std::nullopt);
  helper.releaseData();
  return result;
}

std::optional<std::vector<float>> CCT::cameraMultipliersXYZ(const std::string& path) {
  auto helper = LibRawHelper::open(path);
  if (!helper) return std::nullopt;
  return helper->cam_mul_XYZ();
}

// Finds the factors that turn a grey under the given light neutral, with green fixed at 1. The
// temperature is converted first, so an unusable one is rejected before the file is opened.
std::optional<std::vector<float>> CCT::multipliers(const std::string& path, double temperature, double tint) {
  auto uv = planckianUV(temperature, tint / -3000.0);
  if (!uv) return std::nullopt;
  auto matrixValues = cameraMatrix(path);
  if (!matrixValues) return std::nullopt;
  auto m = nineValues(*matrixValues);
  if (!m) return std::nullopt;
  auto [u, v] = *uv;
  double vPrime = 1.5 * v;
  // Inverts u, v to XYZ with Y = 1, using v' = 1.5 v. For u = 4/19 and v' = 9/19 both X and Z come
  // out as 1, the equal-energy white that uvOf started from.
  auto X = static_cast<float>(9 * u / (4 * vPrime));
  float Y = 1;
  auto Z = static_cast<float>((12 - 3 * u - 20 * vPrime) / (4 * vPrime));
  auto f = [&](int i) { return static_cast<float>((*m)[i]); };
  float R = f(0) * X + f(1) * Y + f(2) * Z;
  float G = f(3) * X + f(4) * Y + f(5) * Z;
  float B = f(6) * X + f(7) * Y + f(8) * Z;
  return std::vector<float>{G / R, 1.0F, G / B};
}

// Unlike the overload taking a temperature, this one does not normalise to green: each result is
// the plain reciprocal of a channel, so scaling the illuminant by 2 halves all three.
std::optional<CCT::XYZColor> CCT::multipliers(const std::string& path, const std::optional<XYZColor>& illuminant) {
  if (!illuminant) return std::nullopt;
  auto matrixValues = cameraMatrix(path);
  if (!matrixValues) return std::nullopt;
  auto m = nineValues(*matrixValues);
  if (!m) return std::nullopt;
  double X = illuminant->_X, Y = illuminant->_Y, Z = illuminant->_Z;
  double R = (*m)[0] * X + (*m)[1] * Y + (*m)[2] * Z;
  double G = (*m)[3] * X + (*m)[4] * Y + (*m)[5] * Z;
  double B = (*m)[6] * X + (*m)[7] * Y + (*m)[8] * Z;
  return makeColor(1 / R, 1 / G, 1 / B);
}

// ---- Robertson's method ----

std::optional<CCT> CCT::fromXYZ(const std::optional<XYZColor>& color) {
  if (!color) return std::nullopt;
  return fromXYZ(color->_X, color->_Y, color->_Z);
}

CCT CCT::fromXYZ(double x, double y, double z) {
  if (x == 0 && y == 0 && z == 0) return fromUV(kD65U, kD65V);
  auto [u, v] = uvOf(x, y, z);
  return fromUV(u, v);
}

// Robertson's method: walks the isotherms from hot to cool until the point lies between two of
// them, then interpolates in reciprocal temperature. Finite results stay between 1e6 / 600, about
// 1667 K, and 1e6 / 10 = 100000 K.
CCT CCT::fromUV(double u, double v) {
  double du = 0, dv = 0, dt = 0;
  double previousDu = 0, previousDv = 0, previousDt = 0;
  size_t i = 1;
  for (; i <= 30; ++i) {
    double t = kRobertson[i].t;
    double length = std::sqrt(1 + t * t);
    // (du, dv) is the unit vector along the isotherm. The slopes are negative, so it points
    // towards smaller v, below the locus.
    du = 1 / length;
    dv = t / length;
    // Signed distance of the point from this isotherm. It is positive while the point is on the
    // cooler side, so the first value at or below 0 closes the bracket.
    dt = (v - kRobertson[i].v) * du - (u - kRobertson[i].u) * dv;
    if (dt <= 0 || i == 30) break;
    previousDt = dt;
    previousDu = du;
    previousDv = dv;
  }
  double f = 0;
  // f is the weight of the previous row. With distances 0.003 and -0.001 at rows r = 200 and 225,
  // d = 0.001 and f = 0.25, so r = 218.75 and the temperature is about 4571 K. When i is 1 there
  // is no previous distance and f stays 0, which also keeps row 0 with its r of 0 out of the
  // division. Past the last row d is 0, so that row is used alone.
  if (i != 1) {
    double d = -std::min(dt, 0.0);
    f = (previousDt + d) == 0 ? 0 : d / (previousDt + d);
  }
  double temperature = 1e6 / (kRobertson[i - 1].r * f + kRobertson[i].r * (1 - f));
  double uu = u - (kRobertson[i - 1].u * f + kRobertson[i].u * (1 - f));
  double vv = v - (kRobertson[i - 1].v * f + kRobertson[i].v * (1 - f));
  double dirU = du * (1 - f) + previousDu * f;
  double dirV = dv * (1 - f) + previousDv * f;
  // A blend of two unit vectors is shorter than 1, so it is normalised again; otherwise the tint
  // would come out too small.
  double length = std::sqrt(dirU * dirU + dirV * dirV);
  if (length > 0) {
    dirU /= length;
    dirV /= length;
  }
  // The offset from the locus is projected on the downward isotherm direction: a point 0.01 below
  // the locus gets a tint of 30.
  return CCT(temperature, (uu * dirU + vv * dirV) * 3000.0);
}

CCT CCT::fromCameraMatrix(const std::array<std::array<float, 3>, 3>& matrix, const std::array<float, 3>& multipliers) {
  std::array<double, 9> m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r * 3 + c] = matrix[r][c];
  }
  return whiteBalance(m, {1.0 / multipliers[0], 1.0 / multipliers[1], 1.0 / multipliers[2]});
}

// ---- Polynomial method ----

std::optional<CCT> CCT::polynomialCCT(const std::optional<XYZColor>& color) {
  if (!color) return std::nullopt;
  return polynomialCCT(color->_X, color->_Y, color->_Z);
}

CCT CCT::polynomialCCT(double x, double y, double z) {
  if (x == 0 && y == 0 && z == 0) return polynomialCCT(kD65U, kD65V);
  auto [u, v] = uvOf(x, y, z);
  return polynomialCCT(u, v);
}

// Works in polar coordinates around the point (0.292, 0.24): the angle theta selects a place on
// the locus, and the distance beyond or short of it gives the offset. There is no table and no
// clamping of the temperature, unlike in fromUV.
CCT CCT::polynomialCCT(double u, double v) {
  double a = u - 0.292;
  double b = v - 0.24;
  double theta = std::atan(b / a);
  // atan covers only -π/2 to π/2, while points left of the centre need an angle above π/2. For
  // kD65U and kD65V, a is about -0.0942 and b 0.0722, so atan gives -0.654 and theta becomes
  // 2.487.
  if (theta < 0) theta += M_PI;
  double lfp = std::sqrt(a * a + b * b);
  // Column 0 is the distance from the centre to the locus at this angle, so duv is positive above
  // the locus and negative below it.
  double duv = lfp - polynomial(0, theta);
  double tx =
      theta < 2.54
          ? 1 / polynomial(1, theta) - (duv / 0.01) * ((polynomial(0, theta) + 0.01) / lfp) * polynomial(3, theta)
          : 1 / polynomial(2, theta) - (duv / 0.01) * ((polynomial(0, theta) + 0.01) / lfp) * polynomial(4, theta);
  // Second correction for points off the locus, with a different column and form on each side; it
  // takes the logarithm of the first estimate, so tx has to be complete before this step.
  double temperature =
      duv >= 0 ? tx - polynomial(5, std::log10(tx)) : tx - (duv / 0.03) * (duv / 0.03) * polynomial(6, std::log10(tx));
  return CCT(temperature, duv * -3000.0);
}

// Estimates the temperature from x, y alone, without a tint. The default x and y serve an all-zero
// colour: they give n = -0.1536 and a temperature of about 6500 K.
CCT CCT::exponentialCCT(double X, double Y, double Z) {
  double sum = X + Y + Z;
  double x = 0.31271, y = 0.32902;
  if (!(X == 0 && Y == 0 && Z == 0)) {
    x = X / sum;
    y = Y / sum;
  }
  double n = (x - 0.3366) / (y - 0.1735);
  double temperature = -949.86315 + 6253.80338 * std::exp(-n / 0.92159) + 28.70599 * std::exp(-n / 0.20039) +
                       0.00004 * std::exp(-n / 0.07125);
  return CCT(temperature, 0);
}

// ---- Chromaticity of a temperature ----

std::optional<std::pair<double, double>> CCT::planckianUV(double temperature, double offset) {
  auto white = planckianWhitePoint(temperature);
  if (!white) {
    core::logLibraryMessage("CCT", platform::LogLevel::debug,
                            "cannot convert T=" + metadata_detail::plainNumber(temperature) + "K to XYZ");
    return std::nullopt;
  }
  auto [u0, v0] = uvOf(white->X / white->Y, 1, white->Z / white->Y);
  if (offset == 0) return std::make_pair(u0, v0);
  // A second point 0.01 K hotter gives the direction of the locus. The offset is then applied at
  // right angles to it, with positive values moving towards larger v.
  auto next = planckianWhitePoint(temperature + 0.01);
  if (!next) {
    core::logLibraryMessage("CCT", platform::LogLevel::debug,
                            "cannot convert T=" + metadata_detail::plainNumber(temperature) + "K to XYZ");
    return std::nullopt;
  }
  auto [u1, v1] = uvOf(next->X / next->Y, 1, next->Z / next->Y);
  double length = std::sqrt((v0 - v1) * (v0 - v1) + (u0 - u1) * (u0 - u1));
  // Written as a negation so that NaN is rejected along with a zero length, where the locus has no
  // usable direction.
  if (!(length > 0)) return std::nullopt;
  return std::make_pair(u0 - offset * (v0 - v1) / length, v0 + offset * (u0 - u1) / length);
}

std::optional<std::pair<double, double>> CCT::planckianUVPrime(double temperature, double offset) {
  auto uv = planckianUV(temperature, offset);
  if (!uv) return std::nullopt;
  return std::make_pair(uv->first, 1.5 * uv->second);
}

std::optional<CCT::XYZColor> CCT::planckianXYZ(std::optional<double> temperature, std::optional<double> offset) {
  if (!temperature || !offset) return std::nullopt;
  auto uvPrime = planckianUVPrime(*temperature, *offset);
  if (!uvPrime) return std::nullopt;
  auto [u, v] = *uvPrime;
  return makeColor(9 * u / (4 * v), 1, (12 - 3 * u - 20 * v) / (4 * v));
}

// A missing temperature is passed on and rejected by planckianXYZ; only the tint has to be checked
// before the division.
std::optional<CCT::XYZColor> CCT::planckianXYZFromTint(std::optional<double> temperature, std::optional<double> tint) {
  if (!tint) return std::nullopt;
  return planckianXYZ(temperature, *tint / -3000.0);
}

// Table-based counterpart of fromUV, using the same isotherms and no spectrum. An offset of 0
// gives the interpolated point on the locus.
std::pair<double, double> CCT::isotemperatureUV(double temperature, double offset) {
  double r = 1e6 / temperature;
  // The search ends at k = 29 so that row k + 1 exists. For 6500 K, r = 153.85 falls between 150
  // and 175 with k = 12 and f = 0.846. Below about 1667 K, r exceeds 600, f turns negative and the
  // last two rows are extrapolated.
  size_t k = 0;
  while (k < 29 && !(r < kRobertson[k + 1].r)) ++k;
  const auto& a = kRobertson[k];
  const auto& b = kRobertson[k + 1];
  double f = (b.r - r) / (b.r - a.r);
  double u = f * a.u + (1 - f) * b.u;
  double v = f * a.v + (1 - f) * b.v;
  double la = std::sqrt(1 + a.t * a.t);
  double lb = std::sqrt(1 + b.t * b.t);
  double du = f / la + (1 - f) / lb;
  double dv = f * a.t / la + (1 - f) * b.t / lb;
  double length = std::sqrt(du * du + dv * dv);
  if (length > 0) {
    du /= length;
    dv /= length;
  }
  // The direction points below the locus, so subtracting it makes a positive offset move up, the
  // same sign as in planckianUV.
  return {u - offset * du, v - offset * dv};
}

}  // namespace tremoline::kit
