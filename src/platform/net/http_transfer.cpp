/*
 * Runs one blocking libcurl transfer on a thread of its own and reports the outcome through
 * callbacks. `start` turns away other schemes on the caller's thread, else launches `run`, which
 * sets up the handle, performs it and sorts the result into a response, an error or both. While
 * libcurl works, it calls `writeBytes` and `progress`, which share a `TransferState` on the stack
 * of `run` and note there why they stopped the transfer. `cancel` merely sets an atomic flag that
 * `progress` polls.
 */
#include "platform/net/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/logging/platform_log.h"

namespace tremoline::platform {

namespace {

void initialiseCurl() {
  // Runs before the first transfer thread exists, and just once even when several threads call
  // `start` together.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only the URL's letters are lowered, so `scheme` must be given in lower case.
bool startsWithScheme(std::string_view url, std::string_view scheme) {
  if (url.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return true;
}

struct TransferState {
  // `limits` and `cancelled` point into the HttpTransfer. The clock starts when `run` builds this,
  // so connecting and redirects count towards the total time.
  HttpTransfer::DataHandler onData;
  const HttpLimits* limits = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  std::size_t received = 0;
  bool tooLarge = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool overTime = false;
};

std::size_t writeBytes(char* bytes, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<TransferState*>(user);
  const std::size_t total = size * count;
  // A chunk that would pass the limit is dropped whole: with a limit of 100 and 90 received, 20
  // more stop the transfer and the handler has seen 90 bytes. Reaching exactly 100 is allowed.
  if (state.received + total > state.limits->maxBytes) {
    state.tooLarge = true;
    return 0;  // stops the transfer
  }
  state.received += total;
  if (state.onData && total > 0) state.onData(reinterpret_cast<const std::uint8_t*>(bytes), total);
  return total;
}

// A non-zero result makes libcurl abort. It also calls this while no data flows, so a stalled
// transfer can still be cancelled or run out of total time.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& state = *static_cast<TransferState*>(user);
  if (state.cancelled->load()) return 1;
  if (std::chrono::steady_clock::now() - state.started > state.limits->totalTimeout) {
    state.overTime = true;
    return 1;
  }
  return 0;
}

}  // namespace

bool HttpTransfer::isSupportedURL(std::string_view url) {
  return startsWithScheme(url, "http://") || startsWithScheme(url, "https://");
}

HttpTransfer::HttpTransfer(std::string url, HttpLimits limits) : url_(std::move(url)), limits_(limits) {}

std::shared_ptr<HttpTransfer> HttpTransfer::start(std::string url, HttpLimits limits, DataHandler onData,
                                                  CompletionHandler onCompletion) {
  // The constructor is private, which rules out `std::make_shared`.
  std::shared_ptr<HttpTransfer> transfer(new HttpTransfer(std::move(url), limits));
  if (!isSupportedURL(transfer->url_)) {
    transfer->finished_ = true;
    if (onCompletion) {
      onCompletion(std::nullopt,
                   HttpError{HttpError::Kind::unsupportedURL, "Only http: and https: URLs are fetched: " + transfer->url_});
    }
    return transfer;
  }
  initialiseCurl();
  // The thread holds the object only through this pointer, which outlives it (the destructor joins).
  transfer->thread_ = std::thread([raw = transfer.get(), onData = std::move(onData),
                                   onCompletion = std::move(onCompletion)]() mutable {
    raw->run(std::move(onData), std::move(onCompletion));
  });
  return transfer;
}

void HttpTransfer::run(DataHandler onData, CompletionHandler onCompletion) {
  TransferState state;
  state.onData = std::move(onData);
  state.limits = &limits_;
  state.cancelled = &cancelled_;

  std::optional<HttpResponse> response;
  std::optional<HttpError> error;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    error = HttpError{HttpError::Kind::network, "The HTTP client could not be started"};
  } else {
    char message[CURL_ERROR_SIZE] = {};
    // Rounds up to whole seconds, as libcurl takes no fraction: 1500 ms gives 2. The floor of 1
    // matters because 0 would switch the idle check off.
    const auto idleSeconds = std::max<long>(1, static_cast<long>((limits_.idleTimeout.count() + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    // Keeps libcurl from using signals for time-outs, which would be unsafe in a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // `start` checks the first URL only; this holds redirect targets to the same schemes.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.idleTimeout.count()));
    // Less than a byte a second for the idle time-out ends the transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    // Lets libcurl refuse a too long announced length early; `writeBytes` counts what really
    // arrives, also when no length was announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tremoline");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    // Without this libcurl never calls `progress`, and neither `cancel` nor the total time-out
    // would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);

    const CURLcode code = curl_easy_perform(curl);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The status stays 0 when no server answered, and the response is then absent. A transfer
    // broken off after the headers yields both a response and an error.
    if (status > 0) {
      HttpResponse answer;
      answer.statusCode = status;
      char* effective = nullptr;
      if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) answer.url = effective;
      char* type = nullptr;
      if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) answer.mimeType = std::string(type);
      curl_off_t length = -1;
      if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
        answer.expectedContentLength = length;
      }
      response = std::move(answer);
    }
    const std::string detail = message[0] != '\0' ? std::string(message) : std::string(curl_easy_strerror(code));
    // The flags come before the plain code check because a stop by a callback also reaches here as
    // a libcurl failure and would pass for a network error. A 404 still returns CURLE_OK, hence
    // the separate status test at the end.
    if (cancelled_.load()) {
      error = HttpError{HttpError::Kind::cancelled, "The download of " + url_ + " was cancelled"};
    } else if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      error = HttpError{HttpError::Kind::tooLarge,
                        "The answer of " + url_ + " is larger than " + std::to_string(limits_.maxBytes) + " bytes"};
    } else if (state.overTime || code == CURLE_OPERATION_TIMEDOUT) {
      error = HttpError{HttpError::Kind::timedOut, "The download of " + url_ + " timed out: " + detail};
    } else if (code != CURLE_OK) {
      error = HttpError{HttpError::Kind::network, "The download of " + url_ + " failed: " + detail};
    } else if (status >= 400) {
      error = HttpError{HttpError::Kind::httpStatus,
                        "The server answered " + std::to_string(status) + " for " + url_};
    }
    // The strings from `curl_easy_getinfo` belong to the handle, so they had to be copied before
    // this.
    curl_easy_cleanup(curl);
  }
  if (error && error->kind != HttpError::Kind::cancelled) {
    TREMOLINE_PLATFORM_LOG(LogLevel::info, error->message);
  }
  finished_ = true;
  if (onCompletion) onCompletion(response, error);
}

void HttpTransfer::cancel() { cancelled_ = true; }

void HttpTransfer::wait() {
  std::lock_guard lock(waitMutex_);
  // The lock keeps two waiters from joining the same thread; the transfer's own thread skips the
  // join, since it cannot wait for itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

HttpTransfer::~HttpTransfer() {
  // Set before the join, so that a running transfer stops early instead of being waited out.
  cancelled_ = true;
  std::lock_guard lock(waitMutex_);
  if (!thread_.joinable()) return;
  // The last owner may be the transfer's own completion handler.
  if (thread_.get_id() == std::this_thread::get_id()) {
    // Destroying a joinable `std::thread` would end the program. `run` touches no member once the
    // completion handler returns, so it can finish without the object.
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace tremoline::platform
