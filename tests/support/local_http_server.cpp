/*
 * Answers HTTP requests on the loopback interface with one accepting thread and a further thread
 * for each connection. The constructor binds the socket and starts the accept loop, which hands
 * each connection to serve; that reads one request head, counts it, copies the matching route and
 * sends the reply at the route's pace. Routes, counts and the thread list share one mutex, while
 * an atomic flag ends the waiting loops at shutdown.
 */
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tremoline::tests {

namespace {

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed peer
// into an error return; without it SIGPIPE could end the whole test process.
bool sendAll(int connection, const void* bytes, std::size_t count) {
  const auto* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const auto sent = ::send(connection, at, count, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    at += sent;
    count -= static_cast<std::size_t>(sent);
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("cannot open a socket for the test server");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one, for url() and
  // port().
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1 for the test server");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses listener_ at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  stopping_ = true;
  // The acceptor is joined first: after that no thread can be added to connections_, so the swap
  // below catches them all.
  acceptor_.join();
  ::close(listener_);
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined outside it, because serve locks the same mutex and a
    // join while holding it could wait forever.
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection.join();
}

void LocalHttpServer::route(const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LocalHttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

void LocalHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms limit brings the loop back to check stopping_ even when nobody connects.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, connection] {
      serve(connection);
      ::close(connection);
    });
  }
}

void LocalHttpServer::serve(int connection) {
  // The request's head, up to its blank line.
  std::string head;
  char buffer[1024];
  // Reading stops at the blank line or once 16 KiB have arrived; a request body is not waited for.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16 * 1024) {
    pollfd waiting{connection, POLLIN, 0};
    if (stopping_ || ::poll(&waiting, 1, 50) < 0) return;
    if (!(waiting.revents & POLLIN)) continue;
    const auto count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    head.append(buffer, static_cast<std::size_t>(count));
  }
  const auto firstSpace = head.find(' ');
  const auto secondSpace = head.find(' ', firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) return;
  // "GET /a.bin HTTP/1.1" has its spaces at 3 and 10, so this takes 6 characters from 4: "/a.bin".
  // A query string stays part of the path and must be in the route's key too.
  const std::string path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  Route route;
  bool known = false;
  {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests for unknown paths show in requests() as well.
    ++counts_[path];
    if (const auto found = routes_.find(path); found != routes_.end()) {
      // A copy, so the lock is not held during the slow sending and a later route() call cannot
      // change this answer.
      route = found->second;
      known = true;
    }
  }
  if (!known) {
    route.status = 404;
    route.contentType = "text/plain";
    const std::string text = "no such file";
    route.body.assign(text.begin(), text.end());
  }
  std::string headers = "HTTP/1.1 " + std::to_string(route.redirectTo ? 302 : route.status) + " " +
                        reason(route.redirectTo ? 302 : route.status) + "\r\n";
  if (route.redirectTo) {
    headers += "Location: " + *route.redirectTo + "\r\nContent-Length: 0\r\n";
    route.body.clear();
  } else {
    headers +=
        "Content-Type: " + route.contentType + "\r\nContent-Length: " + std::to_string(route.body.size()) + "\r\n";
  }
  headers += "Connection: close\r\n\r\n";
  if (!sendAll(connection, headers.data(), headers.size())) return;
  const auto pause = [&](std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  pause(route.delayBeforeBody);
  // A body of 10 bytes with chunkSize 4 goes out as 4, 4 and 2, with chunkDelay before the second
  // and third. An empty body gives a step of 0, but the loop then never runs.
  const std::size_t chunk = route.chunkSize == 0 ? route.body.size() : route.chunkSize;
  for (std::size_t at = 0; at < route.body.size(); at += chunk) {
    if (stopping_) return;
    if (at > 0) pause(route.chunkDelay);
    if (!sendAll(connection, route.body.data() + at, std::min(chunk, route.body.size() - at))) {
      // Counts only a failed send of the body; failed headers or a server shutdown leave it
      // unchanged.
      ++abandoned_;
      return;
    }
  }
}

}  // namespace tremoline::tests
