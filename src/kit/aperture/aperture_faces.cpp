// The people and detected faces of an Aperture library.

#include "kit/aperture/aperture_faces.h"

#include <algorithm>
#include <cmath>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/loose_row_values.h"
#include "kit/reader/people_of_one_name.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using core::db::Database;
using core::db::Row;
using loose_row::integerOf;
using loose_row::realOf;
using loose_row::textOf;
using platform::LogLevel;

namespace {

constexpr const char* kFaceNamesQuery = "SELECT modelId, uuid, name, fullName, email, faceKey\nFROM RKFaceName";
// The person's key is bound to the one parameter; the name table adds no column to the result.
constexpr const char* kFacesOfPersonQuery =
    "SELECT df.modelId, df.faceKey, df.confidence,\ndf.masterUuid,\ndf.topLeftX,df.topLeftY,df.topRightX,df.topRightY,"
    "df.bottomLeftX,df.bottomLeftY,df.bottomRightX,df.bottomRightY,\ndf.width, df.height\nFROM RKDetectedFace df\nLEFT "
    "JOIN RKFaceName fn ON df.faceKey = fn.faceKey\nWHERE df.ignore=0 AND df.rejected=0 AND df.faceKey = ?";
// The left join keeps faces whose key has no row of names. Their uuid and name come back null,
// which is how personOfFace tells them apart.
constexpr const char* kFacesOfMasterQuery =
    "SELECT df.modelId, df.faceKey, df.confidence, fn.name, fn.uuid,\ndf.topLeftX,df.topLeftY,df.topRightX,df."
    "topRightY,df.bottomLeftX,df.bottomLeftY,df.bottomRightX,df.bottomRightY\nFROM RKDetectedFace df\nLEFT JOIN "
    "RKFaceName fn ON df.faceKey = fn.faceKey\nWHERE df.ignore=0 AND df.rejected=0 AND df.masterUuid = ?";
// Every named face at once, for the whole list.
constexpr const char* kAllFacesQuery =
    "SELECT df.modelId, df.faceKey, df.confidence, df.masterUuid, fn.uuid, fn.name,\n"
    "df.topLeftX,df.topLeftY,df.topRightX,df.topRightY,df.bottomLeftX,df.bottomLeftY,df.bottomRightX,df.bottomRightY\n"
    "FROM RKDetectedFace df\nLEFT JOIN RKFaceName fn ON df.faceKey = fn.faceKey\n"
    "WHERE df.ignore=0 AND df.rejected=0 ORDER BY df.modelId";
constexpr const char* kUsedFaceKeysQuery = "SELECT DISTINCT faceKey FROM RKDetectedFace WHERE ignore=0 AND rejected=0";
// Runs on the library database, not the faces database: RKVersionFaceContent refers to its master
// by modelId, so the join is needed to select by the master's uuid.
constexpr const char* kNamedInMasterQuery =
    "SELECT df.faceKey\nFROM RKVersionFaceContent df\nLEFT OUTER JOIN RKMaster ma ON ma.modelId = df.masterId\nWHERE "
    "df.isNamed=1 AND ma.uuid = ?";

// People are person keywords too, so they reach writers that only know keywords; their ids stay
// clear of the library's own keyword ids.
constexpr std::int64_t kPersonKeywordIdBase = std::int64_t{1} << 48;

// Used in descriptions, where a missing text prints as "Unset" and an empty one stays empty.
std::string unsetOr(const std::optional<std::string>& text) { return text.value_or("Unset"); }

// Faces name their person by face key: a person row without a uuid is named by its key.
std::string personUuid(std::optional<std::string> uuid, std::int64_t faceKey) {
  // An empty uuid counts as missing. A row with face key 12 and no uuid becomes "RKFaceName-12",
  // and personOfFace has to arrive at the same text for its faces to find the person.
  if (uuid && !uuid->empty()) return *uuid;
  return "RKFaceName-" + std::to_string(faceKey);
}

// A face Aperture found but nobody named has a face key without a row of names: it stays a region of
// its photo, of a person id no person has, as Lightroom's unnamed regions are read.
std::string unnamedFaceUuid(const Row& row) {
  // Built from the row id of the face, not its face key, so two unnamed faces in one photo keep
  // different ids.
  return "unnamed-" + std::to_string(integerOf(row, "modelId").value_or(0));
}

// The person of a face row joined to its RKFaceName row; none for a face of no person row.
std::optional<std::string> personOfFace(const Row& row) {
  if (auto uuid = textOf(row, "uuid"); uuid && !uuid->empty()) return uuid;
  const auto key = integerOf(row, "faceKey");
  // The face key comes from the face row and is there even when the join found nobody, so the name
  // is what shows that a person row exists.
  if (!key || !textOf(row, "name")) return std::nullopt;
  return personUuid(std::nullopt, *key);
}

// An empty optional compares unequal to each of the three numbers, so it yields 0 and is not
// dereferenced. Other angles, such as 45 or 360, also become 0.
int rotationDegrees(std::optional<int> rotation) {
  return rotation == 90 || rotation == 180 || rotation == 270 ? *rotation : 0;
}

std::optional<core::CGRect> rectOf(const Row& row) {
  const auto tlx = realOf(row, "topLeftX"), tly = realOf(row, "topLeftY");
  const auto trx = realOf(row, "topRightX"), try_ = realOf(row, "topRightY");
  const auto blx = realOf(row, "bottomLeftX"), bly = realOf(row, "bottomLeftY");
  const auto brx = realOf(row, "bottomRightX"), bry = realOf(row, "bottomRightY");
  // One missing corner value is enough to give no rectangle, and the callers then leave the face
  // out.
  if (!tlx || !tly || !trx || !try_ || !blx || !bly || !brx || !bry) return std::nullopt;
  return apertureFaceRect(*tlx, *tly, *trx, *try_, *blx, *bly, *brx, *bry);
}

// Logs at once but returns the error instead of throwing it, so the throw stays visible at the
// call and the log line is written even if a caller swallows the exception.
CatalogError facesError(CatalogError::Case errorCase, const std::string& message) {
  TREMOLINE_KIT_LOG(LogLevel::severe, message);
  return CatalogError(errorCase, message);
}

// Without the faces database the error says only that; the log line says which database it was.
CatalogError noFacesDatabase(CatalogError::Case errorCase, const char* line) {
  TREMOLINE_KIT_LOG(LogLevel::severe, line);
  return CatalogError(errorCase, "Database could not be opened.");
}

}  // namespace

std::string ApertureFaceDefinition::description() const {
  return "Aperture Face: uuid=" + uuid_ + " name=" + name_ + " full name=" + unsetOr(fullName_) +
         " email=" + unsetOr(email_);
}

std::string ApertureFaceDefinition::debugDescription() const {
  return "Aperture Face: name=" + name_ + " full name=" + unsetOr(fullName_) + " email=" + unsetOr(email_);
}

// A face without a confidence prints -1.000000, so the text can't be told from a stored -1.
std::string ApertureDetectedFace::description() const {
  return "Aperture Detected Face: masterId=" + masterId_ + " faceUuid=" + faceUuid_ +
         " rect=" + rect_.formattedWithPrecision(0.001) + " \u299E=" + std::to_string(rotation_) +
         " confidence=" + std::to_string(confidence_.value_or(-1.0));
}

// Gives the upright box around the four corners, which may themselves be tilted. Corners (0.2,
// 0.1), (0.4, 0.3), (0.0, 0.3) and (0.2, 0.5) give origin (0.0, 0.1) and size 0.4 x 0.4. No corner
// is assumed to be the smallest, so the order of the corners doesn't matter.
std::optional<core::CGRect> apertureFaceRect(double topLeftX, double topLeftY, double topRightX, double topRightY,
                                             double bottomLeftX, double bottomLeftY, double bottomRightX,
                                             double bottomRightY) {
  const double xs[] = {topLeftX, topRightX, bottomLeftX, bottomRightX};
  const double ys[] = {topLeftY, topRightY, bottomLeftY, bottomRightY};
  // Has to precede the search for the extremes: comparisons with NaN are false, so the minimum and
  // maximum would depend on where the NaN stands.
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return std::nullopt;
  }
  const auto [minX, maxX] = std::minmax_element(std::begin(xs), std::end(xs));
  const auto [minY, maxY] = std::minmax_element(std::begin(ys), std::end(ys));
  return core::CGRect(*minX, *minY, *maxX - *minX, *maxY - *minY);
}

// ---- People ----------------------------------------------------------------------------------

void ApertureCatalogHelper::buildFaces() {
  // photoFaces_ doubles as the mark that the build is complete. It is set at the very end, so a
  // build that throws is tried again on the next request.
  if (photoFaces_) return;
  if (!faces_) {
    // Not kept: every request reports the missing database.
    throw noFacesDatabase(CatalogError::Case::cannotAccessFaces,
                          "Failed to open the Faces.apdb database. Returning an empty list of faces.");
  }
  // Everything is gathered in locals first, so a failed read leaves the members as they were.
  std::map<std::string, std::shared_ptr<ApertureFaceDefinition>> people;
  std::map<std::int64_t, std::string> byKey;
  std::set<std::int64_t> used;
  std::vector<std::pair<std::int64_t, NamedPerson>> inRowOrder;
  try {
    faces_->forEachRow(kFaceNamesQuery, {}, [&](const Row& row) {
      const auto name = textOf(row, "name");
      const auto key = integerOf(row, "faceKey");
      // A row without a name or key makes no person and gets no entry in the key map, so
      // detectedFaceUuids passes over its key.
      if (!name || !key) return;
      const auto uuid = personUuid(textOf(row, "uuid"), *key);
      people[uuid] =
          std::make_shared<ApertureFaceDefinition>(uuid, *name, textOf(row, "fullName"), textOf(row, "email"), *key);
      byKey[*key] = uuid;
      // A row without a modelId is sorted by its face key instead.
      inRowOrder.push_back({integerOf(row, "modelId").value_or(*key), {uuid, *name}});
    });
    // Collects the keys that still have a face neither ignored nor rejected; the person keywords
    // below are marked with it.
    faces_->forEachRow(kUsedFaceKeysQuery, {}, [&](const Row& row) {
      if (auto key = integerOf(row, "faceKey")) used.insert(*key);
    });
  } catch (const std::exception& error) {
    // A failed read is not kept as an empty list: the next request reads again.
    throw facesError(CatalogError::Case::cannotAccessFaces, "Unable to retrieve the faces of the Aperture catalog '" +
                                                                catalogFileName() + "' : " + error.what());
  }
  // The query has no ORDER BY, so this sort is what gives namesOfPeopleApart its people in a
  // repeatable order. Rows of equal id keep the order they were read in.
  std::stable_sort(inRowOrder.begin(), inRowOrder.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NamedPerson> named;
  for (const auto& entry : inRowOrder) named.push_back(entry.second);
  std::vector<Loss> losses;
  for (const auto& [uuid, distinct] : namesOfPeopleApart(named)) {
    // This reference points into the object that the assignment below replaces, so the loss must
    // be recorded before it and the reference not used after it.
    const auto& person = *people[uuid];
    losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::face, distinct,
                      personRenamedMessage(person.name(), distinct, person.fullName())});
    // The definition is replaced by a copy that differs in its name alone; uuid and face key stay,
    // so the key map and the sort order of people remain valid.
    people[uuid] =
        std::make_shared<ApertureFaceDefinition>(uuid, distinct, person.fullName(), person.email(), person.faceKey());
  }
  {
    // The losses are complete before the lock is taken, which keeps it held for just the move.
    std::lock_guard lock(lossesMutex_);
    faceLosses_ = std::move(losses);
  }
  personKeywordIds_.clear();
  for (const auto& entry : people) {
    const auto& person = *entry.second;
    // The id is the base plus the face key: key 7 gives 281474976710656 + 7 = 281474976710663. The
    // name used is the one already made distinct, so keywords and people agree.
    CatalogKeyword keyword(kPersonKeywordIdBase + person.faceKey(), person.uuid(), person.name(), std::nullopt,
                           person.name(), used.contains(person.faceKey()), CatalogKeywordType::person);
    keywords_->add(keyword);
    // Keyed by the person's uuid, because personKeywords starts from the uuids that
    // detectedFaceUuids returns.
    personKeywordIds_[person.uuid()] = keyword.id;
  }
  facesUuid_ = std::move(byKey);
  // Must stay the last step, since from here on buildFaces returns at once and the key map and
  // keyword ids are taken as ready.
  photoFaces_ = std::move(people);
}

// The list follows the order of the uuids, which are the keys of the map, not the order of names
// or rows.
std::vector<FaceDefinitionPtr> ApertureCatalogHelper::people() {
  buildFaces();
  std::vector<FaceDefinitionPtr> out;
  for (const auto& entry : *photoFaces_) out.push_back(entry.second);
  return out;
}

// ---- Detected faces --------------------------------------------------------------------------

std::vector<DetectedFacePtr> ApertureCatalogHelper::detectedFaces() {
  // The rows are matched against masterMap_, so the masters must be loaded before the query runs.
  // buildFaces is not needed: each row brings its person's uuid and name through the join.
  buildMasters();
  if (!faces_)
    throw noFacesDatabase(CatalogError::Case::cannotAccessDetectedFaces, "Failed to open the Faces.apdb database.");
  std::vector<DetectedFacePtr> out;
  try {
    faces_->forEachRow(kAllFacesQuery, {}, [&](const Row& row) {
      const auto masterUuid = textOf(row, "masterUuid");
      const auto person = personOfFace(row);
      const auto rect = rectOf(row);
      // A face without a master or a complete rectangle is dropped on its own, and the others are
      // still returned.
      if (!masterUuid || !rect) return;
      const auto master = masterMap_->find(*masterUuid);
      if (master == masterMap_->end()) return;
      // The rotation is not part of the face row; it is taken from the master the face belongs to.
      out.push_back(std::make_shared<ApertureDetectedFace>(*masterUuid, person.value_or(unnamedFaceUuid(row)), *rect,
                                                           rotationDegrees(master->second->rotation),
                                                           realOf(row, "confidence")));
    });
  } catch (const std::exception& error) {
    // A failure partway through discards the faces gathered so far, so a caller never gets a
    // partial list.
    throw facesError(
        CatalogError::Case::cannotAccessDetectedFaces,
        "Unable to retrieve the faces of the Aperture catalog '" + catalogFileName() + "' : " + error.what());
  }
  return out;
}

// Takes an id of the form master uuid, bar, face uuid, split at the first bar: "M1|P7" looks for
// face P7 in master M1. A missing bar, an unknown master or an unmatched face gives null, but a
// missing faces database still throws. If a person appears twice in the photo, the first row read
// is returned.
DetectedFacePtr ApertureCatalogHelper::detectedFace(const std::string& withUuid) {
  const auto bar = withUuid.find('|');
  if (bar == std::string::npos) return nullptr;
  const auto found = master(withUuid.substr(0, bar));
  if (!found) return nullptr;
  for (const auto& face : detectedFaces(*found)) {
    if (face->faceUuid() == withUuid.substr(bar + 1)) return face;
  }
  return nullptr;
}

// Accepts the ids of people, not the "unnamed-" ids given to faces without a person, which end in
// the exception below. A missing faces database already surfaces in buildFaces, as
// cannotAccessFaces and not cannotAccessDetectedFaces.
std::vector<DetectedFacePtr> ApertureCatalogHelper::detectedFaces(const std::string& forId) {
  buildFaces();
  const auto person = photoFaces_->find(forId);
  if (person == photoFaces_->end()) {
    throw CatalogError(CatalogError::Case::unexpectedFaceDefinition, "No Aperture face with uuid " + forId);
  }
  buildMasters();
  std::vector<DetectedFacePtr> out;
  try {
    // The query goes by face key, the value the face rows carry; the uuid alone would find nothing
    // there.
    faces_->forEachRow(kFacesOfPersonQuery, {person->second->faceKey()}, [&](const Row& row) {
      const auto masterUuid = textOf(row, "masterUuid");
      const auto rect = rectOf(row);
      if (!masterUuid || !rect) return;
      // Faces of masters the library does not list (in the trash) are left out.
      const auto master = masterMap_->find(*masterUuid);
      if (master == masterMap_->end()) return;
      out.push_back(std::make_shared<ApertureDetectedFace>(
          *masterUuid, forId, *rect, rotationDegrees(master->second->rotation), realOf(row, "confidence")));
    });
  } catch (const std::exception& error) {
    throw facesError(
        CatalogError::Case::cannotAccessDetectedFaces,
        "Unable to retrieve the faces of the Aperture catalog '" + catalogFileName() + "' : " + error.what());
  }
  return out;
}

std::vector<DetectedFacePtr> ApertureCatalogHelper::detectedFaces(const MasterDefinition& inMaster) {
  if (!faces_)
    throw noFacesDatabase(CatalogError::Case::cannotAccessDetectedFaces, "Failed to open the Faces.apdb database.");
  // A master of another class has no Aperture rotation to offer, so its faces are reported with 0
  // degrees.
  const auto* aperture = dynamic_cast<const ApertureMasterDefinition*>(&inMaster);
  const int rotation = rotationDegrees(aperture ? aperture->rotation : std::nullopt);
  std::vector<DetectedFacePtr> out;
  try {
    // The rows are not checked against masterMap_, since the caller already holds the master; this
    // overload therefore works without buildMasters.
    faces_->forEachRow(kFacesOfMasterQuery, {inMaster.uuid()}, [&](const Row& row) {
      const auto person = personOfFace(row);
      const auto rect = rectOf(row);
      if (!rect) return;
      out.push_back(std::make_shared<ApertureDetectedFace>(inMaster.uuid(), person.value_or(unnamedFaceUuid(row)),
                                                           *rect, rotation, realOf(row, "confidence")));
    });
  } catch (const std::exception& error) {
    throw facesError(
        CatalogError::Case::cannotAccessDetectedFaces,
        "Unable to retrieve the faces of the Aperture catalog '" + catalogFileName() + "' : " + error.what());
  }
  return out;
}

// Lists the people named in a photo, each once and sorted by uuid. It joins two databases in
// memory: the face keys come from the library database and are turned into uuids through the map
// buildFaces made from the faces database, so buildFaces has to run first.
std::vector<std::string> ApertureCatalogHelper::detectedFaceUuids(const MasterDefinition& inMaster) {
  buildFaces();
  // A set, because several rows of one master can carry the same face key.
  std::set<std::string> found;
  try {
    read([&](Database& db) {
      // A library without this table gives an empty list instead of an error.
      if (!db.hasTable("RKVersionFaceContent")) return;
      db.forEachRow(kNamedInMasterQuery, {inMaster.uuid()}, [&](const Row& row) {
        const auto key = integerOf(row, "faceKey");
        if (!key) return;
        if (const auto uuid = facesUuid_.find(*key); uuid != facesUuid_.end()) found.insert(uuid->second);
      });
    });
  } catch (const std::exception& error) {
    throw facesError(
        CatalogError::Case::cannotAccessDetectedFaces,
        "Unable to retrieve the faces of the Aperture catalog '" + catalogFileName() + "' : " + error.what());
  }
  return {found.begin(), found.end()};
}

std::vector<CatalogKeyword> ApertureCatalogHelper::personKeywords(const std::string& masterUuid) {
  std::vector<CatalogKeyword> out;
  // Returns before detectedFaceUuids is reached, which would otherwise log a severe line and throw
  // for each photo of a library without a faces database.
  if (!faces_) return out;
  const auto found = master(masterUuid);
  if (!found) return out;
  try {
    // This call also runs buildFaces, which fills personKeywordIds_ and keywords_, so the lookups
    // below depend on it coming first.
    for (const auto& uuid : detectedFaceUuids(*found)) {
      const auto id = personKeywordIds_.find(uuid);
      if (id == personKeywordIds_.end()) continue;
      if (auto keyword = keywords_->keyword(id->second)) out.push_back(*keyword);
    }
  } catch (const std::exception&) {
    // Without readable faces a photo has no person keywords; the faces list reports the failure.
  }
  return out;
}

}  // namespace tremoline::kit
