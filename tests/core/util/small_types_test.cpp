// Cancellation, timeline counts, request kinds, thumbnail sizes and the exception bridge.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "core/util/cancellation.h"
#include "core/util/count_on_date.h"
#include "core/util/exception_catcher.h"
#include "core/util/image_analysis_request_type.h"
#include "core/util/thumbnail_sizes.h"

namespace tremoline::core {
namespace {

using namespace std::chrono;

// Cancelling twice is allowed. The wrapper keeps no flag of its own: it answers for the inner
// object it holds now, so a fresh inner one makes it uncancelled again, and cancel goes to that
// one.
TEST(CancellationTest, SimpleAndWrapped) {
  auto first = std::make_shared<SimpleCancellable>();
  EXPECT_FALSE(first->isCancelled());
  first->cancel();
  first->cancel();
  EXPECT_TRUE(first->isCancelled());

  CancellableWrapper wrapper(first);
  EXPECT_TRUE(wrapper.isCancelled());
  auto second = std::make_shared<SimpleCancellable>();
  wrapper.setInnerCancellable(second);
  EXPECT_FALSE(wrapper.isCancelled());
  wrapper.cancel();
  EXPECT_TRUE(second->isCancelled());
}

// Order looks at the count alone, equality at count and date. So a and c, both with count 2 on
// different days, are neither less nor equal, yet both <= and >= hold; a set ordered by < would
// keep just one of them.
TEST(CountOnDateTest, OrderByCountEqualityByBoth) {
  const Date day = sys_days(year(2021) / 3 / 4) + hours(12);
  CountOnDate a(day, 2), b(day, 5), c(day + days(1), 2);
  EXPECT_FALSE(a == b);
  EXPECT_LT(a, b);
  EXPECT_FALSE(a < c);
  EXPECT_FALSE(c < a);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(a <= c && a >= c);
  EXPECT_EQ(a, CountOnDate(day, 2));
  // Milliseconds are padded to three digits: 45 becomes .045.
  EXPECT_EQ(CountOnDate(day + milliseconds(45), 0).debugDescription(), "Count: 0 onDate: 2021-03-04T12:00:00.045Z");
}

TEST(RequestTypeTest, EveryKindHasItsOwnText) {
  std::set<std::string_view> texts;
  for (auto type : allAKCoreMLRequestTypes) texts.insert(displayName(type));
  // The set drops repeated texts, so the sizes match only if no two kinds share one.
  EXPECT_EQ(texts.size(), std::size(allAKCoreMLRequestTypes));
  EXPECT_EQ(displayName(AKCoreMLRequestType::AerialStyle), "AerialStyle");
  EXPECT_EQ(displayName(AKCoreMLRequestType::CloseUpStyle), "CloseUp Style");
  EXPECT_EQ(displayName(AKCoreMLRequestType::FaceDetectionLandscape), "Landscape Face Detection");
  EXPECT_EQ(displayName(AKCoreMLRequestType::FaceSignature), "Face Signature");
}

TEST(ThumbnailSizesTest, RawValuesAndBestSize) {
  EXPECT_EQ(thumbnailsSizeFromRawValue(512), ThumbnailsSize::mediumLarge);
  // Raw values must match exactly; 500 is not rounded to 512.
  EXPECT_EQ(thumbnailsSizeFromRawValue(500), std::nullopt);
  EXPECT_EQ(previewsSizeFromRawValue(640), PreviewsSize::small);
  EXPECT_EQ(previewsSizeFromRawValue(641), std::nullopt);
  EXPECT_EQ(rawValue(PreviewsSize::large), 1280);
  EXPECT_EQ(allThumbnailsSizes().front(), ThumbnailsSize::tiny);
  EXPECT_LT(ThumbnailsSize::tiny, ThumbnailsSize::huge);
  struct Case {
    double w, h;
    ThumbnailsSize best;
  };
  // The longer side decides: 256 x 10 gives medium although 10 x 10 gives tiny. A side of 1023
  // gives mediumLarge, 512, which lies below it. NaN sides end at tiny rather than failing.
  for (const Case& c : {Case{3000, 2000, ThumbnailsSize::huge}, Case{300, 1023, ThumbnailsSize::mediumLarge},
                        Case{256, 10, ThumbnailsSize::medium}, Case{10, 10, ThumbnailsSize::tiny},
                        Case{std::nan(""), std::nan(""), ThumbnailsSize::tiny}}) {
    EXPECT_EQ(bestSize(c.w, c.h), c.best) << c.w << "x" << c.h;
  }
  EXPECT_EQ(fileExtension(ThumbnailFormat::HEIC), "heic");
  EXPECT_EQ(fileExtension(ThumbnailFormat::JPEG), "jpg");
}

// A value is coded as an object whose single key is the case name and whose value is an empty
// object.
TEST(ThumbnailSizesTest, CodedForm) {
  EXPECT_EQ(encodeJSON(ThumbnailsSize::medium), R"({"medium":{}})");
  EXPECT_EQ(encodeJSON(ThumbnailFormat::PNG), R"({"PNG":{}})");
  for (auto size : allThumbnailsSizes()) EXPECT_EQ(decodeThumbnailsSize(encodeJSON(size)), size);
  // Unknown keys are skipped before counting, and so is what stands inside the known key's object.
  EXPECT_EQ(decodeThumbnailFormat(R"({"HEIC":{"ignored":1},"other":2})"), ThumbnailFormat::HEIC);
  // None, two and one unknown key give the same error, since "giant" is skipped and leaves none.
  for (const char* bad : {R"({})", R"({"tiny":{},"huge":{}})", R"({"giant":{}})"}) {
    try {
      decodeThumbnailsSize(bad);
      ADD_FAILURE() << bad;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.debugDescription(), "Invalid number of keys found, expected one.");
      EXPECT_EQ(e.typeName(), "ThumbnailsSize");
    }
  }
  // The value under the key must be an object; a number is refused even though the key is right.
  EXPECT_THROW(decodeThumbnailsSize(R"({"tiny":3})"), DecodingError);
  // Text that does not parse also arrives as DecodingError, so callers need to catch just one
  // type.
  EXPECT_THROW(decodeThumbnailsSize("not json"), DecodingError);
  // The property-list form is the same shape.
  EXPECT_EQ(decodeThumbnailsSizeFromPlist(encodePlist(ThumbnailsSize::huge)), ThumbnailsSize::huge);
  EXPECT_EQ(decodeThumbnailFormatFromPlist(encodePlist(ThumbnailFormat::JPEG)), ThumbnailFormat::JPEG);
  EXPECT_THROW(decodeThumbnailsSizeFromPlist(platform::PlistValue(platform::PlistDict{})), DecodingError);
  EXPECT_THROW(decodeThumbnailsSizeFromPlist(platform::PlistValue("tiny")), DecodingError);
  // Embedded in a larger document.
  nlohmann::json doc = {{"size", ThumbnailsSize::large}};
  EXPECT_EQ(doc.at("size").get<ThumbnailsSize>(), ThumbnailsSize::large);
}

// Covers both forms: tryCatchingException turns a thrown exception into a TryError, while tryBlock
// leaves it to the handler whether the exception goes on.
TEST(ExceptionCatcherTest, ExceptionsBecomeErrors) {
  int done = 0;
  EXPECT_NO_THROW(tryCatchingException([&] { done = 1; }));
  EXPECT_EQ(done, 1);

  try {
    tryCatchingException([&] {
      done = 2;
      throw std::out_of_range("index 7");
    });
    FAIL();
  } catch (const TryError& e) {
    EXPECT_EQ(e.domain(), "Try");
    EXPECT_EQ(e.code(), 1);
    // What the block did before it threw stays done.
    EXPECT_EQ(done, 2);
    // The error carries the original exception, which can be thrown again with its own type.
    EXPECT_THROW(std::rethrow_exception(e.exception()), std::out_of_range);
  }

  std::vector<std::string> order;
  // The handler's true lets the exception continue, so the int 42 reaches the caller, but only
  // after the finally block has run.
  EXPECT_THROW(WBTry::tryBlock([] { throw 42; },
                               [&](std::exception_ptr) {
                                 order.push_back("catch");
                                 return true;
                               },
                               [&] { order.push_back("finally"); }),
               int);
  EXPECT_EQ(order, (std::vector<std::string>{"catch", "finally"}));
  // With no handler the exception is swallowed, and the finally block still runs, which makes the
  // third entry.
  EXPECT_NO_THROW(WBTry::tryBlock([] { throw 1; }, {}, [&] { order.push_back("finally"); }));
  EXPECT_EQ(order.size(), 3u);
}

}  // namespace
}  // namespace tremoline::core
