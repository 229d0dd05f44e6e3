#pragma once

#include <string>

#include "kit/model/catalog_type.h"

namespace tremoline::kit {

// The small interfaces every neutral record adopts, so that a writer can ask any record in whose
// terms its values are, whether it is switched on and whether it has values to transfer. The
// records keep their stored fields under the plain names (`model`, `isEnabled`); the interface
// members carry distinct names because C++ cannot give a field and a function the same name.

/// A record whose values are in the terms of one catalog kind.
class ImageAdjustment {
 public:
  virtual ~ImageAdjustment() = default;
  /// The catalog kind whose terms the values are in (the record's `model`).
  virtual const CatalogType& adjustmentModel() const = 0;

 protected:
  ImageAdjustment() = default;
  ImageAdjustment(const ImageAdjustment&) = default;
  ImageAdjustment& operator=(const ImageAdjustment&) = default;
};

/// A record with a catalog kind and a textual description.
class ConvertibleAdjustment : public ImageAdjustment {
 public:
  virtual std::string description() const = 0;

 protected:
  ConvertibleAdjustment() = default;
  ConvertibleAdjustment(const ConvertibleAdjustment&) = default;
  ConvertibleAdjustment& operator=(const ConvertibleAdjustment&) = default;
};

/// A record a writer tests before transferring it. The two answers are independent: a record that
/// is switched off still says whether it carries values.
class AdjustmentGroup {
 public:
  virtual ~AdjustmentGroup() = default;
  /// The record is switched on (its stored `isEnabled`).
  virtual bool groupIsEnabled() const = 0;
  /// The record carries values a writer must transfer.
  virtual bool hasValues() const = 0;

 protected:
  AdjustmentGroup() = default;
  AdjustmentGroup(const AdjustmentGroup&) = default;
  AdjustmentGroup& operator=(const AdjustmentGroup&) = default;
};

}  // namespace tremoline::kit
