#pragma once

// What a reader leaves out of the objects it hands to writers (hidden or unreadable photos): the
// conversion reports each as an issue of its result, so no loss is only a log line.

#include <string>
#include <vector>

#include "kit/model/catalog_labels.h"

namespace tremoline::kit {

class HasReadingLosses {
 public:
  struct Loss {
    enum class Kind { leftOut, unreadable };
    Kind kind = Kind::leftOut;
    CatalogObjectProxy::Case object = CatalogObjectProxy::Case::library;
    /// The object's identifier, or the catalog's name for a count of objects.
    std::string objectId;
    std::string message;
  };
  virtual ~HasReadingLosses() = default;
  virtual std::vector<Loss> readingLosses() const = 0;
};

}  // namespace tremoline::kit
