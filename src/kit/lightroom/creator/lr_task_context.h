#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/adjustments/ml_model_context.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"
#include "kit/lightroom/lr_library_version.h"
#include "kit/model/catalog_type.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

/// The image and keyword rows the database tasks have seen, so that each link to one need not look
/// it up again. A row seen is taken as there only while nothing written on the connection was
/// undone since (a lost transaction, a task rolled back or taken back); the one task that deletes
/// such rows forgets them all.
class LRKnownRows {
 public:
  enum class Table { images, keywords };

  /// Whether the row with `id` exists, looked up only when not known.
  bool exists(core::db::Database& db, Table table, std::int64_t id);
  /// A row the caller has just written.
  void add(core::db::Database& db, Table table, std::int64_t id);
  void forget();

 private:
  // A bit per local id, which the export hands out densely from one counter: an eighth of a byte
  // an id where a set of every image would take tens of bytes an image.
  using Bits = std::vector<bool>;
  Bits& rowsOf(core::db::Database& db, Table table);
  static bool has(const Bits& bits, std::int64_t id);
  static void note(Bits& bits, std::int64_t id);

  const void* connection_ = nullptr;
  std::uint64_t undoCount_ = 0;
  Bits images_, keywords_;
};

/// A set of local ids: a bit for each id the export hands out from its counter, and a set for any
/// other. Every image of a large export may be in one, where a set would take tens of bytes each.
class LRLocalIdSet {
 public:
  bool contains(std::int64_t id) const;
  void insert(std::int64_t id);

 private:
  std::vector<bool> bits_;
  std::unordered_set<std::int64_t> others_;
};

/// Makes the trained model family of a source kind for conversions into Lightroom Classic; null
/// when the kind has none (the identity models are used then).
using LRModelFamilyFactory = std::function<std::shared_ptr<const MLModelContext>(const CatalogType& source)>;

/// What every task of one export into Lightroom Classic shares: the source kind, the target
/// generation, the identifier generator, the catalog folder, the change counter of the collection
/// tasks, and the adjustment-conversion models of the source.
class LRTaskContext final : public CoordinatorTaskContext, public MLModelContext {
 public:
  LRTaskContext(CatalogType sourceCatalogType, LRLibraryVersion targetLibraryVersion,
                std::shared_ptr<AdobeLREntityGenerator> entityGenerator, std::string catalogRootPath,
                std::int64_t changeCount, bool adjustDevelopSettingsUsingML, bool shouldTransferDevelopSettings);

  const CatalogType sourceCatalogType;
  const LRLibraryVersion targetLibraryVersion;
  const std::shared_ptr<AdobeLREntityGenerator> entityGenerator;
  const std::string catalogRootPath;
  /// Written by the database tasks only, which run one at a time.
  std::int64_t changeCount;
  const bool adjustDevelopSettingsUsingML;
  const bool shouldTransferDevelopSettings;
  /// Images this export has linked a keyword to; any other image has no keyword links to read back.
  /// Used by the database tasks only, one at a time.
  LRLocalIdSet imagesWithKeywordLinks;
  /// Used by the database tasks only, one at a time.
  LRKnownRows knownRows;
  /// The keyword row each source keyword uuid was found to link to. A keyword's row is settled
  /// once its task has run, so a found answer holds for the rest of the export.
  std::unordered_map<std::string, std::int64_t> keywordTagsByUuid;

  /// Which family a source gets: the trained Aperture family, the trained Luminar family (Luminar 4
  /// and Luminar AI), or none (identity models).
  enum class ModelFamily { aperture, luminar, identity };
  static ModelFamily modelFamily(const CatalogType& source);
  /// Installs the maker of the trained families (the conversion-model runtime registers it).
  static void setModelFamilyFactory(LRModelFamilyFactory factory);
  /// The maker installed now (empty when none is).
  static LRModelFamilyFactory modelFamilyFactory();

  /// Made on first use, once, under a lock; later calls give the same models.
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override;
  std::shared_ptr<const ModelUsage> modelUsage() const override;

  /// "LRTaskContext with catalogRootPath <path> for version <v12|v10|v9|v8>".
  std::string description() const override;

 private:
  const MLModelContext& models() const;

  mutable std::once_flag modelsOnce_;
  mutable std::shared_ptr<const MLModelContext> models_;
};

}  // namespace tremoline::kit
