/*
 * Checks the imaging helpers that stand between images and a machine-learning model: pixel
 * buffers, multi-dimensional arrays, box suppression, vector maths and feature conversion. The
 * cases follow the path an image takes, from CGImage into a pixel buffer of the model's size, and
 * from an output tensor back to image bytes or surviving boxes. Refused input mostly shows as an
 * empty result, with some reasons printed to standard output, which is why two tests capture that
 * stream. Small hand-computed inputs are used, so an expected number can be retraced from the test
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/imaging/ml_detection.h"
#include "core/imaging/ml_features.h"
#include "core/imaging/ml_multi_array.h"
#include "core/imaging/ml_pixel_buffer.h"
#include "core/imaging/ml_support.h"
#include "support/image_fixtures.h"

namespace tremoline::core::ml {
namespace {

TEST(PixelBuffers, CreationCopyAndAttributes) {
  auto buffer = createPixelBuffer(8, 4);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->pixelFormat(), kCVPixelFormatType_32BGRA);
  EXPECT_EQ(buffer->attributes().size(), 3u);
  // A zero side gives null, and so does 2^20 by 2^20, which would need 2^40 pixels.
  EXPECT_FALSE(createPixelBuffer(0, 4));
  EXPECT_FALSE(createPixelBuffer(1 << 20, 1 << 20));
  // The last argument decides whether an attachment travels with a copy: "kept" does, "local"
  // stays behind. Attributes passed to deepCopy win over travelling ones, so "kept" arrives as 5
  // and not as 1.
  buffer->setAttachment("kept", PropertyValue(1), true);
  buffer->setAttachment("local", PropertyValue(2), false);
  for (size_t i = 0; i < buffer->byteCount(); ++i) buffer->baseAddress()[i] = static_cast<uint8_t>(i);
  auto copy = deepCopy(*buffer, {{"kept", PropertyValue(5)}, {"extra", PropertyValue(true)}});
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->attributes().at("kept"), PropertyValue(5));
  EXPECT_TRUE(copy->attributes().count("extra"));
  EXPECT_FALSE(copy->attributes().count("local"));
  EXPECT_TRUE(std::equal(buffer->baseAddress(), buffer->baseAddress() + buffer->byteCount(), copy->baseAddress()));
  // Copying has to release as many locks as it takes on the source, or the count would stay above
  // 0.
  EXPECT_EQ(buffer->lockCount(), 0);
  auto planar = createPixelBuffer(4, 4, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
  ASSERT_TRUE(planar);
  // A biplanar buffer has its second plane at an offset of its own. The mark sits in that plane,
  // so a copy that handled just the first plane would lose the 77.
  planar->baseAddress()[planar->planes()[1].offset + 3] = 77;
  EXPECT_EQ(deepCopy(*planar)->baseAddress()[planar->planes()[1].offset + 3], 77);
}

TEST(PixelBuffers, RotationSizesAndContent) {
  auto source = createPixelBuffer(640, 480);
  ASSERT_TRUE(source);
  // The second argument counts quarter turns. One or three swap the sides, 640x480 becoming
  // 480x640, while two keep them.
  EXPECT_EQ(rotated90PixelBuffer(*source, 1)->width(), 480u);
  EXPECT_EQ(rotated90PixelBuffer(*source, 3)->height(), 640u);
  EXPECT_EQ(rotated90PixelBuffer(*source, 2)->width(), 640u);
  // At four bytes per pixel, byte 4 is the first byte of the second pixel. One turn makes this 2x1
  // row a 1x2 column.
  auto small = createPixelBuffer(2, 1);
  small->baseAddress()[0] = 1;  // left pixel
  small->baseAddress()[4] = 2;  // right pixel
  auto ccw = rotated90PixelBuffer(*small, 1);
  ASSERT_EQ(ccw->height(), 2u);
  EXPECT_EQ(ccw->baseAddress()[0], 2);  // a counter-clockwise turn brings the right pixel to the top
  EXPECT_EQ(small->lockCount(), 0);
}

TEST(PixelBuffers, ResizeRefusesOutOfBoundsRequests) {
  auto source = createPixelBuffer(10, 10);
  auto destination = createPixelBuffer(5, 5);
  // The 9 is a marker. The resize calls here return nothing that is checked, so a refused request
  // shows only by leaving the destination's bytes untouched.
  std::fill_n(destination->baseAddress(), destination->byteCount(), 9);
  // The arguments after the buffers are crop x, y, width and height, then target width and height.
  // Here 5 + 6 = 11 reaches past the 10-pixel source.
  resizePixelBuffer(*source, *destination, 5, 5, 6, 6, 5, 5);    // crop leaves the source
  resizePixelBuffer(*source, *destination, 0, 0, 10, 10, 6, 5);  // target larger than the destination
  resizePixelBuffer(*source, *destination, -1, 0, 5, 5, 5, 5);
  EXPECT_EQ(destination->baseAddress()[0], 9);
  // The short form scales the whole source. Nothing was written to the source, so the 0 expected
  // next also relies on new buffers starting zeroed.
  resizePixelBuffer(*source, *destination, 5, 5);
  EXPECT_EQ(destination->baseAddress()[0], 0);
  EXPECT_EQ(resizedPixelBuffer(*source, 3, 4)->width(), 3u);
  auto grey = createPixelBuffer(4, 4, kCVPixelFormatType_OneComponent8);
  std::fill_n(destination->baseAddress(), destination->byteCount(), 9);
  resizePixelBuffer(*grey, *destination, 4, 4);  // one byte per pixel: refused
  EXPECT_EQ(destination->baseAddress()[0], 9);
}

TEST(PixelBuffers, ImagesAndBytes) {
  const CGImage image = testing::solidImage(100, 50, 255, 0, 0);
  auto rgb = pixelBufferRGB(image, 64, 64);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->width(), 64u);
  // Addresses the bottom right pixel, row 63 and column 63. It steps by bytesPerRow, not by 64 *
  // 4, because rows may carry padding.
  const uint8_t* last = rgb->baseAddress() + 63 * rgb->bytesPerRow() + 63 * 4;
  // Red is expected at byte 1, so alpha comes first in this layout. In BGRA order byte 1 would be
  // green, which is 0 for this image.
  EXPECT_EQ(last[1], 255);  // stretched over every pixel: red everywhere
  EXPECT_EQ(pixelBufferGray(image)->pixelFormat(), kCVPixelFormatType_OneComponent8);
  const CGImage opaque = testing::sceneImage(6, 4);
  const auto bytes = rgbaBytes(opaque);
  auto back = cgImageFromRGBABytes(bytes, 6, 4);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(rgbaBytes(*back), bytes);
  // A 6x4 image needs 6 * 4 * 4 = 96 RGBA bytes or 24 grey ones. A wrong length gives no image,
  // even when just one byte is lacking, as with 23.
  EXPECT_FALSE(cgImageFromRGBABytes(std::vector<uint8_t>(10), 6, 4).has_value());
  EXPECT_FALSE(cgImageFromGrayBytes(std::vector<uint8_t>(23), 6, 4).has_value());
  EXPECT_TRUE(cgImageFromGrayBytes(std::vector<uint8_t>(24), 6, 4).has_value());
}

TEST(PixelBuffers, FormatMustMatchTheImageBytes) {
  const CGImage rgba = testing::sceneImage(6, 4);
  // The format must agree with the bytes per pixel the image already holds. No conversion takes
  // place, so a four-byte image cannot become a one-byte buffer.
  EXPECT_TRUE(pixelBuffer(rgba, kCVPixelFormatType_32RGBA));
  EXPECT_FALSE(pixelBuffer(rgba, kCVPixelFormatType_OneComponent8));
  const CGImage grey = CGImage::fromGray(6, 4, std::vector<uint8_t>(24, 1));
  EXPECT_FALSE(pixelBuffer(grey, kCVPixelFormatType_32BGRA));  // would read four times the bytes
  EXPECT_TRUE(pixelBuffer(grey, kCVPixelFormatType_OneComponent8));
  EXPECT_FALSE(pixelBuffer(grey, fourCC("abcd")));
}

// Fills an array by flat element index, whatever its shape. The loop follows the values, not the
// elements, so the list must not be longer than the product of the shape.
MLMultiArray filled(std::vector<size_t> shape, int32_t type, const std::vector<double>& values) {
  MLMultiArray array(std::move(shape), type);
  for (size_t i = 0; i < values.size(); ++i) array.setElement(i, values[i]);
  return array;
}

TEST(MultiArrays, ImagesFromTensors) {
  auto rgb = makeImage(filled({3, 2, 2}, kMLMultiArrayFloat64, std::vector<double>(12, 0.5)), 0, 1);
  ASSERT_TRUE(rgb.has_value());
  // The range 0 to 1 is scaled to 0 to 255 and the fraction is cut off: 0.5 * 255 = 127.5 gives
  // 127. A three-channel tensor has no alpha, so byte 3 is filled with 255.
  EXPECT_EQ(rgb->bytes()[0], 127);
  EXPECT_EQ(rgb->bytes()[3], 255);
  // Values outside the range are clamped before they become bytes. Without that, -1 and 2 would
  // not fit the 0 to 255 range.
  auto clamped = imageBytes(filled({1, 1, 2}, kMLMultiArrayFloat64, {-1, 2}), 0, 1);
  EXPECT_EQ(clamped->bytes, (std::vector<uint8_t>{0, 255}));
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(makeImage(MLMultiArray({2, 5, 5}, kMLMultiArrayFloat32), 0, 1).has_value());
  // The fourth argument picks one channel. With a single channel in the array only index 0 exists,
  // so 3 is refused.
  EXPECT_FALSE(makeImage(MLMultiArray({1, 5, 5}, kMLMultiArrayFloat32), 0, 1, 3).has_value());
  EXPECT_FALSE(
      makeImage(MLMultiArray({5, 7}, kMLMultiArrayFloat32), 0, 1, std::nullopt, MultiArrayAxes{-1, 0, 1}).has_value());
  EXPECT_FALSE(makeImage(MLMultiArray({3}, kMLMultiArrayFloat32), 0, 1).has_value());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Expected channel dimension to have 1, 3, or 4 channels, got 2"), std::string::npos);
  EXPECT_NE(out.find("Channel must be -1, or between 0 and 0"), std::string::npos);
  EXPECT_NE(out.find("Invalid axes (-1, 0, 1) for shape [5, 7]"), std::string::npos);
  EXPECT_NE(out.find("Cannot convert MLMultiArray of shape [3] to image"), std::string::npos);
  // Two channels cannot form an image together, but naming one of them gives an 8-bit grey image.
  auto grey = makeImage(MLMultiArray({2, 5, 5}, kMLMultiArrayFloat32), 0, 1, 1);
  ASSERT_TRUE(grey.has_value());
  EXPECT_EQ(grey->bitsPerPixel(), 8u);
  // A two-dimensional array is read as height by width. It has no channel axis, so the channel
  // number 2 does no harm here.
  auto flat = makeImage(MLMultiArray({5, 7}, kMLMultiArrayFloat64), 0, 1, 2);
  EXPECT_EQ(flat->width(), 7u);
  EXPECT_EQ(flat->height(), 5u);
  // Integer arrays are scaled too: 4 in a range of 0 to 10 gives 4 * 255 / 10 = 102.
  auto ints = imageBytes(filled({1, 1, 1}, kMLMultiArrayInt32, {4}), 0, 10);
  EXPECT_EQ(ints->bytes[0], 102);
  std::vector<double> planes(48);
  for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<double>(i);
  // Each element holds its own flat index, and the range 0 to 255 leaves values as they are, so a
  // result byte tells where it came from. Plane 1 starts at 16 and its row 2 at 16 + 2 * 4 = 24,
  // the value expected at output row 1, column 2.
  auto fourD = imageBytes(filled({1, 3, 4, 4}, kMLMultiArrayFloat64, planes), 0, 255);
  ASSERT_TRUE(fourD.has_value());
  EXPECT_EQ(fourD->width, 4u);
  EXPECT_EQ(fourD->height, 3u);
  EXPECT_EQ(fourD->bytes[1 * 4 + 2], 16 + 2 * 4);  // row 1 is the first column of plane 1
}

TEST(MultiArrays, ReshapeAndPermute) {
  MLMultiArray array = filled({2, 6}, kMLMultiArrayFloat64, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  auto view = array.reshapedView({3, 4});
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->strides(), (std::vector<size_t>{4, 1}));
  // The view shares storage with the array. Position (2, 3) is flat element 2 * 4 + 3 = 11, and
  // (1, 5) in the 2x6 shape is 1 * 6 + 5 = 11, so the write shows through.
  view->set({2, 3}, 99);
  EXPECT_EQ(array.at({1, 5}), 99);
  // A reshape must keep the element count: 5 * 5 = 25 does not match 12.
  EXPECT_FALSE(array.reshapedView({5, 5}).has_value());
  MLMultiArray m = filled({2, 3}, kMLMultiArrayFloat64, {1, 2, 3, 4, 5, 6});
  auto t = m.permutedAxes({1, 0});
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->shape(), (std::vector<size_t>{3, 2}));
  // The transposed array is read in its new logical order: first column 1, 4, then 2, 5, then 3,
  // 6.
  EXPECT_EQ(doubleArray(*t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  // The order must name each axis once, so a repeated 0 is refused. A one-dimensional array is
  // refused as well, even with its only possible order.
  EXPECT_FALSE(m.permutedAxes({0, 0}).has_value());
  EXPECT_FALSE(MLMultiArray({2}, kMLMultiArrayFloat32).permutedAxes({0}).has_value());
  // An unknown element type throws, unlike a bad reshape or permutation, which gives an empty
  // result.
  EXPECT_THROW(MLMultiArray({2}, 7), std::invalid_argument);
}

TEST(MultiArrays, PlainArrays) {
  EXPECT_TRUE(doubleArray(MLMultiArray({0}, kMLMultiArrayFloat64)).empty());
  // Floats are taken as 0 to 1, scaled by 255, cut and clamped, whereas floatArray below converts
  // integers without scaling.
  EXPECT_EQ(byteArray(filled({5}, kMLMultiArrayFloat32, {0, 0.5, 1, 2, -1})),
            (std::vector<uint8_t>{0, 127, 255, 255, 0}));
  EXPECT_EQ(floatArray(filled({2}, kMLMultiArrayInt32, {3, 4})), (std::vector<float>{3, 4}));
}

// Puts the confidence first for readable tables, while BoundingBox itself starts with the label.
// Most cases leave the label at 0.
BoundingBox box(float confidence, CGRect rect, long label = 0) { return {label, confidence, rect}; }

TEST(Detection, NonMaximumSuppressionTable) {
  EXPECT_EQ(nonMaximumSuppression({box(0.9f, {0, 0, 10, 10}), box(0.8f, {0, 0, 10, 10})}, std::nullopt, 0.5f),
            (std::vector<size_t>{0}));
  // IoU exactly at the threshold: both kept (0.5 for these rectangles: 50 / 100).
  EXPECT_EQ(nonMaximumSuppression({box(0.9f, {0, 0, 10, 10}), box(0.8f, {0, 0, 10, 5})}, std::nullopt, 0.5f).size(),
            2u);
  // With equal confidence the box that comes first in the list survives, which keeps the result
  // repeatable.
  EXPECT_EQ(nonMaximumSuppression({box(0.5f, {0, 0, 10, 10}), box(0.5f, {0, 0, 10, 10})}, std::nullopt, 0.5f),
            (std::vector<size_t>{0}));
  // The second box has no width, so its overlap with the first is 0. At a threshold of 0.5 both
  // stay.
  const std::vector<BoundingBox> thin = {box(0.9f, {0, 0, 10, 10}), box(0.8f, {0, 0, 0, 10})};
  EXPECT_EQ(nonMaximumSuppression(thin, std::nullopt, 0.5f).size(), 2u);
  // In the plain threshold form an overlap of 0 is above -0.1, so the thin box goes. The IOU
  // condition keeps both at the same threshold, so the two forms are not interchangeable for empty
  // rectangles.
  EXPECT_EQ(nonMaximumSuppression(thin, std::nullopt, -0.1f).size(), 1u);
  EXPECT_EQ(nonMaximumSuppression(thin, std::nullopt, NMSCondition::IOU(-0.1f)).size(), 2u);
  // The inner box has an area of about 31.6 * 31.6 = 999 against 10000, an overlap near 0.1. The
  // overlap rule at 0.5 therefore keeps it, while the containment rule drops it because it lies
  // wholly inside.
  const std::vector<BoundingBox> nested = {box(0.9f, {0, 0, 100, 100}), box(0.8f, {10, 10, 31.6f, 31.6f})};
  EXPECT_EQ(nonMaximumSuppression(nested, std::nullopt, NMSCondition::Containing()).size(), 1u);
  EXPECT_EQ(nonMaximumSuppression(nested, std::nullopt, NMSCondition::IOU(0.5f)).size(), 2u);
  EXPECT_TRUE(nonMaximumSuppression(nested, size_t{0}, 0.5f).empty());
  EXPECT_TRUE(nonMaximumSuppression({}, std::nullopt, 0.5f).empty());
}

TEST(Detection, PerClassSuppression) {
  const std::vector<BoundingBox> boxes = {box(0.5f, {0, 0, 1, 1}, 0),    box(0.9f, {0, 0, 1, 1}, 0),
                                          box(0.7f, {5, 5, 1, 1}, 1),    box(0.6f, {9, 9, 1, 1}, 1),
                                          box(0.95f, {20, 20, 1, 1}, 2), box(0.8f, {30, 30, 1, 1}, 2)};
  // The last two numbers limit the boxes per class and in total. The survivors of the classes are
  // merged by confidence before the total limit cuts them, so 2 leaves index 4 (0.95) and index 1
  // (0.9).
  EXPECT_EQ(multiClassNonMaximumSuppression(4, boxes, 0.5f, 0.5f, 10, 2), (std::vector<size_t>{4, 1}));
  const auto all = multiClassNonMaximumSuppressionWithCondition(3, boxes, 0.5f, 0.5f, 10, 10);
  EXPECT_EQ(all.size(), 5u);  // the box at exactly 0.5 takes no part
  EXPECT_TRUE(multiClassNonMaximumSuppressionWithCondition(3, boxes, 0.5f, 0.5f, 10, 0).empty());
}

TEST(VectorMath, Table) {
  // Of equal maxima the first index is returned. Sorting keeps ties in their first order too, so
  // the two 0.2 entries come out as 0, then 2.
  EXPECT_EQ(indexOfMaximum(std::vector<int>{3, 7, 7, 1}), (std::pair<size_t, int>{1, 7}));
  EXPECT_EQ(sortedIndices(std::vector<double>{0.2, 0.9, 0.2}, std::greater<>()), (std::vector<size_t>{1, 0, 2}));
  EXPECT_EQ(elements(std::vector<char>{'a', 'b', 'c'}, {2, 0}), (std::vector<char>{'c', 'a'}));
  EXPECT_EQ(sigmoid(0.0f), 0.5f);
  // The exponential of 1000 overflows a float, so softmax has to shift its input by the maximum
  // first. A direct quotient would give NaN here.
  const auto big = softmax({1000, 1000});
  EXPECT_FLOAT_EQ(big[0], 0.5f);
  // The exponentials are 1 and 3, and their sum 4 gives 1/4 and 3/4.
  const auto thirds = softmax({0, std::log(3.0f)});
  EXPECT_NEAR(thirds[0], 0.25f, 1e-6);
  EXPECT_NEAR(thirds[1], 0.75f, 1e-6);
  const float values[] = {1, 9, 3, 9};
  EXPECT_EQ(indexOfMaximum(values, 4).first, 1u);
  // The count is the number of elements visited, not the span. Two elements at stride 2 are 1 and
  // 3, so the maximum is 3 and the 9s are skipped.
  EXPECT_EQ(indexOfMaximum(values, 2, 2).second, 3.0f);
  double in[] = {0, 100};
  sigmoidInPlace(in, 2);
  EXPECT_EQ(in[0], 0.5);
}

TEST(MLSupport, IdentifiersLogsAndSessions) {
  const std::string id = hashedIdentifier("catalog", "object-1");
  EXPECT_EQ(id, hashedIdentifier("catalog", "object-1"));
  // The two parts are joined without a separator, so moving a letter across the boundary gives the
  // same identifier. Callers can't rely on the split to keep two names apart.
  EXPECT_EQ(id, hashedIdentifier("catalo", "gobject-1"));
  ASSERT_EQ(id.size(), 36u);
  // A UUID in text form has its version digit at position 14 and its variant digit at position 19,
  // which must be one of 8, 9, A or B.
  EXPECT_EQ(id[14], '5');
  EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
  EXPECT_NE(id, hashedIdentifier("catalog", "object-2"));
  const std::string framed = prettyLogText("Title", {});
  EXPECT_EQ(framed, "\n" + std::string(41, '=') + "\nTitle\n" + std::string(41, '-') + "\n" + std::string(41, '='));
  EXPECT_EQ(computeUnitsLogName(3), "cpu and ANE");
  EXPECT_EQ(computeUnitsLogName(std::nullopt), "Unspecified");
  EXPECT_FALSE(MLModelConfiguration::standard(std::nullopt, std::nullopt).computeUnits.has_value());
  EXPECT_THROW(urlSessionData("https://example.com/x"), URLSessionError);
  testing::ImagingTempDir dir;
  testing::writeBytes(dir.path() / "a.bin", {1, 2, 3});
  auto [bytes, response] = urlSessionData("file://" + dir.file("a.bin"));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(response.expectedContentLength, 3);
  auto [copy, _] = urlSessionDownload(dir.file("a.bin"));
  EXPECT_TRUE(std::filesystem::exists(copy));
  // Removes the whole parent folder, which is right only while urlSessionDownload puts its copy in
  // a folder that holds nothing else.
  std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
}

// A model with one image input that fails on inputs marked "bad".
class FakeModel : public MLModel {
 public:
  std::map<std::string, MLFeatureDescription> inputDescriptionsByName() const override {
    // "image" asks for 8x8 BGRA, and "scalar" has no image constraint, so it serves as the input
    // that cannot take a picture.
    return {{"image", {"image", MLImageConstraint{8, 8, kCVPixelFormatType_32BGRA}}}, {"scalar", {"scalar", {}}}};
  }
  MLFeatureProvider prediction(const MLFeatureProvider& input) const override {
    // The presence of the key is enough to fail, so the tests can leave its value empty.
    if (input.count("bad")) throw std::runtime_error("bad input");
    return {{"out", MLFeatureValue{1.0, nullptr}}};
  }
};

TEST(MLFeatures, ImageInputsAndStreams) {
  FakeModel model;
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(featureValue(model, testing::sceneImage(4, 4), 1, "scalar").has_value());
  EXPECT_FALSE(featureValue(model, "/no/such/file.png", 1, "image").has_value());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error: could not get image constraint for input named 'scalar'"), std::string::npos);
  EXPECT_NE(out.find("Error: could not get feature value for image at '"), std::string::npos);
  // The 20x10 image is given with orientation 6 and still comes out 8 wide, since the model's
  // constraint sets the size.
  auto value = featureValue(model, testing::sceneImage(20, 10), 6, "image");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->imageBufferValue->width(), 8u);
  // The failing input sits in the middle, which separates the three ways to run a batch.
  // predictionResults keeps one slot per input with the exception in place,
  // predictionsDroppingFailures returns the two good ones, and tryPredictions stops at the failure
  // with one prediction and the error.
  const std::vector<MLFeatureProvider> inputs = {{}, {{"bad", {}}}, {}};
  const auto results = predictionResults(inputs, model);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(results[1]));
  EXPECT_EQ(predictionsDroppingFailures(inputs, model).size(), 2u);
  const auto tried = tryPredictions(inputs, model);
  EXPECT_EQ(tried.predictions.size(), 1u);
  EXPECT_TRUE(tried.error);
}

}  // namespace
}  // namespace tremoline::core::ml
