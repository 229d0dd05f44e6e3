/*
 * Turns two metadata enums into fixed texts and back; the way back compares exactly, case
 * included.
 */
#include "kit/metadata/text2image_meta.h"

namespace tremoline::kit {

std::string rawValue(Text2ImageMeta::IAToolBox tool) {
  switch (tool) {
    case Text2ImageMeta::IAToolBox::MidJourney:
      return "Mid journey";
    case Text2ImageMeta::IAToolBox::DallE:
      return "Dall-E";
    case Text2ImageMeta::IAToolBox::StableDiffusion:
      return "Stable Diffusion";
  }
  return {};
}

std::optional<Text2ImageMeta::IAToolBox> iaToolBoxFromRawValue(const std::string& text) {
  // The texts come from the switch above, but a new tool must also join this list, or its text
  // would not read back.
  for (auto tool : {Text2ImageMeta::IAToolBox::MidJourney, Text2ImageMeta::IAToolBox::DallE,
                    Text2ImageMeta::IAToolBox::StableDiffusion}) {
    if (rawValue(tool) == text) return tool;
  }
  return std::nullopt;
}

std::string rawValue(MetadataType type) { return type == MetadataType::JSON ? "JSON" : "Unknown"; }

std::optional<MetadataType> metadataTypeFromRawValue(const std::string& text) {
  if (text == "JSON") return MetadataType::JSON;
  // Only this exact text gives Unknown; unrecognised text, such as "json", gives nullopt instead.
  if (text == "Unknown") return MetadataType::Unknown;
  return std::nullopt;
}

}  // namespace tremoline::kit
