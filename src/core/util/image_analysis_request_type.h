#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tremoline::core {

/// The kinds of image-analysis model requests the library knows.
enum class AKCoreMLRequestType : std::uint8_t {
  NimaTech,
  NimaAesthetics,
  PhotographicStyle,
  AbstractStyle,
  AerialStyle,
  CloseUpStyle,
  NightStyle,
  KeywordResnet,
  HolisticDefectDetection,
  PatchDefectDetection,
  FaceDetectionPortrait,
  FaceDetectionLandscape,
  FaceDetectionSquare,
  FaceSignature,
};

/// Every kind, in declaration order.
inline constexpr AKCoreMLRequestType allAKCoreMLRequestTypes[] = {
    AKCoreMLRequestType::NimaTech,
    AKCoreMLRequestType::NimaAesthetics,
    AKCoreMLRequestType::PhotographicStyle,
    AKCoreMLRequestType::AbstractStyle,
    AKCoreMLRequestType::AerialStyle,
    AKCoreMLRequestType::CloseUpStyle,
    AKCoreMLRequestType::NightStyle,
    AKCoreMLRequestType::KeywordResnet,
    AKCoreMLRequestType::HolisticDefectDetection,
    AKCoreMLRequestType::PatchDefectDetection,
    AKCoreMLRequestType::FaceDetectionPortrait,
    AKCoreMLRequestType::FaceDetectionLandscape,
    AKCoreMLRequestType::FaceDetectionSquare,
    AKCoreMLRequestType::FaceSignature,
};

/// The display text of a kind ("Nima Tech", "Portrait Face Detection" ...).
std::string_view displayName(AKCoreMLRequestType type);

}  // namespace tremoline::core
