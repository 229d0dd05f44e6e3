#pragma once

#include <optional>
#include <string>

namespace tremoline::kit {

/// Metadata of an image made by a text-to-image generator.
struct Text2ImageMeta {
  enum class IAToolBox { MidJourney, DallE, StableDiffusion };

  bool hasIAMetadata = false;
  std::optional<std::string> prompt;
  std::optional<std::string> creatorTool;
  std::optional<IAToolBox> iaToolBox;
  std::optional<std::string> model;
  std::optional<std::string> modelParameters;
  std::optional<std::string> rawMetadata;

  bool operator==(const Text2ImageMeta&) const = default;
};

/// Kind of a metadata payload.
enum class MetadataType { Unknown, JSON };

/// "Mid journey", "Dall-E", "Stable Diffusion".
std::string rawValue(Text2ImageMeta::IAToolBox tool);
std::optional<Text2ImageMeta::IAToolBox> iaToolBoxFromRawValue(const std::string& text);
/// "Unknown", "JSON".
std::string rawValue(MetadataType type);
std::optional<MetadataType> metadataTypeFromRawValue(const std::string& text);

}  // namespace tremoline::kit
