/*
 * Drives ImageSourceDownloader with file, data and http URLs, and checks what its completion
 * handlers receive and which tasks it keeps. File and data URLs are answered before the task call
 * returns, so those tests look at their counters straight after it. Remote answers come later on
 * another thread, so a mutex-guarded collector gathers them and the test thread blocks until
 * enough have arrived. The remote tests share a fixture with a local HTTP server: its routes set
 * status, body, delays and redirect target, and its request counts show whether a transfer was
 * shared or repeated.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "core/imaging/image_source_downloader.h"
#include "platform/notifications/notification_center.h"
#include "support/image_fixtures.h"
#include "support/local_http_server.h"

namespace tremoline::core {
namespace {

TEST(ImageSourceDownloader, LocalFilesAnswerAtOnceAndAreCached) {
  testing::ImagingTempDir dir;
  testing::writeBytes(dir.path() / "a.png", *testing::sceneImage(16, 8).pngData());
  ImageSourceDownloader downloader;
  int calls = 0;
  const std::string url = "file://" + dir.file("a.png");
  // The handler has run by the time task() returns, so it must not touch `task` here, which is not
  // yet set.
  auto task =
      downloader.task(url, [&](const ImageSource& source, const auto& data, const auto& response, const auto& error) {
        ++calls;
        EXPECT_FALSE(data.has_value());
        EXPECT_FALSE(response.has_value());
        EXPECT_FALSE(error.has_value());
        EXPECT_EQ(source.properties(0)->pixelWidth(), 16);
      });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(downloader.cachedTaskCount(), 1u);
  // `task` holds the first request's result by now, so this handler may read it.
  auto again = downloader.task(url, [&](const ImageSource& source, const auto&, const auto&, const auto& error) {
    ++calls;
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(source, task->imageSource());
  });
  EXPECT_EQ(calls, 2);
  // The cache hands back the kept task itself, not a new one around the same source.
  EXPECT_EQ(again, task);
}

TEST(ImageSourceDownloader, UnreadableFilesGiveAnEmptyFinishedSource) {
  ImageSourceDownloader downloader;
  // Stays empty both when the handler never ran and when it ran without an error, so the one
  // ASSERT below covers both.
  std::optional<ImageSourceDownloader::Error> seen;
  auto task = downloader.task("file:///no/such/image.jpg",
                              [&](const ImageSource& source, const auto&, const auto&, const auto& error) {
                                seen = error;
                                // Even on failure the handler gets a source it can question; it
                                // just holds no images.
                                EXPECT_EQ(source.count(), 0u);
                              });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->kind, ImageSourceDownloader::Error::Kind::imageSource);
}

TEST(ImageSourceDownloader, DataURLsAreRead) {
  ImageSourceDownloader downloader;
  // A 1 x 1 PNG.
  const std::string url =
      "data:image/"
      "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  // A plain int is enough because the handler has finished when task() returns.
  int calls = 0;
  downloader.task(url, [&](const ImageSource& source, const auto&, const auto&, const auto& error) {
    ++calls;
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(source.properties(0)->pixelWidth(), 1);
  });
  EXPECT_EQ(calls, 1);
}

// Remote answers come on the downloader's own thread: the tests wait for them, a bounded while.
class Answers {
 public:
  // What one handler call was given, copied so that the test thread can look at it later.
  // imageWidth stays 0 when the source has no first image with a known width, as after a failure.
  struct Answer {
    std::string name;
    std::optional<std::vector<uint8_t>> data;
    std::optional<ImageSourceDownloader::Response> response;
    std::optional<ImageSourceDownloader::Error> error;
    size_t imageWidth = 0;
  };
  // The handler keeps a bare pointer to this object, so a test has to wait for its answers before
  // the object goes out of scope. `name` is copied in and tells the requests apart.
  ImageSourceDownloader::CompletionHandler handler(std::string name) {
    return [this, name](const ImageSource& source, const auto& data, const auto& response, const auto& error) {
      Answer answer{name, data, response, error, 0};
      if (const auto properties = source.properties(0); properties && properties->pixelWidth()) {
        answer.imageWidth = static_cast<size_t>(*properties->pixelWidth());
      }
      // Taken only after the width has been read, so the waiting thread is held up by no more than
      // the append.
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
      // Notified with the lock still held: the waiting test cannot wake, return and destroy the
      // condition variable in the middle of this call.
      changed_.notify_all();
    };
  }
  /// The answers once there are `count` of them; fails the test after ten seconds.
  std::vector<Answer> wait(size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so answers that came before this call count as
    // well.
    const bool arrived = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return answers_.size() >= count; });
    EXPECT_TRUE(arrived) << "only " << answers_.size() << " of " << count << " answers arrived";
    // A copy of everything so far, not only what is new: wait(2) after wait(1) has the first
    // answer at index 0 again. After a timeout the list is shorter than `count`, so callers check
    // its size before indexing.
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

class RemoteDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test server is on this machine: no proxy stands between.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // 40 pixels wide, which is the imageWidth the tests expect of a complete answer.
    png_ = *testing::sceneImage(40, 30).pngData();
  }
  // GoogleTest builds a new fixture for each test, so routes and request counts start afresh.
  tests::LocalHttpServer server_;
  std::vector<uint8_t> png_;
};

TEST_F(RemoteDownloads, RequestsOfOneURLShareOneTransferAndAWholeImageIsKept) {
  // The 300 ms delay keeps the first transfer open while the second request joins it. Without it
  // the second could be answered from the cache, and sharing would go untested.
  server_.route("/photo.png", {200, "image/png", png_, std::chrono::milliseconds(300), 0, {}, {}});
  ImageSourceDownloader downloader;
  Answers answers;
  const auto first = downloader.task(server_.url("/photo.png"), answers.handler("first"));
  const auto second = downloader.task(server_.url("/photo.png"), answers.handler("second"));
  EXPECT_EQ(first->imageSource(), second->imageSource());
  const auto got = answers.wait(2);
  ASSERT_EQ(got.size(), 2u);
  // Requests that share a transfer are answered in the order they were made.
  EXPECT_EQ(got[0].name, "first");
  EXPECT_EQ(got[1].name, "second");
  for (const auto& answer : got) {
    EXPECT_FALSE(answer.error) << answer.error->message;
    EXPECT_EQ(answer.data, png_);
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.response->statusCode, 200);
    EXPECT_EQ(answer.response->mimeType, "image/png");
    EXPECT_EQ(answer.response->expectedContentLength, static_cast<int64_t>(png_.size()));
    EXPECT_EQ(answer.imageWidth, 40u);
  }
  EXPECT_EQ(server_.requests("/photo.png"), 1);
  EXPECT_EQ(downloader.cachedTaskCount(), 1u);
  // Asked again: the kept answer at once, without data or response, and no new transfer.
  bool atOnce = false;
  const auto third = downloader.task(server_.url("/photo.png"), [&](const ImageSource& source, const auto& data,
                                                                    const auto& response, const auto& error) {
    atOnce = true;
    EXPECT_FALSE(data);
    EXPECT_FALSE(response);
    EXPECT_FALSE(error);
    EXPECT_EQ(source, first->imageSource());
  });
  // Checked without waiting: a kept answer is given inside the task() call, which is also why a
  // plain bool will do.
  EXPECT_TRUE(atOnce);
  EXPECT_EQ(third, first);
  EXPECT_EQ(server_.requests("/photo.png"), 1);
}

// The source hears of the bytes while they arrive, not only at the end.
TEST_F(RemoteDownloads, TheSourceIsFedWhileTheBytesArrive) {
  const auto large = *testing::sceneImage(600, 400).pngData();
  // The body must be big enough to take a while. More than 200 KiB in pieces of 32 KiB is at least
  // 7 pieces, and at 20 ms between them that is over 100 ms, time enough to add the observers
  // below.
  ASSERT_GT(large.size(), 200u * 1024u);
  server_.route("/large.png", {200, "image/png", large, {}, 32 * 1024, std::chrono::milliseconds(20), {}});
  ImageSourceDownloader downloader;
  Answers answers;
  // Atomic because the notifications may come on the downloader's thread while this one is
  // running.
  std::atomic<int> updates{0}, finals{0};
  const auto task = downloader.task(server_.url("/large.png"), answers.handler("large"));
  auto& center = platform::NotificationCenter::defaultCenter();
  // The observers are tied to this task's source, so they can only be added once the task exists.
  // Updates before that are missed, hence a lower bound below and not an exact count.
  const auto updated = center.observe(
      ImageSource::didUpdateData(), [&](const platform::Notification&) { ++updates; },
      task->imageSource().notificationObject());
  const auto finalized = center.observe(
      ImageSource::didFinalizeData(), [&](const platform::Notification&) { ++finals; },
      task->imageSource().notificationObject());
  const auto got = answers.wait(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].error);
  EXPECT_EQ(got[0].imageWidth, 600u);
  EXPECT_GE(updates.load(), 2) << "at least one partial update before the final one";
  // Read straight after the answer arrived, so the final notification has to be posted before the
  // completion handler is called.
  EXPECT_EQ(finals.load(), 1);
}

TEST_F(RemoteDownloads, ARedirectIsFollowed) {
  server_.route("/photo.png", {200, "image/png", png_, {}, 0, {}, {}});
  server_.route("/moved", {302, "", {}, {}, 0, {}, server_.url("/photo.png")});
  ImageSourceDownloader downloader;
  Answers answers;
  // The returned task is dropped: the request goes on without the caller holding it.
  downloader.task(server_.url("/moved"), answers.handler("moved"));
  const auto got = answers.wait(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].error);
  EXPECT_EQ(got[0].imageWidth, 40u);
  // The response names the address the bytes came from, not the one that was asked for.
  EXPECT_EQ(got[0].response->url, server_.url("/photo.png"));
}

TEST_F(RemoteDownloads, CancellingTheLastRequestStopsTheTransfer) {
  // Ten seconds' worth of slow bytes.
  std::vector<uint8_t> slow(200 * 1024, 7);
  // 200 KiB in pieces of 2 KiB is 100 pieces, 100 ms apart.
  server_.route("/slow", {200, "image/jpeg", slow, {}, 2048, std::chrono::milliseconds(100), {}});
  ImageSourceDownloader downloader;
  Answers answers;
  const auto first = downloader.task(server_.url("/slow"), answers.handler("first"));
  const auto second = downloader.task(server_.url("/slow"), answers.handler("second"));
  first->cancel();
  // Waiting here also settles the order: "first" is in the list before the second request is
  // cancelled.
  auto got = answers.wait(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "first");
  ASSERT_TRUE(got[0].error);
  EXPECT_EQ(got[0].error->kind, ImageSourceDownloader::Error::Kind::cancelled);
  EXPECT_EQ(downloader.activeTransferCount(), 1u) << "the other request still waits";
  second->cancel();
  got = answers.wait(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].name, "second");
  ASSERT_TRUE(got[1].error);
  EXPECT_EQ(got[1].error->kind, ImageSourceDownloader::Error::Kind::cancelled);
  // The transfer itself ends soon after, and nothing of it is kept.
  for (int i = 0; i < 200 && downloader.activeTransferCount() > 0; ++i) {
    // The handlers are answered without waiting for the transfer to wind down, so its end is
    // polled for, at most 200 times 20 ms, or 4 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(downloader.activeTransferCount(), 0u);
  EXPECT_EQ(downloader.cachedTaskCount(), 0u);
  // None is fine too: the cancel may come before the request has reached the server.
  EXPECT_LE(server_.requests("/slow"), 1);
  // Each is answered once: a second cancel does nothing.
  first->cancel();
  // Gives a wrong third answer time to arrive. The wait(2) that follows returns at once, and the
  // exact size shows that none did.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answers.wait(2).size(), 2u);
}

TEST_F(RemoteDownloads, FailuresReachTheHandlerAndAreNotKept) {
  using Kind = ImageSourceDownloader::Error::Kind;
  const std::string text = "<html>not an image</html>";
  server_.route("/page.html", {200, "text/html", std::vector<uint8_t>(text.begin(), text.end()), {}, 0, {}, {}});
  // 64 KiB against the limit of 32 KiB set below. The bytes are no image either, but the size is
  // what gets reported.
  server_.route("/large.png", {200, "image/png", std::vector<uint8_t>(64 * 1024, 1), {}, 0, {}, {}});
  // Held back for 4 seconds while its row allows 1, so the timeout comes first and still well
  // inside the ten seconds that wait() allows.
  server_.route("/stalls.png", {200, "image/png", png_, std::chrono::milliseconds(4000), 0, {}, {}});
  // A port nothing listens on: that of a server that has just stopped.
  const auto closedPort = [] {
    // The server is destroyed when the lambda returns; only its port number is left.
    tests::LocalHttpServer gone;
    return gone.port();
  }();
  platform::HttpLimits limits;
  limits.maxBytes = 32 * 1024;
  // One downloader serves all rows, so the cache count at the end speaks for every failure
  // together.
  ImageSourceDownloader downloader(limits);
  const struct {
    std::string url;
    double timeout;
    Kind kind;
  } cases[] = {
      {server_.url("/missing.png"), 60, Kind::httpStatus},
      {server_.url("/page.html"), 60, Kind::imageSource},
      {server_.url("/large.png"), 60, Kind::tooLarge},
      {server_.url("/stalls.png"), 1, Kind::timedOut},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/a.png", 60, Kind::network},
      {"ftp://127.0.0.1/a.png", 60, Kind::unsupportedURL},
      {"", 60, Kind::unsupportedURL},
  };
  for (const auto& c : cases) {
    // New for each row, so that wait(1) can only be satisfied by this row's answer.
    Answers answers;
    downloader.task(ImageSourceDownloader::URLRequest{c.url, c.timeout}, answers.handler(c.url));
    const auto got = answers.wait(1);
    ASSERT_EQ(got.size(), 1u) << c.url;
    ASSERT_TRUE(got[0].error) << c.url;
    EXPECT_EQ(got[0].error->kind, c.kind) << c.url << ": " << got[0].error->message;
    EXPECT_FALSE(got[0].error->message.empty());
  }
  EXPECT_EQ(downloader.cachedTaskCount(), 0u);
}

TEST_F(RemoteDownloads, ADownloaderThatGoesAwayAnswersItsRequests) {
  server_.route("/slow", {200, "image/png", png_, std::chrono::milliseconds(5000), 0, {}, {}});
  // Declared outside the inner scope because the handler may be called while the downloader is
  // being destroyed, and it writes into this object.
  Answers answers;
  {
    ImageSourceDownloader downloader;
    // The server holds its answer back for 5 seconds and the scope ends at once, so the request is
    // still open when the downloader goes.
    downloader.task(server_.url("/slow"), answers.handler("left"));
  }
  const auto got = answers.wait(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0].error);
  EXPECT_EQ(got[0].error->kind, ImageSourceDownloader::Error::Kind::cancelled);
}

}  // namespace
}  // namespace tremoline::core
