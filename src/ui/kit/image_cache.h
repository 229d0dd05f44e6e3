#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tremoline::ui {

/// A value lent to several holders; the creator counts as the first.
template <class Value>
class AcquireRelinquishBox {
 public:
  explicit AcquireRelinquishBox(Value value) : value_(std::move(value)) {}
  Value acquire() {
    std::lock_guard lock(mutex_);
    ++count_;
    return value_;
  }
  void relinquish() {
    std::lock_guard lock(mutex_);
    --count_;
  }
  std::int32_t acquireCount() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  /// The value, without counting a holder.
  const Value& value() const { return value_; }

 private:
  mutable std::mutex mutex_;
  std::int32_t count_ = 1;
  Value value_;
};

using ImageBox = AcquireRelinquishBox<QImage>;

/// Glyph images shared by the counters that draw in the same font, colour and background.
class NumberScrollLayerImageCache {
 public:
  virtual ~NumberScrollLayerImageCache() = default;
  /// The stored box, not acquired: the caller acquires it.
  virtual std::shared_ptr<ImageBox> cachedImage(const QString& key, const QFont& font, const QColor& color,
                                                const std::optional<QColor>& backgroundColor,
                                                const std::optional<QColor>& fontSmoothingBackgroundColor) = 0;
  /// Stores `image` in a new box held once by the caller, in place of any box under the same key.
  virtual std::shared_ptr<ImageBox> cacheImage(const QImage& image, const QString& key, const QFont& font,
                                               const QColor& color, const std::optional<QColor>& backgroundColor,
                                               const std::optional<QColor>& fontSmoothingBackgroundColor) = 0;
  /// Drops the entries nobody holds.
  virtual void evict() = 0;
};

class DefaultImageCache : public NumberScrollLayerImageCache {
 public:
  struct CacheKey {
    QString key;
    QFont font;
    QColor color;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> fontSmoothingBackgroundColor;
    bool operator==(const CacheKey& other) const = default;
  };
  /// The one cache of the process.
  static DefaultImageCache& shared();

  std::shared_ptr<ImageBox> cachedImage(const QString& key, const QFont& font, const QColor& color,
                                        const std::optional<QColor>& backgroundColor,
                                        const std::optional<QColor>& fontSmoothingBackgroundColor) override;
  std::shared_ptr<ImageBox> cacheImage(const QImage& image, const QString& key, const QFont& font, const QColor& color,
                                       const std::optional<QColor>& backgroundColor,
                                       const std::optional<QColor>& fontSmoothingBackgroundColor) override;
  void evict() override;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  // Few entries (a strip and a handful of characters per look): a list is enough.
  std::vector<std::pair<CacheKey, std::shared_ptr<ImageBox>>> cachedImages_;
};

}  // namespace tremoline::ui
