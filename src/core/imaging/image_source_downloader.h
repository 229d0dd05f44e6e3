#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/image_source.h"

namespace tremoline::core {

/// Loads images into image sources by URL. Local "file:" and "data:" URLs are read directly; remote URLs
/// are not supported here and are answered at once with an `unsupportedURL` error.
class ImageSourceDownloader {
 public:
  /// A request: the URL and its time-out (kept for the record; local reads do not wait).
  struct URLRequest {
    std::string url;
    double timeoutInterval = 60;
    bool operator<(const URLRequest& o) const { return url < o.url; }
  };

  /// Why a request gave no complete image.
  struct Error {
    enum class Kind { imageSource, unsupportedURL, cancelled };
    Kind kind = Kind::imageSource;
    std::optional<ImageSource::Error> sourceError;
    std::string message;
  };

  /// What a local answer carries as response.
  struct Response {
    std::string url;
    int64_t expectedContentLength = 0;
  };

  using CompletionHandler = std::function<void(const ImageSource&, const std::optional<std::vector<uint8_t>>&,
                                               const std::optional<Response>&, const std::optional<Error>&)>;

  /// What a caller holds for one request.
  class Task {
   public:
    Task(ImageSource source, CompletionHandler handler)
        : imageSource_(std::move(source)), handler_(std::move(handler)) {}
    const ImageSource& imageSource() const { return imageSource_; }
    /// Local answers have no transfer to cancel; a handler not yet called is called with `cancelled`.
    void cancel();
    /// Calls and clears the handler (at most once).
    void complete(const std::optional<std::vector<uint8_t>>& data, const std::optional<Response>& response,
                  const std::optional<Error>& error);

   private:
    ImageSource imageSource_;
    std::mutex mutex_;
    CompletionHandler handler_;
  };

  ImageSourceDownloader() = default;
  static ImageSourceDownloader& shared();

  std::shared_ptr<Task> task(const std::string& url, CompletionHandler completionHandler = {});
  std::shared_ptr<Task> task(const URLRequest& request, CompletionHandler completionHandler = {});
  size_t cachedTaskCount() const;

 private:
  mutable std::mutex mutex_;
  std::map<URLRequest, std::shared_ptr<Task>> cachedTasks_;
};

}  // namespace tremoline::core
