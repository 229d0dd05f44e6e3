/*
 * Turns images, files and ready-made hashes into signatures and keeps them in an index that finds
 * the known images nearest to a query. The base helper does the hashing and passes its own add
 * overloads on to the virtual add of a single signature. The subclass keeps a map keyed by uuid as
 * the master record and searches a snapshot list copied from it. Bulk adds and removals drop the
 * snapshot, the next query rebuilds it, and incremental adds extend it when it exists. One shared
 * mutex guards all three members: reads share it, changes and rebuilds take it alone.
 */
#include "core/imaging/image_similarity.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <random>

#include "core/imaging/imaging_log.h"

namespace tremoline::core {

using platform::LogLevel;

// Each thread has its own generator, so calls need no lock. Two 64-bit draws fill the 16 bytes.
std::string makeUUIDString() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  uint8_t bytes[16];
  for (int i = 0; i < 16; i += 8) {
    const uint64_t v = engine();
    for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // Sets the version and variant bits while the remaining bits stay random: 0xA7 in byte 6 becomes
  // 0x47, and 0xFF in byte 8 becomes 0xBF.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0xF];
  }
  return text;
}

std::string ImageSignature::description() const {
  std::string text = "Signature id:" + std::to_string(imageId) + " hash:" + std::to_string(hash) + " data:" + uuid;
  if (sourceId) text += " source:" + std::to_string(*sourceId);
  return text;
}

// Compares the hashes alone; ids, uuid and source play no part. Both hashes must come from the
// same algorithm, which is not checked here.
double ImageSignature::distance(const ImageSignature& to) const {
  return static_cast<double>(ImageHashing::shared().distance(hash, to.hash));
}

std::optional<ImageSignature> ImageSimilarityHelper::makeSignature(std::optional<int64_t> imageId,
                                                                   const DravonHashes& hashes,
                                                                   std::optional<int64_t> sourceId) const {
  if (!imageId) return std::nullopt;
  auto signature = makeSignature(makeUUIDString(), hashes, sourceId);
  // The overload taking a uuid leaves imageId at 0, so the real id is filled in here.
  if (signature) signature->imageId = *imageId;
  return signature;
}

std::optional<ImageSignature> ImageSimilarityHelper::makeSignature(const std::string& uuid, const DravonHashes& hashes,
                                                                   std::optional<int64_t> sourceId) const {
  std::optional<int64_t> hash;
  // Picks the hash that matches this helper's type, since a distance between different kinds of
  // hash means nothing. Any other type gives no signature.
  switch (type()) {
    case kAverageHash:
      hash = hashes.aHash;
      break;
    case kDifferenceHash:
      hash = hashes.dHash;
      break;
    case kDCTHash:
      hash = hashes.pHash;
      break;
    default:
      return std::nullopt;
  }
  if (!hash) return std::nullopt;
  return ImageSignature{0, *hash, uuid, sourceId};
}

std::optional<ImageSignature> ImageSimilarityHelper::makeSignature(const CGImage& image, int64_t imageId,
                                                                   std::optional<int64_t> sourceId) const {
  auto hash = ImageHashing::shared().hash(image, type());
  if (!hash) return std::nullopt;
  return ImageSignature{imageId, *hash, makeUUIDString(), sourceId};
}

namespace {
std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}
std::string lastPathComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::optional<ImageSignature> ImageSimilarityHelper::makeSignatureForFile(const std::string& filePath, int64_t imageId,
                                                                          std::optional<int64_t> sourceId) const {
  auto bytes = readFile(filePath);
  if (!bytes) return std::nullopt;
  // The file name serves as the uuid, so /a/x.jpg and /b/x.jpg get the same one, and in the map
  // the later add replaces the earlier.
  return ImageSignature{imageId, ImageHashing::shared().hash(*bytes, type()), lastPathComponent(filePath), sourceId};
}

void ImageSimilarityHelper::add(int64_t imageId, int64_t hash, const std::string& uuid,
                                std::optional<int64_t> sourceId) {
  add(ImageSignature{imageId, hash, uuid, sourceId}, true);
}

void ImageSimilarityHelper::add(const CGImage& image, int64_t imageId, const std::string& uuid,
                                std::optional<int64_t> sourceId) {
  auto hash = ImageHashing::shared().hash(image, type());
  if (!hash) return;
  add(ImageSignature{imageId, *hash, uuid, sourceId}, true);
}

// nextImageId belongs to the caller and carries on across calls. Starting from 10, three paths
// with the second unreadable get 10 and 11 and leave it at 12.
void ImageSimilarityHelper::add(const std::vector<std::string>& filePaths, std::optional<int64_t> sourceId,
                                int64_t& nextImageId) {
  for (const auto& path : filePaths) {
    auto bytes = readFile(path);
    if (!bytes) continue;
    add(ImageSignature{nextImageId, ImageHashing::shared().hash(*bytes, type()), lastPathComponent(path), sourceId},
        true);
    ++nextImageId;
  }
}

void ImageSimilarityHelper::add(const std::vector<CGImage>& images, std::optional<int64_t> sourceId,
                                int64_t& nextImageId) {
  for (const auto& image : images) {
    auto hash = ImageHashing::shared().hash(image, type());
    if (!hash) continue;
    add(ImageSignature{nextImageId, *hash, makeUUIDString(), sourceId}, true);
    ++nextImageId;
  }
}

ImageSimilarityHelperWithKDTree::ImageSimilarityHelperWithKDTree(HashProviderId type) : type_(type) {}

std::unique_ptr<ImageSimilarityHelperWithKDTree> ImageSimilarityHelperWithKDTree::averageHashIndex() {
  return std::make_unique<ImageSimilarityHelperWithKDTree>(kAverageHash);
}
std::unique_ptr<ImageSimilarityHelperWithKDTree> ImageSimilarityHelperWithKDTree::dctHashIndex() {
  return std::make_unique<ImageSimilarityHelperWithKDTree>(kDCTHash);
}
std::unique_ptr<ImageSimilarityHelperWithKDTree> ImageSimilarityHelperWithKDTree::differenceHashIndex() {
  return std::make_unique<ImageSimilarityHelperWithKDTree>(kDifferenceHash);
}

// The caller must hold the lock exclusively. Only the snapshot and its counter go; the map keeps
// its signatures.
void ImageSimilarityHelperWithKDTree::resetLocked() {
  imagingLog(LogLevel::debug, "Resetting the KDTree");
  tree_.reset();
  insertionCount_ = 0;
}

void ImageSimilarityHelperWithKDTree::add(const ImageSignature& signature, bool incrementally) {
  std::unique_lock lock(mutex_);
  imageHashs_[signature.uuid] = signature;
  if (incrementally) {
    // Without a snapshot there is nothing to extend; the next build picks the signature up from
    // the map. Replacing a uuid leaves its old point in the snapshot, which nearestK filters out.
    if (tree_) {
      ++insertionCount_;
      tree_->push_back(signature);
    }
  } else {
    resetLocked();
  }
}

// The whole batch goes in under one lock, so no query sees half of it. On a repeated uuid the last
// signature wins.
void ImageSimilarityHelperWithKDTree::add(const std::vector<ImageSignature>& signatures) {
  std::unique_lock lock(mutex_);
  resetLocked();
  for (const auto& s : signatures) imageHashs_[s.uuid] = s;
}

void ImageSimilarityHelperWithKDTree::removeAll() {
  std::unique_lock lock(mutex_);
  imageHashs_.clear();
  resetLocked();
}

void ImageSimilarityHelperWithKDTree::rebuild() {
  std::unique_lock lock(mutex_);
  resetLocked();
}

size_t ImageSimilarityHelperWithKDTree::removeSignatures(int64_t forSourceId) {
  // A signature without a source never matches, as an empty optional is unequal to any number.
  return removeSignatures([forSourceId](const ImageSignature& s) { return s.sourceId == forSourceId; });
}

// The predicate runs while the lock is held exclusively, so it must not call back into this
// helper. The snapshot is dropped even when nothing matched.
size_t ImageSimilarityHelperWithKDTree::removeSignatures(const std::function<bool(const ImageSignature&)>& where) {
  std::unique_lock lock(mutex_);
  const size_t before = imageHashs_.size();
  std::erase_if(imageHashs_, [&](const auto& entry) { return where(entry.second); });
  const size_t removed = before - imageHashs_.size();
  resetLocked();
  return removed;
}

size_t ImageSimilarityHelperWithKDTree::count() const {
  std::shared_lock lock(mutex_);
  return imageHashs_.size();
}

size_t ImageSimilarityHelperWithKDTree::insertionCount() const {
  std::shared_lock lock(mutex_);
  return insertionCount_;
}

std::optional<ImageSignature> ImageSimilarityHelperWithKDTree::signature(const std::string& forUUID) const {
  std::shared_lock lock(mutex_);
  auto it = imageHashs_.find(forUUID);
  if (it == imageHashs_.end()) return std::nullopt;
  return it->second;
}

void ImageSimilarityHelperWithKDTree::buildIfNeeded(const char* operation) {
  {
    // The usual case needs just the shared lock. That lock cannot be upgraded, so it is released
    // first, and the second check covers another thread having built the snapshot in between.
    std::shared_lock lock(mutex_);
    if (tree_) return;
  }
  std::unique_lock lock(mutex_);
  if (tree_) return;
  const size_t n = imageHashs_.size();
  imagingLogger().log(LogLevel::debug, "Rebuilding the KDTree from " + std::to_string(n) + " data points",
                      platform::LogSite{operation, __FILE__, __LINE__});
  std::vector<ImageSignature> points;
  points.reserve(n);
  for (const auto& [uuid, s] : imageHashs_) points.push_back(s);
  tree_ = std::move(points);
  insertionCount_ = 0;
}

std::optional<std::vector<ImageSignature>> ImageSimilarityHelperWithKDTree::nearestK(
    size_t number, const std::optional<ImageSignature>& to, const std::function<bool(const ImageSignature&)>& where) {
  // No query gives nullopt, while a query without matches gives an empty list.
  if (!to) return std::nullopt;
  buildIfNeeded("nearestK(number:to:where:)");
  std::shared_lock lock(mutex_);
  // buildIfNeeded has released its lock, so a change may drop the snapshot again before the shared
  // lock is taken; the result is then nullopt.
  if (!tree_) return std::nullopt;
  // Later insertions of a uuid supersede older points until the next build.
  std::map<std::string, const ImageSignature*> latest;
  // The pointers lead into the snapshot and stay valid while the shared lock is held.
  for (const auto& s : *tree_) latest[s.uuid] = &s;
  std::vector<std::pair<double, ImageSignature>> candidates;
  for (const auto& [uuid, s] : latest) {
    if (where(*s)) candidates.emplace_back(to->distance(*s), *s);
  }
  // Candidates arrive in uuid order and the stable sort keeps that order for ties: distances 3, 1,
  // 1 for a, b, c give b, c, a, and a number of 2 returns b and c.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ImageSignature> result;
  for (size_t i = 0; i < candidates.size() && i < number; ++i) result.push_back(candidates[i].second);
  return result;
}

std::optional<std::vector<ImageSignature>> ImageSimilarityHelperWithKDTree::nearestK(
    size_t number, const std::optional<ImageSignature>& to, double radius) {
  if (!to) return std::nullopt;
  const ImageSignature query = *to;
  return nearestK(number, to, [&](const ImageSignature& s) { return query.distance(s) < radius; });
}

std::optional<std::vector<ImageSignature>> ImageSimilarityHelperWithKDTree::allPoints(
    double within, const std::optional<ImageSignature>& of) {
  if (!of) return std::nullopt;
  const ImageSignature query = *of;
  // Inclusive, unlike the radius search: a limit of 0 still finds signatures at distance 0, which
  // identicalSignatures relies on.
  return nearestK(std::numeric_limits<size_t>::max(), of,
                  [&](const ImageSignature& s) { return query.distance(s) <= within; });
}

std::optional<std::vector<ImageSignature>> ImageSimilarityHelperWithKDTree::identicalSignatures(
    const std::optional<ImageSignature>& to) {
  return allPoints(0, to);
}

std::string ImageSimilarityHelperWithKDTree::description() const {
  std::shared_lock lock(mutex_);
  std::string text = "Similarity helper for hash: " + std::to_string(type_);
  for (const auto& [uuid, s] : imageHashs_) text += "\n" + s.description();
  return text;
}

}  // namespace tremoline::core
