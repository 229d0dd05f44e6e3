#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tremoline::core {

/// The "not found" index of the platform: the largest signed 64-bit value.
inline constexpr std::int64_t NSNotFound = std::numeric_limits<std::int64_t>::max();

/// Cuts the list into chunks of `size` elements, the last one possibly shorter. A size below 1
/// gives one chunk holding the whole list (one empty chunk for an empty list).
template <class T>
std::vector<std::vector<T>> chunked(const std::vector<T>& list, std::int64_t size) {
  if (size < 1) return {list};
  std::vector<std::vector<T>> chunks;
  const auto count = static_cast<std::int64_t>(list.size());
  for (std::int64_t start = 0; start < count; start += size) {
    const auto end = std::min(start + size, count);
    chunks.emplace_back(list.begin() + start, list.begin() + end);
  }
  return chunks;
}

/// Splits the list into at most `parts` parts of count/parts elements (rounded half away from
/// zero), the last part taking the rest. With as many parts as elements or more, one part per
/// element; an empty list or a negative count gives no parts. Throws std::invalid_argument for
/// a part count of 0 with a non-empty list, which has no meaningful part size.
template <class T>
std::vector<std::vector<T>> split(const std::vector<T>& list, std::int64_t parts) {
  std::vector<std::vector<T>> result;
  if (list.empty() || parts < 0) return result;
  if (parts == 0) throw std::invalid_argument("cannot split a list into 0 parts");
  const auto count = static_cast<std::int64_t>(list.size());
  if (parts >= count) {
    for (const auto& element : list) result.push_back({element});
    return result;
  }
  const auto size = static_cast<std::int64_t>(std::round(static_cast<double>(count) / static_cast<double>(parts)));
  std::int64_t made = 0;
  for (std::int64_t start = 0; start < count && made < parts; start += size) {
    ++made;
    const auto end = made == parts ? count : std::min(start + size, count);
    result.emplace_back(list.begin() + start, list.begin() + end);
  }
  return result;
}

/// Keys each element by `key(element)`; of elements with equal keys the later one wins.
template <class T, class KeyOf>
auto dictionary(const std::vector<T>& list, KeyOf&& key)
    -> std::unordered_map<std::decay_t<std::invoke_result_t<KeyOf&, const T&>>, T> {
  std::unordered_map<std::decay_t<std::invoke_result_t<KeyOf&, const T&>>, T> out;
  for (const auto& element : list) out.insert_or_assign(key(element), element);
  return out;
}

/// The list without repeated values: the first occurrence of each stays, in order.
template <class T, class Hash = std::hash<T>>
std::vector<T> removingDuplicates(const std::vector<T>& list) {
  std::unordered_set<T, Hash> seen;
  std::vector<T> out;
  for (const auto& element : list) {
    if (seen.insert(element).second) out.push_back(element);
  }
  return out;
}

/// removingDuplicates() in place.
template <class T, class Hash = std::hash<T>>
void removeDuplicates(std::vector<T>& list) {
  list = removingDuplicates<T, Hash>(list);
}

namespace detail {
template <class T, class Better>
std::pair<std::int64_t, T> indexAndValueOfExtreme(const std::vector<T>& list, double standIn, Better better) {
  if (list.empty()) return {NSNotFound, T(0)};
  std::int64_t bestIndex = 0;
  double best = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A value that is not exactly a double (NaN among them) never wins over a real one.
    double value = std::isnan(static_cast<double>(list[i])) ? standIn : static_cast<double>(list[i]);
    if (i == 0 || better(value, best)) {
      best = value;
      bestIndex = static_cast<std::int64_t>(i);
    }
  }
  return {bestIndex, static_cast<T>(best)};
}
}  // namespace detail

/// The position of the smallest value (the first one on ties) and the value; for an empty list
/// NSNotFound and 0. NaN counts as plus infinity.
template <class T>
requires std::is_floating_point_v<T> std::pair<std::int64_t, T> indexAndValueOfMinimum(const std::vector<T>& list) {
  return detail::indexAndValueOfExtreme(list, std::numeric_limits<double>::infinity(),
                                        [](double a, double b) { return a < b; });
}

/// The position of the largest value (the first one on ties) and the value; for an empty list
/// NSNotFound and 0. NaN counts as minus infinity.
template <class T>
requires std::is_floating_point_v<T> std::pair<std::int64_t, T> indexAndValueOfMaximum(const std::vector<T>& list) {
  return detail::indexAndValueOfExtreme(list, -std::numeric_limits<double>::infinity(),
                                        [](double a, double b) { return a > b; });
}

/// x·π/180.
inline double degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }
/// x·180/π.
inline double radiansToDegrees(double radians) { return radians * 180.0 / std::numbers::pi; }

}  // namespace tremoline::core
