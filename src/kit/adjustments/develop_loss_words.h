#pragma once

// How the report's develop loss lines write a value: "clarity 30", "white balance 5200/12".

#include <optional>
#include <string>
#include <vector>

#include "core/util/number_date_helpers.h"
#include "kit/adjustments/photo_development_adjustment.h"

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

/// What a destination whose black and white is a mix of channels loses of Photos' own.
inline constexpr const char* photosBlackAndWhiteValues =
    "the strength, tone, neutral gamma, grain and colour of Apple Photos' black and white";

/// A white balance set by picking a grey or a skin tone (Aperture) or kept as a white point (Capture
/// One): a destination that holds a temperature and tint gets nothing of it without the trained
/// models, which do not ship. None for every other white balance.
inline std::optional<std::string> whiteBalanceWithoutTemperature(const PhotoDevelopmentAdjustment::WB& wb) {
  if (!wb.isEnabled || !wb.isCustomized()) return std::nullopt;
  switch (wb.wbModel()) {
    case WBModel::ApertureNaturalGray:
      return "white balance picked from a grey";
    case WBModel::ApertureSkinTones:
      return "white balance picked from a skin tone";
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG:
      return "white balance as a white point";
    case WBModel::TemperatureAndTint:
    case WBModel::RGBTemperatureAndTint:
      break;
  }
  return std::nullopt;
}

}  // namespace tremoline::kit::develop_loss_words
