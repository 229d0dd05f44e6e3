/*
 * Turns each analysis request kind into fixed English display text. The returned views point at
 * string literals, so they stay valid for the whole run and callers need not copy them.
 */
#include "core/util/image_analysis_request_type.h"

namespace tremoline::core {

// The switch has no default case, so a compiler that checks enum switches can point out an
// enumerator added without a text.
std::string_view displayName(AKCoreMLRequestType type) {
  switch (type) {
    case AKCoreMLRequestType::NimaTech:
      return "Nima Tech";
    case AKCoreMLRequestType::NimaAesthetics:
      return "Nima Aesthetics";
    case AKCoreMLRequestType::PhotographicStyle:
      return "Photographic Style";
    case AKCoreMLRequestType::AbstractStyle:
      return "Abstract Style";
    case AKCoreMLRequestType::AerialStyle:
      return "AerialStyle";
    case AKCoreMLRequestType::CloseUpStyle:
      return "CloseUp Style";
    case AKCoreMLRequestType::NightStyle:
      return "Night Style";
    case AKCoreMLRequestType::KeywordResnet:
      return "Keyword Resnet";
    case AKCoreMLRequestType::HolisticDefectDetection:
      return "Holistic Defect Detection";
    case AKCoreMLRequestType::PatchDefectDetection:
      return "Patch Defect Detection";
    case AKCoreMLRequestType::FaceDetectionPortrait:
      return "Portrait Face Detection";
    case AKCoreMLRequestType::FaceDetectionLandscape:
      return "Landscape Face Detection";
    case AKCoreMLRequestType::FaceDetectionSquare:
      return "Square Face Detection";
    case AKCoreMLRequestType::FaceSignature:
      return "Face Signature";
  }
  // Reached only by a value that matches no enumerator, such as a cast integer; the caller then
  // gets an empty view.
  return {};
}

}  // namespace tremoline::core
