#pragma once

// One HTTP or HTTPS download on its own thread (libcurl), bounded in size and time, delivering its
// bytes as they arrive. It stands where the macOS code used a URL session's data task.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tremoline::platform {

/// What the server answered, known once the transfer ends.
struct HttpResponse {
  /// The URL last fetched, after redirects.
  std::string url;
  long statusCode = 0;
  std::optional<std::string> mimeType;
  /// The announced length; -1 when the server announced none.
  std::int64_t expectedContentLength = -1;
};

/// Why a transfer did not end with a whole answer.
struct HttpError {
  enum class Kind {
    /// Not an http: or https: URL.
    unsupportedURL,
    cancelled,
    /// Nothing arrived for the idle time-out, or the whole transfer took longer than allowed.
    timedOut,
    /// The answer was larger than allowed.
    tooLarge,
    /// The server answered with an error status (400 and above).
    httpStatus,
    /// No connection, a refused or broken one, a bad certificate, a name that does not resolve.
    network,
  };
  Kind kind = Kind::network;
  std::string message;
};

/// Bounds of one transfer.
struct HttpLimits {
  std::size_t maxBytes = 256u * 1024u * 1024u;
  /// Also the time allowed to connect.
  std::chrono::milliseconds idleTimeout{60'000};
  std::chrono::milliseconds totalTimeout{600'000};
  long maxRedirects = 5;
};

class HttpTransfer {
 public:
  /// Bytes as they arrive, in order, on the transfer's thread.
  using DataHandler = std::function<void(const std::uint8_t* bytes, std::size_t count)>;
  /// Called once, last, on the transfer's thread: the response when the server answered, and the
  /// error when the transfer did not end whole.
  using CompletionHandler =
      std::function<void(const std::optional<HttpResponse>& response, const std::optional<HttpError>& error)>;

  /// Whether the URL is one this layer fetches: http: or https:, letter case aside.
  static bool isSupportedURL(std::string_view url);

  /// Starts the download at once. An unsupported URL completes before this returns, with
  /// `unsupportedURL`. Redirects are followed within the limits, and to http: and https: only.
  static std::shared_ptr<HttpTransfer> start(std::string url, HttpLimits limits, DataHandler onData,
                                             CompletionHandler onCompletion);

  /// Asks the transfer to stop; it completes with `cancelled` unless it had already ended.
  void cancel();
  /// Returns once the completion handler has run (at once from the handler itself).
  void wait();
  /// Whether the completion handler has run.
  bool isFinished() const { return finished_.load(); }
  const std::string& url() const { return url_; }

  /// Cancels a transfer still running and waits for its thread.
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

 private:
  HttpTransfer(std::string url, HttpLimits limits);
  void run(DataHandler onData, CompletionHandler onCompletion);

  std::string url_;
  HttpLimits limits_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::mutex waitMutex_;
  std::thread thread_;
};

}  // namespace tremoline::platform
