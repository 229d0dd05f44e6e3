#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/image_source.h"
#include "platform/net/http_transfer.h"

namespace tremoline::core {

/// Loads images into image sources by URL while their bytes arrive. Local "file:" and "data:" URLs
/// are read at once; http: and https: URLs are downloaded, bounded in size and time, several requests
/// for one URL sharing one transfer and one source. A transfer that ends with a whole image is kept,
/// so a later request for it is answered at once.
class ImageSourceDownloader {
 public:
  /// A request: the URL and its time-out in seconds (the longest wait for the next bytes).
  struct URLRequest {
    std::string url;
    double timeoutInterval = 60;
    bool operator<(const URLRequest& o) const {
      return url < o.url || (url == o.url && timeoutInterval < o.timeoutInterval);
    }
  };

  /// Why a request gave no complete image.
  struct Error {
    enum class Kind { imageSource, unsupportedURL, cancelled, timedOut, tooLarge, httpStatus, network };
    Kind kind = Kind::imageSource;
    std::optional<ImageSource::Error> sourceError;
    std::string message;
  };

  /// What the server answered.
  struct Response {
    std::string url;
    int64_t expectedContentLength = -1;
    long statusCode = 0;
    std::optional<std::string> mimeType;
  };

  using CompletionHandler = std::function<void(const ImageSource&, const std::optional<std::vector<uint8_t>>&,
                                               const std::optional<Response>&, const std::optional<Error>&)>;

  struct Engine;
  struct DownloadTask;

  /// What a caller holds for one request.
  class Task {
   public:
    Task(ImageSource source, CompletionHandler handler)
        : imageSource_(std::move(source)), handler_(std::move(handler)) {}
    const ImageSource& imageSource() const { return imageSource_; }
    /// Whether a download is still running for it.
    bool isDownloading() const { return !downloadTask_.expired(); }
    /// A handler not yet called is called with `cancelled`; the transfer stops once no request
    /// waits for it any more. Local and kept answers have nothing to cancel.
    void cancel();
    /// Calls and clears the handler (at most once).
    void complete(const std::optional<std::vector<uint8_t>>& data, const std::optional<Response>& response,
                  const std::optional<Error>& error);

   private:
    friend class ImageSourceDownloader;
    ImageSource imageSource_;
    std::mutex mutex_;
    CompletionHandler handler_;
    std::weak_ptr<DownloadTask> downloadTask_;
    std::weak_ptr<Engine> engine_;
  };

  explicit ImageSourceDownloader(platform::HttpLimits limits = {});
  /// Stops the transfers still running; their requests complete with `cancelled`.
  ~ImageSourceDownloader();
  ImageSourceDownloader(const ImageSourceDownloader&) = delete;
  ImageSourceDownloader& operator=(const ImageSourceDownloader&) = delete;
  static ImageSourceDownloader& shared();

  /// Kept and local answers call the handler before returning; downloads call it on the
  /// downloader's own thread, once, when the transfer ends or the request is cancelled.
  std::shared_ptr<Task> task(const std::string& url, CompletionHandler completionHandler = {});
  std::shared_ptr<Task> task(const URLRequest& request, CompletionHandler completionHandler = {});
  size_t cachedTaskCount() const;
  /// Transfers running now.
  size_t activeTransferCount() const;

 private:
  std::shared_ptr<Engine> engine_;
};

}  // namespace tremoline::core
