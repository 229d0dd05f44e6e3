#pragma once

// How the report's develop loss lines write a value: "clarity 30", "white balance 5200/12".

#include <optional>
#include <string>
#include <vector>

#include "core/util/number_date_helpers.h"

namespace tremoline::kit::develop_loss_words {

inline bool given(const std::optional<double>& value) { return value && *value != 0; }

/// Two decimals at most, without trailing zeros.
inline std::string numberWords(double value) {
  std::string text = core::formatted(value, 2);
  while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) text.pop_back();
  return text;
}

/// "<name> <value>" into `lost` where the value is given.
inline void named(std::vector<std::string>& lost, const char* name, const std::optional<double>& value) {
  if (given(value)) lost.push_back(std::string(name) + " " + numberWords(*value));
}

}  // namespace tremoline::kit::develop_loss_words
