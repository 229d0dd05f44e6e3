#pragma once

// A fake reader whose masters stand their versions' previews in as masters of their own, for the
// writers' preview imports: which versions have a preview file, and which make the synthesis fail.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/version_preview.h"
#include "kit/reader/preview_capabilities.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/engine/engine_fake_reader.h"

namespace tremoline::kit::testing {

/// A master that stands its versions' previews in as masters of their own: "P-<version>" named after
/// the preview file with the suffix, its version "PV-<version>". The synthesis of a version in
/// `failing` throws, as a reader does that cannot write the preview out.
class PreviewingMaster final : public BlankMaster, public CanSynthesizeMasterForVersionPreview {
 public:
  explicit PreviewingMaster(FakeMasterRow row, std::set<std::string> failing = {});
  std::string uuid() const override { return row_.uuid; }
  std::optional<std::string> fileName() const override { return row_.fileName; }
  std::optional<Date> captureDate() const override { return row_.captureDate; }
  std::optional<std::string> masterPath() const override { return row_.masterPath; }
  std::optional<std::string> previewPath() const override { return row_.previewPath; }
  ImageType fileFormat() const override { return ImageType::JPG; }

  std::tuple<MasterDefinitionPtr, VersionDefinitionPtr, std::optional<std::string>> synthesize(
      const VersionDefinition& forVersion, const VersionPreview& preview, const std::string& suffix,
      bool applySuffixToVersionName) const override;

 private:
  FakeMasterRow row_;
  std::set<std::string> failing_;
};

/// The catalog's masters (given, usually `PreviewingMaster`s) and versions, with one full-size
/// preview for each version in `previewFiles` (version uuid to file).
class PreviewReader final : public FakeBareReader, public virtual HasPreviews {
 public:
  PreviewReader(FakeCatalog catalog, std::vector<MasterDefinitionPtr> masters,
                std::map<std::string, std::string> previewFiles);
  /// One master whose version "V1" alone has a preview.
  PreviewReader(FakeCatalog catalog, MasterDefinitionPtr master, std::string previewFile);

  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override { return masters_; }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string& id) override;
  std::set<std::string> versionIds() override { return inner_->versionIds(); }
  std::vector<VersionDefinitionPtr> versions(CancellationToken c) override { return inner_->versions(c); }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& m) override;
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& id) override { return inner_->version(id); }
  bool hasVersion(const std::string& id) override { return inner_->hasVersion(id); }

  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& v) override;
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition& v) override;
  bool hasPreview(const VersionDefinition& v) override { return previewFiles_.count(v.uuid()) > 0; }

 private:
  std::shared_ptr<FakeReader> inner_;
  std::vector<MasterDefinitionPtr> masters_;
  std::map<std::string, std::string> previewFiles_;
};

}  // namespace tremoline::kit::testing
