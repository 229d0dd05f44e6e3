/*
 * Serves a fake catalog whose versions have preview files, and turns such a preview into a new
 * master and version. The reader hands out the masters it was given, but takes versions from an
 * inner fake reader over the same catalog, so the two are matched by uuid. Previews come from a
 * map of version uuid to file.
 */
#include "support/kit/engine/preview_fakes.h"

#include <filesystem>
#include <stdexcept>

namespace tremoline::kit::testing {

PreviewingMaster::PreviewingMaster(FakeMasterRow row, std::set<std::string> failing)
    : row_(std::move(row)), failing_(std::move(failing)) {}

std::tuple<MasterDefinitionPtr, VersionDefinitionPtr, std::optional<std::string>> PreviewingMaster::synthesize(
    const VersionDefinition& forVersion, const VersionPreview& preview, const std::string& suffix, bool) const {
  // Thrown before any row is built, so a failing version yields nothing partial.
  if (failing_.count(forVersion.uuid())) throw std::runtime_error("Failed to write the preview.");
  FakeMasterRow row;
  row.uuid = "P-" + forVersion.uuid();
  // The preview must have a path. For version "V1", file "/p/a.png" and suffix "-x", the master is
  // "P-V1" named "a-x.jpg" and its version "PV-V1". The unnamed last parameter has no effect.
  row.fileName = std::filesystem::path(*preview.path()).stem().string() + suffix + ".jpg";
  row.masterPath = *preview.path();
  FakeVersionRow version;
  version.uuid = "PV-" + forVersion.uuid();
  version.masterUuid = row.uuid;
  return {std::make_shared<FakeMaster>(row), std::make_shared<FakeVersion>(version), preview.path()};
}

PreviewReader::PreviewReader(FakeCatalog catalog, std::vector<MasterDefinitionPtr> masters,
                             std::map<std::string, std::string> previewFiles)
    : FakeBareReader(catalog),
      inner_(std::make_shared<FakeReader>(catalog)),
      masters_(std::move(masters)),
      previewFiles_(std::move(previewFiles)) {}

PreviewReader::PreviewReader(FakeCatalog catalog, MasterDefinitionPtr master, std::string previewFile)
    : PreviewReader(std::move(catalog), std::vector<MasterDefinitionPtr>{std::move(master)},
                    std::map<std::string, std::string>{{"V1", std::move(previewFile)}}) {}

std::set<std::string> PreviewReader::masterIds() {
  std::set<std::string> ids;
  for (const auto& master : masters_) ids.insert(master->uuid());
  return ids;
}

MasterDefinitionPtr PreviewReader::master(const std::string& id) {
  for (const auto& master : masters_)
    if (master->uuid() == id) return master;
  return nullptr;
}

std::optional<std::vector<VersionDefinitionPtr>> PreviewReader::versions(const MasterDefinition& m) {
  // Looks up the inner reader's own master, as `m` may be of another type. A uuid the catalog
  // lacks gives no list.
  const auto own = inner_->master(m.uuid());
  if (!own) return std::nullopt;
  return inner_->versions(*own);
}

std::optional<std::vector<VersionPreview>> PreviewReader::allPreviews(const VersionDefinition& v) {
  const auto preview = fullSizePreview(v);
  if (!preview) return std::nullopt;
  return std::vector<VersionPreview>{*preview};
}

std::optional<VersionPreview> PreviewReader::fullSizePreview(const VersionDefinition& v) {
  const auto file = previewFiles_.find(v.uuid());
  if (file == previewFiles_.end()) return std::nullopt;
  // Type and size are constants; the file is neither opened nor checked.
  return VersionPreview(v.uuid(), PreviewQuality::fullSize, ImageType::JPG, 16.0, 12.0, file->second, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt);
}

}  // namespace tremoline::kit::testing
