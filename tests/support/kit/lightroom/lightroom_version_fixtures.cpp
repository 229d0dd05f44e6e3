/*
 * Answers a catalog reader's questions from lists held in memory, without a catalog file. Masters
 * and versions are handed out as the shared objects given to the constructor, while faces are made
 * on request for the versions named there.
 */
#include "support/kit/lightroom/lightroom_version_fixtures.h"

#include <utility>

namespace tremoline::kit::testing {
namespace {

// Faces differ in their id alone; box, confidence and rotation are fixed.
struct FixtureFace final : DetectedFace {
  std::string id;
  std::string faceUuid() const override { return id; }
  core::CGRect rect() const override { return {0.25, 0.25, 0.5, 0.5}; }
  std::optional<double> confidence() const override { return 1.0; }
  int rotation() const override { return 0; }
};

}  // namespace

FixtureFaceReader::FixtureFaceReader(std::vector<MasterDefinitionPtr> masters,
                                     std::vector<VersionDefinitionPtr> versions,
                                     std::set<std::string> versionsWithFaces)
    : masters_(std::move(masters)), versions_(std::move(versions)), versionsWithFaces_(std::move(versionsWithFaces)) {}

std::set<std::string> FixtureFaceReader::masterIds() {
  std::set<std::string> ids;
  for (const auto& m : masters_) ids.insert(m->uuid());
  return ids;
}

// An unknown id gives a null pointer, and of two masters with the same uuid the first is returned.
MasterDefinitionPtr FixtureFaceReader::master(const std::string& forId) {
  for (const auto& m : masters_) {
    if (m->uuid() == forId) return m;
  }
  return nullptr;
}

std::set<std::string> FixtureFaceReader::versionIds() {
  std::set<std::string> ids;
  for (const auto& v : versions_) ids.insert(v->uuid());
  return ids;
}

// The optional is always filled: a master without versions gets an empty list, not nullopt.
std::optional<std::vector<VersionDefinitionPtr>> FixtureFaceReader::versions(const MasterDefinition& forMaster) {
  std::vector<VersionDefinitionPtr> out;
  for (const auto& v : versions_) {
    if (v->masterUuid() == forMaster.uuid()) out.push_back(v);
  }
  return out;
}

VersionDefinitionPtr FixtureFaceReader::version(const std::string& forId) {
  for (const auto& v : versions_) {
    if (v->uuid() == forId) return v;
  }
  return nullptr;
}

// Each call makes a new object, but its id comes from the version, so "V1" gives "F-V1" every
// time. Compare faces by uuid, not by pointer.
std::vector<DetectedFacePtr> FixtureFaceReader::detectedFaces(const VersionDefinition& inVersion) {
  if (!versionsWithFaces_.count(inVersion.uuid())) return {};
  auto face = std::make_shared<FixtureFace>();
  face->id = "F-" + inVersion.uuid();
  return {face};
}

// Derived from detectedFaces, so the two cannot disagree.
std::vector<std::string> FixtureFaceReader::detectedFaceUuids(const VersionDefinition& inVersion) {
  std::vector<std::string> ids;
  for (const auto& face : detectedFaces(inVersion)) ids.push_back(face->faceUuid());
  return ids;
}

}  // namespace tremoline::kit::testing
