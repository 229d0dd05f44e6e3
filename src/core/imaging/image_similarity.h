#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/imaging/image_hashing.h"

namespace tremoline::core {

/// A perceptual hash of one known image.
struct ImageSignature {
  int64_t imageId = 0;
  int64_t hash = 0;
  std::string uuid;
  std::optional<int64_t> sourceId;

  bool operator==(const ImageSignature&) const = default;
  bool operator<(const ImageSignature& o) const { return uuid < o.uuid; }
  bool operator<=(const ImageSignature& o) const { return uuid <= o.uuid; }
  bool operator>(const ImageSignature& o) const { return uuid > o.uuid; }
  bool operator>=(const ImageSignature& o) const { return uuid >= o.uuid; }
  /// "Signature id:5 hash:9 data:a" with " source:N" when there is a source.
  std::string description() const;
  /// The hash distance to another signature.
  double distance(const ImageSignature& to) const;
};

/// An index of image signatures answering which known images look like a given one.
class ImageSimilarityHelper {
 public:
  virtual ~ImageSimilarityHelper() = default;

  virtual HashProviderId type() const = 0;
  virtual void add(const ImageSignature& signature, bool incrementally) = 0;
  virtual void add(const std::vector<ImageSignature>& signatures) = 0;
  virtual void removeAll() = 0;
  virtual void rebuild() = 0;
  virtual size_t removeSignatures(int64_t forSourceId) = 0;
  virtual size_t removeSignatures(const std::function<bool(const ImageSignature&)>& where) = 0;
  virtual size_t count() const = 0;
  /// The nearest signatures whose distance to the query is strictly below the radius.
  virtual std::optional<std::vector<ImageSignature>> nearestK(size_t number, const std::optional<ImageSignature>& to,
                                                              double radius) = 0;

  std::optional<ImageSignature> makeSignature(std::optional<int64_t> imageId, const DravonHashes& hashes,
                                              std::optional<int64_t> sourceId) const;
  std::optional<ImageSignature> makeSignature(const std::string& uuid, const DravonHashes& hashes,
                                              std::optional<int64_t> sourceId) const;
  std::optional<ImageSignature> makeSignature(const CGImage& image, int64_t imageId,
                                              std::optional<int64_t> sourceId) const;
  std::optional<ImageSignature> makeSignatureForFile(const std::string& filePath, int64_t imageId,
                                                     std::optional<int64_t> sourceId) const;
  void add(int64_t imageId, int64_t hash, const std::string& uuid, std::optional<int64_t> sourceId);
  void add(const CGImage& image, int64_t imageId, const std::string& uuid, std::optional<int64_t> sourceId);
  /// Unreadable files are skipped and take no id.
  void add(const std::vector<std::string>& filePaths, std::optional<int64_t> sourceId, int64_t& nextImageId);
  void add(const std::vector<CGImage>& images, std::optional<int64_t> sourceId, int64_t& nextImageId);
};

/// The index with a lazily built search structure: changes mark it pending, the next query builds it.
class ImageSimilarityHelperWithKDTree final : public ImageSimilarityHelper {
 public:
  explicit ImageSimilarityHelperWithKDTree(HashProviderId type);
  static std::unique_ptr<ImageSimilarityHelperWithKDTree> averageHashIndex();
  static std::unique_ptr<ImageSimilarityHelperWithKDTree> dctHashIndex();
  static std::unique_ptr<ImageSimilarityHelperWithKDTree> differenceHashIndex();

  HashProviderId type() const override { return type_; }
  using ImageSimilarityHelper::add;
  void add(const ImageSignature& signature, bool incrementally) override;
  void add(const std::vector<ImageSignature>& signatures) override;
  void removeAll() override;
  void rebuild() override;
  size_t removeSignatures(int64_t forSourceId) override;
  size_t removeSignatures(const std::function<bool(const ImageSignature&)>& where) override;
  size_t count() const override;
  std::optional<std::vector<ImageSignature>> nearestK(size_t number, const std::optional<ImageSignature>& to,
                                                      double radius) override;

  std::optional<std::vector<ImageSignature>> nearestK(size_t number, const std::optional<ImageSignature>& to,
                                                      const std::function<bool(const ImageSignature&)>& where);
  /// Every signature at most `within` away.
  std::optional<std::vector<ImageSignature>> allPoints(double within, const std::optional<ImageSignature>& of);
  std::optional<std::vector<ImageSignature>> identicalSignatures(const std::optional<ImageSignature>& to);
  std::optional<ImageSignature> signature(const std::string& forUUID) const;
  size_t insertionCount() const;
  std::string description() const;

 private:
  void resetLocked();
  void buildIfNeeded(const char* operation);

  mutable std::shared_mutex mutex_;
  std::map<std::string, ImageSignature> imageHashs_;
  // The search structure: a snapshot of the signatures, scanned exhaustively, as the hash distance
  // does not follow the single numeric coordinate a k-d tree would prune on.
  std::optional<std::vector<ImageSignature>> tree_;
  size_t insertionCount_ = 0;
  HashProviderId type_;
};

/// A fresh random UUID text (upper-case, RFC 4122 version 4).
std::string makeUUIDString();

}  // namespace tremoline::core
