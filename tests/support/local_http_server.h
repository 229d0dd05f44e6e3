#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the tests of the HTTP client: each path answers as its
// route says (status, body, pace, redirect), each connection on a thread of its own. Nothing leaves
// the machine.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tremoline::tests {

class LocalHttpServer {
 public:
  struct Route {
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::vector<std::uint8_t> body;
    /// Wait before the first byte of the body (after the headers).
    std::chrono::milliseconds delayBeforeBody{0};
    /// Body in pieces of this size with a pause between them; 0: all at once.
    std::size_t chunkSize = 0;
    std::chrono::milliseconds chunkDelay{0};
    /// A "Location" to send with a 302 instead of the body.
    std::optional<std::string> redirectTo;
  };

  /// Listens on a free port of 127.0.0.1.
  LocalHttpServer();
  /// Stops listening and ends every connection.
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void route(const std::string& path, Route route);
  /// "http://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  int port() const { return port_; }
  /// Requests received for the path so far.
  int requests(const std::string& path) const;
  /// Connections whose answer was cut short because the client went away.
  int abandoned() const { return abandoned_.load(); }

 private:
  void acceptLoop();
  void serve(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> abandoned_{0};
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> counts_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace tremoline::tests
