#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/keywords.h"
#include "kit/reader/face_capabilities.h"

namespace tremoline::kit {

/// The coordinator key under which the id of the person keyword of the uuid is published.
std::string personUuidKey(const std::string& uuid);

/// Publishes the id of a person keyword under personIdKey() of its name and under its uuid, for the
/// face tasks and the person keywords of versions. Keywords of any other type are ignored, so that
/// an ordinary keyword named like a person never takes the person's place.
void publishPersonKeywordId(ConversionCoordinator& coordinator, const CatalogKeyword& keyword);

/// The id_local of the person keyword row of a person: the id published for the person's uuid, else
/// for the name (followed to the row it was written as) when that row is a person keyword, else the
/// first person keyword row whose lower-cased name matches. Names are compared lower-cased, as the
/// keyword rows merge them.
std::optional<std::int64_t> lightroomPersonKeywordId(core::db::Database& db, const ConversionCoordinator& coordinator,
                                                     const std::string& name, const std::string& uuid = {});

/// Writes one detected face of the source as a face region: an AgLibraryFace, an AgLibraryFaceData
/// and an AgLibraryKeywordFace row tying it to the person's keyword. A face found on a master gives
/// one region on every version of the master.
class LRDetectedFaceCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRDetectedFaceCreationTask(std::shared_ptr<const DetectedFace> detectedFace,
                             std::shared_ptr<const FaceDefinition> face);
  /// A region nobody was named for: the face rows without a person keyword, as Lightroom keeps
  /// the faces it found but nobody confirmed.
  static std::shared_ptr<LRDetectedFaceCreationTask> unnamed(std::shared_ptr<const DetectedFace> detectedFace);

  /// Needs an LRTaskContext. Throws CatalogCreatorError cannotFindObject when the person keyword,
  /// the master or a version's image row is missing, and the database layer's error; a failed run
  /// leaves no row.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRDetectedFaceCreationTask"; }
  std::string debugDescription() const override;

  const std::shared_ptr<const DetectedFace> detectedFace;
  const std::shared_ptr<const FaceDefinition> face;
  /// Set for a region without a person: no face means no row unless this is set.
  bool writesUnnamed = false;
};

}  // namespace tremoline::kit
