#pragma once

#include <string>

#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// A coded value (JSON text of a kind, volume, location, sidecar, fingerprint ...) that cannot be
/// decoded: not JSON, a required key missing, or a value of the wrong type. The message says which.
class DecodingError : public KitError {
 public:
  explicit DecodingError(const std::string& message) : KitError(message) {}
};

}  // namespace tremoline::kit
