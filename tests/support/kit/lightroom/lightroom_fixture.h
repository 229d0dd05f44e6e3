#pragma once

// Builds small Lightroom Classic catalogs in code, with the table layout of a real empty catalog
// (the columns the reader queries, in Lightroom's order).

#include <cstdint>
#include <optional>
#include <string>

#include "core/db/database.h"

namespace tremoline::tests {

struct LightroomImageRow {
  std::string uuid = {};
  std::int64_t rootFile = 0;
  std::string fileFormat = "JPG";
  std::optional<double> fileWidth = 6000;
  std::optional<double> fileHeight = 4000;
  std::optional<std::string> orientation = std::string("AB");
  std::optional<std::string> captureTime = std::string("2019-06-22T14:05:31");
  std::optional<std::int64_t> masterImage = {};
  std::optional<std::string> copyName = {};
  std::int64_t pick = 0;
  std::string colorLabels = {};
  std::optional<std::int64_t> rating = {};
  double touchTime = 0;
  double copyCreationTime = -63113817600;
  std::int64_t touchCount = 0;
};

class LightroomFixture {
 public:
  /// Creates the catalog file at `path` with the schema; `withFaces` false leaves out the face
  /// tables, as in catalogs of older Lightroom versions.
  explicit LightroomFixture(const std::string& path, bool withFaces = true);

  core::db::Database& db() { return db_; }
  /// Closes the catalog so a reader can open it.
  void close() { db_.close(); }

  void setVariable(const std::string& name, const core::db::DatabaseValue& value);
  std::int64_t addRootFolder(const std::string& absolutePath, const std::string& name,
                             const std::optional<std::string>& relativePathFromCatalog = std::nullopt);
  std::int64_t addFolder(std::int64_t rootFolder, const std::string& pathFromRoot);
  std::int64_t addFile(std::int64_t folder, const std::string& baseName, const std::string& extension);
  std::int64_t addImage(const LightroomImageRow& imageFields);
  /// A master image with its own file in `folder`.
  std::int64_t addMaster(const std::string& uuid, std::int64_t folder, const std::string& baseName,
                         LightroomImageRow imageFields = {});
  void addDevelopSettings(std::int64_t image, const std::optional<std::string>& text,
                          std::optional<double> croppedWidth = std::nullopt,
                          std::optional<double> croppedHeight = std::nullopt,
                          const std::optional<std::string>& digest = std::nullopt);
  void addAdditionalMetadata(std::int64_t image, bool isRawFile);
  void addIptc(std::int64_t image, const std::optional<std::string>& caption,
               const std::optional<std::string>& copyright);
  std::int64_t addImport(const std::optional<std::string>& name, const std::string& importDate);
  void addImportImage(std::int64_t image, std::int64_t import);
  std::int64_t addKeyword(const std::string& uuid, const std::optional<std::string>& name,
                          std::optional<std::int64_t> parent, const std::optional<std::string>& keywordType = {});
  void tagImage(std::int64_t image, std::int64_t keyword);
  std::int64_t addFace(std::int64_t image, double tlx, double tly, double trx, double try_, double blx, double bly,
                       double brx, double bry, const std::string& imageOrientation);
  void linkFace(std::int64_t face, std::int64_t keyword, std::optional<std::int64_t> userPick);
  std::int64_t addCollection(const std::string& name, const std::string& creationId,
                             std::optional<std::int64_t> parent = std::nullopt, std::int64_t systemOnly = 0);
  void addCollectionImage(std::int64_t collection, std::int64_t image);
  /// A member at a custom-order position.
  void addCollectionImage(std::int64_t collection, std::int64_t image, double position);
  /// A service of the Publish Services panel, or one of its collections (`parent` the service).
  std::int64_t addPublishedCollection(const std::string& name, const std::string& creationId,
                                      std::optional<std::int64_t> parent = std::nullopt);
  void addPublishedCollectionImage(std::int64_t collection, std::int64_t image);
  /// A collection's or set's label as Lightroom Classic keeps it ("Red", of the type "Color").
  void addCollectionLabel(std::int64_t collection, const std::string& label, const std::string& labelType = "Color");
  void addKeywordSynonym(std::int64_t keyword, const std::string& name);
  void setKeywordExport(std::int64_t keyword, bool includeOnExport, bool includeParents, bool includeSynonyms);
  void addSmartCollectionContent(std::int64_t collection, const std::string& content);
  std::int64_t addFolderStack(const std::string& uuid, bool collapsed, const std::string& text);
  void addFolderStackImage(std::int64_t stack, std::int64_t image, const std::string& position);
  std::int64_t addCollectionStack(const std::string& uuid, std::int64_t collection, bool collapsed);
  void addCollectionStackImage(std::int64_t stack, std::int64_t collection, std::int64_t image,
                               const std::string& position);

  void addVideoInfo(std::int64_t image, double duration);
  /// A develop snapshot of the image; the first one creates the table, which older fixtures lack.
  void addDevelopSnapshot(std::int64_t image, const std::optional<std::string>& name, const std::string& text);

  /// A minimal develop text that decodes: the three required keys and `body` entries.
  static std::string developText(const std::string& body);

 private:
  core::db::Database db_;
};

}  // namespace tremoline::tests
