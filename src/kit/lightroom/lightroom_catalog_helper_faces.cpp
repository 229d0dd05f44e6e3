// The Lightroom reader's people and detected faces.

#include <algorithm>
#include <set>

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_queries.h"

namespace tremoline::kit {

namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

// ---- Faces ---------------------------------------------------------------------------------

void LightroomCatalogHelper::buildFacesIfNeeded() {
  // An engaged photoFaces_ marks the people as already queried. A catalog without named people
  // leaves an engaged, empty map, so it is not queried again on the next call.
  if (photoFaces_) return;
  photoFaces_.emplace();
  try {
    read([&](Database& db) {
      db.forEachRow(q::kPeopleQuery, {}, [&](const Row& row) {
        const auto uuid = optionalColumn<std::string>(row, "id_global");
        const auto name = optionalText(row, "name");
        if (!uuid || !name) return;
        photoFaces_->insert_or_assign(
            *uuid, LightroomFaceDefinition(*uuid, *name, *name, std::nullopt,
                                           requireColumn<std::int64_t>(row, "id_local", "AgLibraryKeyword")));
      });
    });
  } catch (const std::exception& error) {
    const std::string message =
        "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what();
    TREMOLINE_KIT_LOG(LogLevel::severe, message);
    throw CatalogError(CatalogError::Case::cannotAccessFaces, message);
  }
}

// The order is that of the photoFaces_ map, not that of the query's rows. The entries are copied,
// so a caller may change them without touching the cache.
std::vector<LightroomFaceDefinition> LightroomCatalogHelper::faces() {
  buildFacesIfNeeded();
  std::vector<LightroomFaceDefinition> result;
  // Dereferencing is valid here because buildFacesIfNeeded either leaves the optional engaged or
  // throws.
  for (const auto& [uuid, face] : *photoFaces_) result.push_back(face);
  return result;
}

std::optional<LightroomFaceDefinition> LightroomCatalogHelper::face(const std::string& withUuid) {
  buildFacesIfNeeded();
  const auto it = photoFaces_->find(withUuid);
  if (it == photoFaces_->end()) return std::nullopt;
  return it->second;
}

// Shared by the unnamed faces and the faces of one person: the caller gives the query and how a
// row yields its face id. Whatever the query, its rows must carry the eight corner columns and
// versionUuid under these names, or they are skipped.
std::vector<DetectedFacePtr> LightroomCatalogHelper::readDetectedFaces(
    std::string_view query, const core::db::StatementArguments& arguments,
    const std::function<std::string(const Row&)>& faceIdOf) {
  std::vector<DetectedFacePtr> result;
  // A catalog without the face tables has no faces, which is no error: the query would fail on the
  // absent tables.
  if (!hasFaceTables_) return result;
  try {
    read([&](Database& db) {
      db.forEachRow(query, arguments, [&](const Row& row) {
        // The trailing underscore in try_ is needed because try is a keyword.
        const auto tlx = numberColumn(row, "tl_x"), tly = numberColumn(row, "tl_y"), trx = numberColumn(row, "tr_x"),
                   try_ = numberColumn(row, "tr_y"), blx = numberColumn(row, "bl_x"), bly = numberColumn(row, "bl_y"),
                   brx = numberColumn(row, "br_x"), bry = numberColumn(row, "br_y");
        const auto version = optionalColumn<std::string>(row, "versionUuid");
        // This tests presence, not value: a corner at 0 is kept, while a row lacking one
        // coordinate or its version is dropped and the others are still read.
        if (!tlx || !tly || !trx || !try_ || !blx || !bly || !brx || !bry || !version) return;
        // All eight coordinates must be present, yet five are enough to make the face. It may
        // still come back empty, and the row then adds nothing.
        if (auto face = makeDetectedFace(*version, faceIdOf(row), *tlx, *trx, *bly, *try_, *bry,
                                         optionalColumn<std::string>(row, "imageOrientation"))) {
          result.push_back(std::make_shared<LightroomDetectedFace>(std::move(*face)));
        }
      });
    });
  } catch (const std::exception& error) {
    const std::string message =
        "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what();
    TREMOLINE_KIT_LOG(LogLevel::severe, message);
    throw CatalogError(CatalogError::Case::cannotAccessDetectedFaces, message);
  }
  return result;
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::unnamedDetectedFaces() {
  return readDetectedFaces(q::kUnnamedFacesQuery, {}, [](const Row& row) {
    // A row with id_local 42 gets the face id "unnamed-42", and one without an id gets
    // "unnamed-0".
    return "unnamed-" + std::to_string(optionalColumn<std::int64_t>(row, "id_local").value_or(0));
  });
}

std::vector<std::string> LightroomCatalogHelper::versionsWithUnnamedFaces() {
  std::vector<std::string> versions;
  // The set only tells repeats apart, while the vector keeps the order of first appearance: faces
  // in versions A, B, A give A, B.
  std::set<std::string> seen;
  // A failed read throws before the loop gets its first face, so the caller then receives an empty
  // list rather than an exception.
  try {
    for (const auto& face : unnamedDetectedFaces())
      if (const auto* region = dynamic_cast<const LightroomDetectedFace*>(face.get()))
        if (seen.insert(region->versionId()).second) versions.push_back(region->versionId());
  } catch (const CatalogError&) {
    // logged where read
  }
  return versions;
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces(const LightroomFaceDefinition& forFace) {
  // The person's keyword is bound to the query, and each face found takes the person's uuid as its
  // face id, which leads back to face().
  return readDetectedFaces(q::kFacesOfPersonQuery, {forFace.keywordTag},
                           [&forFace](const Row&) { return forFace.uuid; });
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces() {
  // No query runs here: the list is new, but its pointers share the faces held in facesByVersion_.
  return {facesByVersion_.begin(), facesByVersion_.end()};
}

std::pair<std::vector<std::shared_ptr<LightroomDetectedFace>>::const_iterator,
          std::vector<std::shared_ptr<LightroomDetectedFace>>::const_iterator>
LightroomCatalogHelper::facesOfVersion(std::string_view versionUuid) const {
  const PackedUuidText key(versionUuid);
  // Both searches need facesByVersion_ sorted by _versionId under this same compare. With versions
  // A, B, B, C and key B, the range runs from index 1 up to, but not including, 3. An absent
  // version gives two equal iterators. They hold only until the vector changes.
  const auto first =
      std::lower_bound(facesByVersion_.begin(), facesByVersion_.end(), key,
                       [](const auto& face, const PackedUuidText& k) { return compare(face->_versionId, k) < 0; });
  const auto last = std::upper_bound(first, facesByVersion_.end(), key, [](const PackedUuidText& k, const auto& face) {
    return compare(k, face->_versionId) < 0;
  });
  return {first, last};
}

DetectedFacePtr LightroomCatalogHelper::detectedFace(const std::string& withUuid) {
  // The text before the first bar is the version's uuid, so only that version's faces are
  // searched. An id without a bar gives null at once.
  const auto bar = withUuid.find('|');
  if (bar == std::string::npos) return nullptr;
  const auto [first, last] = facesOfVersion(std::string_view(withUuid).substr(0, bar));
  for (auto it = first; it != last; ++it) {
    // A version can hold several faces, so the whole id is compared, not just the part before the
    // bar.
    if ((*it)->uuid() == withUuid) return *it;
  }
  return nullptr;
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces(const std::string& forId) {
  const auto person = face(forId);
  // An unknown person gives an empty list, but a failure to read the people or their faces still
  // throws.
  if (!person) return {};
  return detectedFaces(*person);
}

std::vector<DetectedFacePtr> LightroomCatalogHelper::detectedFaces(const VersionDefinition& inVersion) {
  const auto [first, last] = facesOfVersion(inVersion.uuid());
  return {first, last};
}

std::vector<std::string> LightroomCatalogHelper::detectedFaceUuids(const VersionDefinition& version) {
  // The query below needs modelId, which is reached through the Lightroom type. The check comes
  // first, so a foreign version throws even when the catalog has no face tables.
  const auto* lightroom = dynamic_cast<const LightroomVersionDefinition*>(&version);
  if (!lightroom) {
    throw CatalogAPIError(CatalogAPIError::Case::unexpectedObjectPassedToCatalogAPI,
                          "the version " + version.uuid() + " is not a version of a Lightroom catalog");
  }
  const auto& inVersion = *lightroom;
  std::vector<std::string> result;
  if (!hasFaceTables_) return result;
  // When the people of the versions are already in memory they answer alone, even with an empty
  // list. Otherwise one query runs for this version.
  if (peopleOfVersionsKnown_) {
    const PackedUuidText key(inVersion.uuid());
    // The pairs must be sorted by version: the search finds the first one and the loop stops at
    // the next version.
    auto it = std::lower_bound(peopleOfVersions_.begin(), peopleOfVersions_.end(), key,
                               [](const auto& entry, const PackedUuidText& k) { return compare(entry.first, k) < 0; });
    for (; it != peopleOfVersions_.end() && compare(it->first, key) == 0; ++it) {
      auto person = it->second.text();
      // A person detected twice in a photo is listed once, at the first place: P, Q, P gives P, Q.
      if (std::find(result.begin(), result.end(), person) == result.end()) result.push_back(std::move(person));
    }
    return result;
  }
  try {
    read([&](Database& db) {
      db.forEachRow(q::kFaceNamesOfVersionQuery, {inVersion.modelId}, [&](const Row& row) {
        if (const auto uuid = optionalColumn<std::string>(row, "uuid")) result.push_back(*uuid);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the face names of the Lightroom catalog '" +
                                            catalogFileName() + "' : " + error.what());
    throw CatalogError(
        CatalogError::Case::cannotAccessDetectedFaces,
        "Unable to retrieve the faces of the Lightroom catalog '" + catalogFileName() + "' : " + error.what());
  }
  return result;
}

}  // namespace tremoline::kit
