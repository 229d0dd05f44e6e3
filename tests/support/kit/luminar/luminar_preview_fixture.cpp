/*
 * Writes a preview cache below an Application Support folder: keyed-archive preview files first,
 * then the EntitiesStorage.map that lists them. A preview's file and its map entry are chosen
 * separately by writeFile and mapKey, so a test can have an unlisted file or an entry whose file
 * is absent.
 */
#include "support/kit/luminar/luminar_preview_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/plist/keyed_archive.h"

namespace tremoline::tests {

using platform::PlistDict;
using platform::PlistValue;

std::string writeLuminarPreviewCache(const std::string& applicationSupport, const std::string& bundle,
                                     const std::vector<LuminarPreviewSpec>& previews) {
  const auto root = std::filesystem::path(applicationSupport) / bundle / "Entities";
  std::filesystem::create_directories(root);
  PlistDict map;
  int index = 0;
  for (const auto& preview : previews) {
    if (preview.writeFile) {
      // relative_path drops the leading "/"; with it, the join would discard root and the file
      // would land outside the cache.
      const auto file = root / std::filesystem::path(preview.subpath).relative_path();
      std::filesystem::create_directories(file.parent_path());
      PlistDict object{
          {"$class", preview.className}, {"sizeKey", preview.sizeKey}, {"thumb", platform::PlistData(preview.jpeg)}};
      if (preview.processingID) object["processingID"] = *preview.processingID;
      const auto bytes = platform::KeyedArchive::encodeToBytes({{"root", PlistValue(object)}});
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    if (preview.mapKey) {
      // The index rises for mapped previews alone, so the keys run entry0, entry1 and on without
      // gaps.
      map["entry" + std::to_string(index++)] = PlistDict{{"$class", "MPEntitiesStorageMapUnit"},
                                                         {"_mapKey", *preview.mapKey},
                                                         {"_subpath", preview.subpath},
                                                         {"_size", 1}};
    }
  }
  // Added on every call, so the map also holds an entry of another class, without _mapKey or
  // _subpath, even when previews is empty.
  map["other"] = PlistDict{{"$class", "MPOriginalResult"}, {"loadingState", 1}};
  const auto bytes = platform::KeyedArchive::encodeToBytes({{"root", PlistValue(map)}});
  std::ofstream(root / "EntitiesStorage.map", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return root.string();
}

}  // namespace tremoline::tests
