#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "core/util/text_pool.h"
#include "kit/adjustments/ml_model_context.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_type.h"
#include "kit/model/generic_entity.h"
#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

class LuminarStateFileWriter;
class LuminarWrittenVersions;

/// Makes the conversion models of a source kind into Luminar.
using LuminarModelFactory = std::function<std::shared_ptr<const MLModelContext>(const CatalogType& source)>;

/// What every task of a Luminar export is handed: the source, the generation written, the
/// catalog folder, the shared entity generator and the conversion models of the source.
class LuminarTaskContext final : public CoordinatorTaskContext, public MLModelContext {
 public:
  LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                     std::shared_ptr<GenericEntityGenerator> entityGenerator, std::string catalogRootPath,
                     bool adjustDevelopSettingsUsingML);
  /// Waits for the state files handed to its writer.
  ~LuminarTaskContext() override;

  CatalogType sourceCatalogType;
  LuminarAppVersion appVersion;
  std::shared_ptr<GenericEntityGenerator> entityGenerator;
  std::string catalogRootPath;
  bool adjustDevelopSettingsUsingML;
  /// The versions the run planned, once it plans them: their migration records are marked there.
  std::shared_ptr<LuminarWrittenVersions> writtenVersions;

  /// The models of the pair (source kind, Luminar): Aperture's and Lightroom Classic's families,
  /// the identity for the rest; made on first use, once, under a lock.
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override;
  std::shared_ptr<const ModelUsage> modelUsage() const override;
  /// The models the state builders ask: none when the run asks none, and none for Luminar 4 edits
  /// written as Luminar AI (they are Luminar's own values); else this context.
  const MLModelContext* stateModels() const;
  /// The members a version went without, by version identifier, with the report's name of the
  /// version where given (the last one given is kept); several threads may record.
  void recordModelShortfall(const std::string& versionUuid, const std::set<std::string>& members,
                            std::optional<std::string> name = std::nullopt) const;
  std::map<std::string, std::set<std::string>> modelShortfallsByVersion() const;
  /// Calls `visit` for each version with a shortfall, in the order of their identifiers, with its
  /// recorded name if any, forgetting each once visited: the run's report takes them at its end,
  /// without a copy of every set.
  void takeModelShortfalls(const std::function<void(const std::string&, const std::set<std::string>&,
                                                    const std::optional<std::string>&)>& visit);
  /// Installs the maker of the models; returns the one installed before.
  static LuminarModelFactory setModelFactory(LuminarModelFactory factory);

  /// From now on the versions' state files are written on `threads` threads of their own, at most
  /// `versionsAhead` versions behind their preparations; before, each preparation writes its own.
  void startStateFileWriter(std::size_t threads, std::size_t versionsAhead);
  /// The writer started, if any.
  LuminarStateFileWriter* stateFileWriter() const { return stateFiles_.get(); }
  /// Waits until every state file handed over is written or has failed.
  void finishStateFiles();

  /// "LuminarTaskContext with catalogRootPath='<root>', history path='<root>/History'".
  std::string description() const override;

 private:
  const MLModelContext& models() const;
  mutable std::once_flag modelsOnce_;
  mutable std::shared_ptr<const MLModelContext> models_;
  // What each version went without, kept beside the context's fixed values. Most versions lack
  // the same members: each set of them is kept once. Nearly every edited version has a record, so
  // each is its uuid's key, its set and the number of its name among the names, one after the
  // other in the order recorded: no node a version.
  struct Shortfall {
    UuidKey version;
    const std::set<std::string>* members = nullptr;
    // Its number in `shortfallNames_` + 1; 0 without a name.
    std::uint32_t name = 0;
  };
  static void forEachMergedShortfall(
      std::deque<Shortfall>& records,
      const std::function<void(const UuidKey&, const std::set<std::string>&, std::optional<std::uint32_t>)>& visit);
  mutable std::mutex shortfallMutex_;
  mutable std::set<std::set<std::string>> shortfallSets_;
  mutable std::deque<Shortfall> shortfalls_;
  mutable core::TextPool shortfallNames_;
  std::unique_ptr<LuminarStateFileWriter> stateFiles_;
};

}  // namespace tremoline::kit
