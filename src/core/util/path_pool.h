#pragma once

// Paths kept once, each as its folder's number and its name: the files a run writes lie by the
// thousand in a few folders, whose long paths a pool of whole texts held once for every file.

#include <cstddef>
#include <string_view>

#include "core/util/text_pool.h"

namespace tremoline::core {

class PathPool {
 public:
  /// Keeps `path`; a path kept already is kept once. Paths are compared as texts, not resolved.
  /// Throws std::length_error once either pool would pass 4 GiB.
  void add(std::string_view path);
  /// Whether `path` was added.
  bool contains(std::string_view path) const;
  /// The number of distinct paths added.
  std::size_t size() const { return names_.size(); }

 private:
  TextPool folders_;
  // Each path's folder number in its first four bytes, then the path's name.
  TextPool names_;
};

}  // namespace tremoline::core
