#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tremoline::kit {

/// A curve control point. Every tone or colour curve of the kit is a list of these, shared by
/// reference between copies of an adjustment; Aperture's adjustment archives hold them under
/// this class name.
class DGControlPoint {
 public:
  /// Fixed tolerance Aperture associates with a point; never archived.
  static constexpr double LIMIT = 0.01;

  /// A point at (0, 0), not editable.
  DGControlPoint() = default;
  /// A point at (x, y), not editable.
  DGControlPoint(double x, double y) : _x(x), _y(y) {}

  double x() const { return _x; }
  double y() const { return _y; }
  bool editable() const { return _editable; }
  void setX(double value) { _x = value; }
  void setY(double value) { _y = value; }
  void setEditable(bool value) { _editable = value; }

  /// "ControlPoint[x=%5.3f,y=%5.3f]".
  std::string description() const;

  /// The shared point (0, 0), made once on first use.
  static const std::shared_ptr<DGControlPoint>& zeroPoint();
  /// The shared point (1, 1), made once on first use.
  static const std::shared_ptr<DGControlPoint>& onePoint();

 private:
  double _x = 0;
  double _y = 0;
  bool _editable = false;
};

/// A curve: an ordered list of shared control points.
using DGControlPointList = std::vector<std::shared_ptr<DGControlPoint>>;

}  // namespace tremoline::kit
