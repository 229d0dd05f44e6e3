/*
 * Writes the import sessions of a conversion into the catalog: one task inserts the session row,
 * the other inserts a row that ties an image to its session. The creation task needs nothing but
 * its own fields. The reference task knows its image and session only by uuid and asks the
 * coordinator for their row ids when it runs, so both must be registered there by then. An
 * unresolved uuid gives a failed result, while database errors leave either task as exceptions.
 */
#include "kit/lightroom/tasks/lr_import_session_tasks.h"

#include <any>

#include "core/db/database.h"
#include "core/util/data_utilities.h"
#include "kit/conversion/conversion_coordinator.h"

namespace tremoline::kit {
namespace {

// Resolves a uuid to a bindable row id, or to a null value when the coordinator has no entry or
// holds another type. any_cast matches the exact type only, so ids stored as int need their own
// test; without it they would look unknown.
core::db::DatabaseValue registeredId(const ConversionCoordinator& coordinator, const std::string& uuid) {
  const auto stored = coordinator.object(uuid);
  if (stored) {
    if (const auto* id = std::any_cast<std::int64_t>(&*stored)) return *id;
    if (const auto* id = std::any_cast<int>(&*stored)) return std::int64_t{*id};
  }
  return {};
}

}  // namespace

LRImportSessionCreationTask::LRImportSessionCreationTask(std::int64_t localId, Date date, std::string sessionUuid)
    : local_id(localId), importDate(date), uuid(std::move(sessionUuid)) {}

std::string LRImportSessionCreationTask::debugDescription() const {
  return "LRImportSessionCreationTask ( local_id:" + std::to_string(local_id) + " uuid:" + uuid +
         " importDate:" + core::DataUtilities::isoDateFormatterWithZone().string(importDate);
}

std::unique_ptr<TaskResult> LRImportSessionCreationTask::run(core::db::Database& db,
                                                             CoordinatorTaskContext& /*context*/,
                                                             ConversionCoordinator& /*coordinator*/) {
  // imageCount is a literal NULL in the statement, so the three bound values fill id_local,
  // importDate and name in that order.
  db.execute("INSERT INTO AgLibraryImport (id_local,imageCount,importDate,name)\nVALUES (?,NULL,?,?)",
             {local_id, core::DataUtilities::isoDateFormatterWithZone().string(importDate), "Aperture Import " + uuid});
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

LRImportSessionReferenceTask::LRImportSessionReferenceTask(std::int64_t localId, std::string master,
                                                           std::string sessionUuid)
    : local_id(localId), masterUuid(std::move(master)), uuid(std::move(sessionUuid)) {}

std::string LRImportSessionReferenceTask::debugDescription() const {
  return "LRImportSessionReferenceTask (local_id:" + std::to_string(local_id) + " photo:" + masterUuid +
         " uuid:" + uuid;
}

std::unique_ptr<TaskResult> LRImportSessionReferenceTask::run(core::db::Database& db,
                                                              CoordinatorTaskContext& /*context*/,
                                                              ConversionCoordinator& coordinator) {
  // Looked up here and not in the constructor, so ids registered after the task was built are
  // still found.
  const auto image = registeredId(coordinator, masterUuid);
  const auto session = registeredId(coordinator, uuid);
  // The catalog declares both columns NOT NULL: a membership whose image or session is unknown
  // cannot be stored, and is reported instead of failing on the constraint.
  if (image.isNull() || session.isNull())
    return std::make_unique<BasicTaskResult>(failedResult(
        "The import session " + uuid + " or the image of master " + masterUuid + " was not written", masterUuid));
  db.execute("INSERT INTO AgLibraryImportImage (id_local,image,import)\nVALUES (?,?,?)", {local_id, image, session});
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

}  // namespace tremoline::kit
