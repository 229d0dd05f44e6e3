#include "core/imaging/image_source_downloader.h"

namespace tremoline::core {

void ImageSourceDownloader::Task::complete(const std::optional<std::vector<uint8_t>>& data,
                                           const std::optional<Response>& response, const std::optional<Error>& error) {
  CompletionHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = std::move(handler_);
    handler_ = nullptr;
  }
  if (handler) handler(imageSource_, data, response, error);
}

void ImageSourceDownloader::Task::cancel() {
  complete(std::nullopt, std::nullopt, Error{Error::Kind::cancelled, std::nullopt, "The request was cancelled"});
}

ImageSourceDownloader& ImageSourceDownloader::shared() {
  static ImageSourceDownloader downloader;
  return downloader;
}

std::shared_ptr<ImageSourceDownloader::Task> ImageSourceDownloader::task(const std::string& url,
                                                                         CompletionHandler completionHandler) {
  return task(URLRequest{url, 60}, std::move(completionHandler));
}

std::shared_ptr<ImageSourceDownloader::Task> ImageSourceDownloader::task(const URLRequest& request,
                                                                         CompletionHandler completionHandler) {
  {
    std::unique_lock lock(mutex_);
    if (auto it = cachedTasks_.find(request); it != cachedTasks_.end()) {
      auto cached = it->second;
      lock.unlock();
      if (completionHandler) completionHandler(cached->imageSource(), std::nullopt, std::nullopt, std::nullopt);
      return cached;
    }
  }
  const bool local = request.url.rfind("data:", 0) == 0 || localPathFromURL(request.url).has_value();
  if (!local) {
    // No network transfers here: the answer is an empty, finished source and a plain error.
    ImageSource empty = ImageSource::incremental();
    empty.update({}, true);
    auto task = std::make_shared<Task>(empty, std::move(completionHandler));
    task->complete(std::nullopt, std::nullopt,
                   Error{Error::Kind::unsupportedURL, std::nullopt,
                         "Remote URLs are not supported, only local file: and data: URLs: " + request.url});
    return task;
  }
  std::optional<ImageSource> source = ImageSource::fromURL(request.url);
  if (!source) {
    source = ImageSource::incremental();
    source->update({}, true);
  }
  auto task = std::make_shared<Task>(*source, nullptr);
  {
    std::lock_guard lock(mutex_);
    cachedTasks_[request] = task;
  }
  if (completionHandler) {
    std::optional<Error> error;
    if (auto sourceError = source->error()) {
      error = Error{Error::Kind::imageSource, sourceError, sourceError->errorDescription().value_or("")};
    }
    completionHandler(*source, std::nullopt, std::nullopt, error);
  }
  return task;
}

size_t ImageSourceDownloader::cachedTaskCount() const {
  std::lock_guard lock(mutex_);
  return cachedTasks_.size();
}

}  // namespace tremoline::core
