#include "kit/folders/sidecar_face_regions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/metadata/xml_element.h"
#include "kit/model/keywords.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit::folders_detail {

std::string faceRegionsDescription(const PhotoDefinition& definition, ConversionCoordinator& coordinator,
                                   const KeywordList& keywords, std::vector<std::string>* people,
                                   std::optional<EXIF::EXIFOrientation> shownWith) {
  const auto* version = dynamic_cast<const VersionDefinition*>(&definition);
  if (!version || !coordinator.hasFaces(*version)) return {};
  std::vector<DetectedFacePtr> faces;
  try {
    faces = coordinator.detectedFaces(*version);
  } catch (const std::exception&) {
    return {};  // faces that cannot be read give no regions, as a reader without faces
  }
  std::map<std::string, std::string> names;
  if (auto* people = capability<HasPeople>(coordinator.readerPointer())) {
    try {
      for (const auto& person : people->people())
        if (person && !person->name().empty()) names.emplace(person->uuid(), person->name());
    } catch (const std::exception&) {
      // unnamed regions
    }
  }
  if (keywords) {
    for (const auto& keyword : *keywords)
      if (keyword.type == CatalogKeywordType::person && keyword.name) names.emplace(keyword.uuid(), *keyword.name);
  }
  // A region may name a person keyword the photo does not carry itself (Lightroom links the two
  // apart): its name is that keyword's all the same.
  auto* keywordReader = capability<HasKeywords>(coordinator.readerPointer());
  const auto manager = keywordReader ? keywordReader->keywordManager() : nullptr;
  if (manager)
    for (const auto& face : faces)
      if (face && !names.count(face->faceUuid()))
        if (const auto keyword = manager->keyword(face->faceUuid());
            keyword && keyword->type == CatalogKeywordType::person && keyword->name && !keyword->name->empty())
          names.emplace(face->faceUuid(), *keyword->name);
  // XMP's reals have a decimal point whatever the machine's locale.
  const auto number = [](double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
  };
  XMLElement list{"rdf:Bag", std::nullopt, {}, {}};
  for (const auto& face : faces) {
    if (!face) continue;
    // MWG measures a region on the image as the sidecar shows it, which may be turned since the face
    // was found; the reader's origin is at the bottom left, MWG's at the top left.
    const auto r = shownWith ? rectOnShownImage(face->storedRect(), imageTurn(*shownWith)) : face->shownRect();
    // MWG's regions lie inside the image: of a face the frame cuts, the part inside it.
    const double left = std::max(r.origin.x, 0.0), right = std::min(r.origin.x + r.size.width, 1.0);
    const double bottom = std::max(r.origin.y, 0.0), top = std::min(r.origin.y + r.size.height, 1.0);
    if (!(right > left) || !(top > bottom)) continue;
    XMLElement item{"rdf:li", std::nullopt, {{"rdf:parseType", "Resource"}}, {}};
    item.add({"mwg-rs:Area",
              std::nullopt,
              {{"stArea:x", number((left + right) / 2)},
               {"stArea:y", number(1 - (bottom + top) / 2)},
               {"stArea:w", number(right - left)},
               {"stArea:h", number(top - bottom)},
               {"stArea:unit", "normalized"}},
              {}});
    if (const auto name = names.find(face->faceUuid()); name != names.end()) {
      item.add({"mwg-rs:Name", name->second, {}, {}});
      if (people) people->push_back(name->second);
    }
    item.add({"mwg-rs:Type", std::string("Face"), {}, {}});
    list.add(std::move(item));
  }
  if (list.children.empty()) return {};
  XMLElement regions{"mwg-rs:Regions", std::nullopt, {{"rdf:parseType", "Resource"}}, {}};
  if (const auto master = coordinator.master(version->masterUuid())) {
    const auto width = master->resolvedPixelWidth(), height = master->resolvedPixelHeight();
    if (width && height && *width > 0 && *height > 0) {
      regions.add({"mwg-rs:AppliedToDimensions",
                   std::nullopt,
                   {{"stDim:w", std::to_string(std::llround(*width))},
                    {"stDim:h", std::to_string(std::llround(*height))},
                    {"stDim:unit", "pixel"}},
                   {}});
    }
  }
  XMLElement regionList{"mwg-rs:RegionList", std::nullopt, {}, {}};
  regionList.add(std::move(list));
  regions.add(std::move(regionList));
  XMLElement description{"rdf:Description",
                         std::nullopt,
                         {{"rdf:about", ""},
                          {"xmlns:mwg-rs", "http://www.metadataworkinggroup.com/schemas/regions/"},
                          {"xmlns:stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#"},
                          {"xmlns:stArea", "http://ns.adobe.com/xmp/sType/Area#"}},
                         {}};
  description.add(std::move(regions));
  return description.xmlText();
}

std::string withFaceRegions(std::string packet, const std::string& regions) {
  if (regions.empty()) return packet;
  const auto end = packet.rfind("</rdf:RDF>");
  if (end == std::string::npos) return packet;
  packet.insert(end, regions + "\n");
  return packet;
}

}  // namespace tremoline::kit::folders_detail
