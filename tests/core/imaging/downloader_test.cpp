#include <gtest/gtest.h>

#include "core/imaging/image_source_downloader.h"
#include "support/image_fixtures.h"

namespace tremoline::core {
namespace {

TEST(ImageSourceDownloader, LocalFilesAnswerAtOnceAndAreCached) {
  testing::ImagingTempDir dir;
  testing::writeBytes(dir.path() / "a.png", *testing::sceneImage(16, 8).pngData());
  ImageSourceDownloader downloader;
  int calls = 0;
  const std::string url = "file://" + dir.file("a.png");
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
  auto again = downloader.task(url, [&](const ImageSource& source, const auto&, const auto&, const auto& error) {
    ++calls;
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(source, task->imageSource());
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(again, task);
}

TEST(ImageSourceDownloader, UnreadableFilesGiveAnEmptyFinishedSource) {
  ImageSourceDownloader downloader;
  std::optional<ImageSourceDownloader::Error> seen;
  auto task = downloader.task("file:///no/such/image.jpg",
                              [&](const ImageSource& source, const auto&, const auto&, const auto& error) {
                                seen = error;
                                EXPECT_EQ(source.count(), 0u);
                              });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->kind, ImageSourceDownloader::Error::Kind::imageSource);
}

TEST(ImageSourceDownloader, RemoteURLsAreNotSupported) {
  ImageSourceDownloader downloader;
  std::optional<ImageSourceDownloader::Error> seen;
  downloader.task("https://example.com/a.jpg",
                  [&](const ImageSource&, const auto&, const auto&, const auto& error) { seen = error; });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->kind, ImageSourceDownloader::Error::Kind::unsupportedURL);
  EXPECT_NE(seen->message.find("not supported"), std::string::npos);
  EXPECT_EQ(downloader.cachedTaskCount(), 0u);
}

TEST(ImageSourceDownloader, DataURLsAreRead) {
  ImageSourceDownloader downloader;
  // A 1 x 1 PNG.
  const std::string url =
      "data:image/"
      "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  int calls = 0;
  downloader.task(url, [&](const ImageSource& source, const auto&, const auto&, const auto& error) {
    ++calls;
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(source.properties(0)->pixelWidth(), 1);
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tremoline::core
