/*
 * Answers image requests from a cache, from local data or over a shared HTTP transfer. A request
 * first looks in `cachedTasks`; a local URL is then read on the caller's thread, and anything else
 * joins or starts a DownloadTask on the engine's serial queue. Transfer callbacks only post to
 * that queue, where received() feeds the incremental source and completed() finalises it, caches a
 * whole image and answers the waiting tasks. The queue guards `tasks` and the downloads in it,
 * while `cacheMutex` guards `cachedTasks`, which callers read from their own threads.
 */
#include "core/imaging/image_source_downloader.h"

#include <algorithm>

#include "platform/dispatch/serial_queue.h"

namespace tremoline::core {

// One transfer in flight and the requests waiting for it; touched only on the engine's queue.
struct ImageSourceDownloader::DownloadTask {
  URLRequest request;
  ImageSource source = ImageSource::incremental();
  std::vector<uint8_t> data;
  // How much of `data` the source was last given.
  size_t fed = 0;
  std::shared_ptr<platform::HttpTransfer> transfer;
  std::vector<std::shared_ptr<Task>> tasks;
};

// The downloader's state, shared weakly with the tasks it hands out so that a late cancel finds
// nothing rather than a downloader that is gone.
struct ImageSourceDownloader::Engine {
  explicit Engine(platform::HttpLimits transferLimits)
      : limits(transferLimits), queue(std::make_unique<platform::SerialQueue>("ImageSourceDownloader")) {}
  ~Engine();

  void received(const std::weak_ptr<DownloadTask>& weak, std::vector<uint8_t> bytes);
  void completed(const std::weak_ptr<DownloadTask>& weak, const std::optional<platform::HttpResponse>& response,
                 const std::optional<platform::HttpError>& error);
  void cancel(const std::weak_ptr<DownloadTask>& weak, const Task* task);

  platform::HttpLimits limits;
  mutable std::mutex cacheMutex;
  // The key is the URL and the time-out together, so one URL asked for with 30 and with 60 seconds
  // has separate entries here and in `tasks`.
  std::map<URLRequest, std::shared_ptr<Task>> cachedTasks;
  std::map<URLRequest, std::shared_ptr<DownloadTask>> tasks;
  // Last, so that it is gone first: the work it still holds runs while the rest is there.
  std::unique_ptr<platform::SerialQueue> queue;
};

namespace {

ImageSourceDownloader::Error transferError(const platform::HttpError& error) {
  using Kind = ImageSourceDownloader::Error::Kind;
  Kind kind = Kind::network;
  switch (error.kind) {
    case platform::HttpError::Kind::unsupportedURL:
      kind = Kind::unsupportedURL;
      break;
    case platform::HttpError::Kind::cancelled:
      kind = Kind::cancelled;
      break;
    case platform::HttpError::Kind::timedOut:
      kind = Kind::timedOut;
      break;
    case platform::HttpError::Kind::tooLarge:
      kind = Kind::tooLarge;
      break;
    case platform::HttpError::Kind::httpStatus:
      kind = Kind::httpStatus;
      break;
    case platform::HttpError::Kind::network:
      kind = Kind::network;
      break;
  }
  return {kind, std::nullopt, error.message};
}

// A source that is merely unfinished gives no error, since reading-header and incomplete are not
// error statuses. The message falls back to the status name when there is no longer description.
std::optional<ImageSourceDownloader::Error> sourceError(const ImageSource& source) {
  auto error = source.error();
  if (!error) return std::nullopt;
  return ImageSourceDownloader::Error{ImageSourceDownloader::Error::Kind::imageSource, error,
                                      error->errorDescription().value_or(error->description())};
}

ImageSourceDownloader::Error cancelledError() {
  return {ImageSourceDownloader::Error::Kind::cancelled, std::nullopt, "The request was cancelled"};
}

}  // namespace

ImageSourceDownloader::Engine::~Engine() {
  std::vector<std::shared_ptr<platform::HttpTransfer>> running;
  // The list is taken on the queue because `tasks` is touched only there. All transfers are
  // cancelled before the first wait, so they wind down together and not one after the other.
  queue->sync([&] {
    for (const auto& [request, download] : tasks) {
      if (download->transfer) running.push_back(download->transfer);
    }
  });
  for (const auto& transfer : running) transfer->cancel();
  // Once each has ended its completion is queued, and the queue runs it before it goes, answering
  // every request that still waits.
  for (const auto& transfer : running) transfer->wait();
}

void ImageSourceDownloader::Engine::received(const std::weak_ptr<DownloadTask>& weak, std::vector<uint8_t> bytes) {
  const auto download = weak.lock();
  if (!download) return;
  download->data.insert(download->data.end(), bytes.begin(), bytes.end());
  // The source is given all data so far each time; giving it at every few kilobytes would copy a
  // large download over and over, so it is given again once the data grew by an eighth.
  const size_t step = std::max<size_t>(64 * 1024, download->fed / 8);
  // With nothing fed yet the step is 65536 bytes; after 8 MiB it is 1 MiB. Bytes held back here
  // are not lost, as completed() feeds the whole of `data`.
  if (download->data.size() - download->fed < step) return;
  download->fed = download->data.size();
  download->source.update(download->data, false);
}

void ImageSourceDownloader::Engine::completed(const std::weak_ptr<DownloadTask>& weak,
                                              const std::optional<platform::HttpResponse>& answer,
                                              const std::optional<platform::HttpError>& failure) {
  const auto download = weak.lock();
  if (!download) return;
  // Removed first, so that a later request does not join a transfer that has ended. The pointer
  // comparison spares an entry that another download holds under the same key.
  if (auto it = tasks.find(download->request); it != tasks.end() && it->second == download) tasks.erase(it);
  download->fed = download->data.size();
  download->source.update(download->data, true);

  std::optional<Error> error;
  if (failure) {
    error = transferError(*failure);
  } else {
    // No error here does not yet mean a whole image, which is why the status is tested as well
    // before caching.
    error = sourceError(download->source);
  }
  std::optional<Response> response;
  if (answer) response = Response{answer->url, answer->expectedContentLength, answer->statusCode, answer->mimeType};
  // Only a whole image is kept for later requests; a failed or cancelled transfer never is.
  if (!error && download->source.status() == static_cast<int32_t>(ImageSourceStatus::complete) &&
      !download->tasks.empty()) {
    std::lock_guard lock(cacheMutex);
    // The waiting tasks share one source, so the first stands for all of them. It is stored before
    // the handlers run, so a handler that repeats the request is answered from the cache.
    cachedTasks[download->request] = download->tasks.front();
  }
  const auto waiting = std::move(download->tasks);
  download->tasks.clear();
  // `download` still owns the object at this point, so isDownloading() stays true until the
  // handlers have returned.
  for (const auto& task : waiting) task->complete(download->data, response, error);
}

// Runs on the queue. `task` is only compared, not dereferenced; a task that has already been
// answered is no longer in the list, and the call then does nothing.
void ImageSourceDownloader::Engine::cancel(const std::weak_ptr<DownloadTask>& weak, const Task* task) {
  const auto download = weak.lock();
  if (!download) return;
  const auto found = std::find_if(download->tasks.begin(), download->tasks.end(),
                                  [&](const std::shared_ptr<Task>& waiting) { return waiting.get() == task; });
  if (found == download->tasks.end()) return;
  // This copy keeps the task alive after the list lets go of it.
  const auto cancelled = *found;
  download->tasks.erase(found);
  cancelled->complete(std::nullopt, std::nullopt, cancelledError());
  // With two requests waiting, cancelling one leaves the transfer running for the other. Once the
  // last is gone the transfer is stopped, and its completion removes the `tasks` entry.
  if (download->tasks.empty() && download->transfer) download->transfer->cancel();
}

void ImageSourceDownloader::Task::complete(const std::optional<std::vector<uint8_t>>& data,
                                           const std::optional<Response>& response, const std::optional<Error>& error) {
  CompletionHandler handler;
  {
    std::lock_guard lock(mutex_);
    // The handler is taken under the lock and called outside it, so of two racing calls only one
    // finds it, and a handler may use the task again without a deadlock. The explicit null is
    // needed because a moved-from std::function has no specified content.
    handler = std::move(handler_);
    handler_ = nullptr;
  }
  if (handler) handler(imageSource_, data, response, error);
}

void ImageSourceDownloader::Task::cancel() {
  const auto engine = engine_.lock();
  if (!engine || downloadTask_.expired()) return;
  // Only posts the work, so cancel() returns without waiting for the handler. If completed() is
  // ahead in the queue, the request gets its normal answer instead.
  engine->queue->async([raw = engine.get(), download = downloadTask_, self = this] { raw->cancel(download, self); });
}

ImageSourceDownloader::ImageSourceDownloader(platform::HttpLimits limits) : engine_(std::make_shared<Engine>(limits)) {}

ImageSourceDownloader::~ImageSourceDownloader() = default;

ImageSourceDownloader& ImageSourceDownloader::shared() {
  static ImageSourceDownloader downloader;
  return downloader;
}

std::shared_ptr<ImageSourceDownloader::Task> ImageSourceDownloader::task(const std::string& url,
                                                                         CompletionHandler completionHandler) {
  // 60 is also the default of `timeoutInterval`, so both overloads reach the same cache entry for
  // a URL.
  return task(URLRequest{url, 60}, std::move(completionHandler));
}

std::shared_ptr<ImageSourceDownloader::Task> ImageSourceDownloader::task(const URLRequest& request,
                                                                         CompletionHandler completionHandler) {
  auto& engine = *engine_;
  {
    std::unique_lock lock(engine.cacheMutex);
    if (auto it = engine.cachedTasks.find(request); it != engine.cachedTasks.end()) {
      auto cached = it->second;
      // Unlocked before the handler runs, because a handler that calls task() again would lock the
      // same non-recursive mutex.
      lock.unlock();
      if (completionHandler) completionHandler(cached->imageSource(), std::nullopt, std::nullopt, std::nullopt);
      return cached;
    }
  }
  // A request without a URL goes the way of remote ones, which refuse it.
  const bool local =
      !request.url.empty() && (request.url.rfind("data:", 0) == 0 || localPathFromURL(request.url).has_value());
  if (local) {
    std::optional<ImageSource> source = ImageSource::fromURL(request.url);
    if (!source) {
      // An unreadable local URL still yields a source: an empty one, already finalised, whose
      // status tells the caller what happened.
      source = ImageSource::incremental();
      source->update({}, true);
    }
    // Made without a handler, since the caller's own is called directly below; a later complete()
    // has nothing left to call.
    auto task = std::make_shared<Task>(*source, nullptr);
    {
      std::lock_guard lock(engine.cacheMutex);
      engine.cachedTasks[request] = task;
    }
    if (completionHandler) completionHandler(*source, std::nullopt, std::nullopt, sourceError(*source));
    return task;
  }

  std::shared_ptr<Task> task;
  engine.queue->sync([&] {
    // A missing key inserts a null pointer, which the next test takes as the sign to start a
    // transfer.
    auto& download = engine.tasks[request];
    if (!download) {
      download = std::make_shared<DownloadTask>();
      download->request = request;
      platform::HttpLimits limits = engine.limits;
      if (request.timeoutInterval > 0) {
        // Seconds become whole milliseconds: 2.5 gives 2500. A zero or negative interval keeps the
        // engine's own limit.
        limits.idleTimeout = std::chrono::milliseconds(static_cast<int64_t>(request.timeoutInterval * 1000));
      }
      const std::weak_ptr<DownloadTask> weak = download;
      Engine* raw = &engine;
      // The callbacks hold the download weakly, because it owns the transfer and a strong
      // reference could keep both alive. The raw engine pointer stays valid since ~Engine waits
      // for the transfers.
      download->transfer = platform::HttpTransfer::start(
          request.url, limits,
          [raw, weak](const uint8_t* bytes, size_t count) {
            // The bytes are copied because the posted work runs after this callback has returned.
            raw->queue->async([raw, weak, chunk = std::vector<uint8_t>(bytes, bytes + count)]() mutable {
              raw->received(weak, std::move(chunk));
            });
          },
          [raw, weak](const std::optional<platform::HttpResponse>& response,
                      const std::optional<platform::HttpError>& error) {
            raw->queue->async([raw, weak, response, error] { raw->completed(weak, response, error); });
          });
    }
    task = std::make_shared<Task>(download->source, std::move(completionHandler));
    task->downloadTask_ = download;
    task->engine_ = engine_;
    // The transfer may already have delivered data or ended, but its work waits behind this block
    // on the serial queue, so the task is listed before completed() can run.
    download->tasks.push_back(task);
  });
  return task;
}

size_t ImageSourceDownloader::cachedTaskCount() const {
  std::lock_guard lock(engine_->cacheMutex);
  return engine_->cachedTasks.size();
}

size_t ImageSourceDownloader::activeTransferCount() const {
  size_t count = 0;
  // Counted on the queue, so work posted earlier has run first. A cancelled transfer still counts
  // until its completion is handled.
  engine_->queue->sync([&] { count = engine_->tasks.size(); });
  return count;
}

}  // namespace tremoline::core
