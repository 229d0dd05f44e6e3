#pragma once

// Where a listing's rows go as they are made: the text and JSON forms `dump` prints.

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kit/reader/catalog_listing.h"

namespace tremoline::kit {

// Where rows go as they are made.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  virtual void section(const std::string& name, std::size_t count) = 0;
  /// The printed row; called from several threads at once.
  virtual std::string rowText(const ListingRow& row) const = 0;
  /// Writes the next row's printed text.
  virtual void put(const std::string& text) = 0;
  virtual void finish() = 0;
};

/// The text form: a line per section, a line per row of its fields.
std::unique_ptr<ListingSink> textListingSink(std::ostream& out);
/// The JSON form, as `dump(2)` prints an object of `head`'s members (JSON texts) and the sections.
std::unique_ptr<ListingSink> jsonListingSink(std::ostream& out,
                                             const std::vector<std::pair<std::string, std::string>>& head);

/// A number as listings print it: the shortest text that reads back exactly.
std::string listingNumberText(double number);

}  // namespace tremoline::kit
