#include "kit/model/dg_control_point.h"

#include <charconv>

namespace tremoline::kit {

namespace {

// printf's "%5.3f" without the locale: the test main and users may run with a comma decimal mark.
std::string fixed3Width5(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  std::string text(buffer, result.ptr);
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

}  // namespace

std::string DGControlPoint::description() const {
  return "ControlPoint[x=" + fixed3Width5(_x) + ",y=" + fixed3Width5(_y) + "]";
}

const std::shared_ptr<DGControlPoint>& DGControlPoint::zeroPoint() {
  static const auto point = std::make_shared<DGControlPoint>(0.0, 0.0);
  return point;
}

const std::shared_ptr<DGControlPoint>& DGControlPoint::onePoint() {
  static const auto point = std::make_shared<DGControlPoint>(1.0, 1.0);
  return point;
}

}  // namespace tremoline::kit
