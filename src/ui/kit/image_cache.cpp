/*
 * Keeps drawn images in one list behind a mutex and finds them by text key, font and colours. A
 * caller asks cachedImage first and acquires the box it gets; on null it draws the image and
 * passes it to cacheImage. Each holder relinquishes its box when done, and evict then removes the
 * boxes whose count has fallen to zero.
 */
#include "ui/kit/image_cache.h"

#include <algorithm>

namespace tremoline::ui {

DefaultImageCache& DefaultImageCache::shared() {
  static DefaultImageCache cache;
  return cache;
}

std::shared_ptr<ImageBox> DefaultImageCache::cachedImage(const QString& key, const QFont& font, const QColor& color,
                                                         const std::optional<QColor>& backgroundColor,
                                                         const std::optional<QColor>& fontSmoothingBackgroundColor) {
  const CacheKey wanted{key, font, color, backgroundColor, fontSmoothingBackgroundColor};
  std::lock_guard lock(mutex_);
  for (const auto& [stored, box] : cachedImages_)
    if (stored == wanted) return box;
  return nullptr;
}

std::shared_ptr<ImageBox> DefaultImageCache::cacheImage(const QImage& image, const QString& key, const QFont& font,
                                                        const QColor& color,
                                                        const std::optional<QColor>& backgroundColor,
                                                        const std::optional<QColor>& fontSmoothingBackgroundColor) {
  CacheKey wanted{key, font, color, backgroundColor, fontSmoothingBackgroundColor};
  auto box = std::make_shared<ImageBox>(image);
  std::lock_guard lock(mutex_);
  for (auto& [stored, held] : cachedImages_) {
    if (stored == wanted) {
      // Holders of the replaced box keep it through their own shared_ptr; only the list lets go of
      // it.
      held = box;
      return box;
    }
  }
  cachedImages_.emplace_back(std::move(wanted), box);
  return box;
}

void DefaultImageCache::evict() {
  std::lock_guard lock(mutex_);
  // acquireCount locks the box while the list is locked, so code inside a box's lock must not call
  // the cache.
  std::erase_if(cachedImages_, [](const auto& entry) { return entry.second->acquireCount() <= 0; });
}

std::size_t DefaultImageCache::size() const {
  std::lock_guard lock(mutex_);
  return cachedImages_.size();
}

}  // namespace tremoline::ui
