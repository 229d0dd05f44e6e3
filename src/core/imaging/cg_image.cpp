#include "core/imaging/cg_image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "core/imaging/detail/color_management.h"

namespace tremoline::core {

using imaging_detail::standardProfileData;

namespace {

ColorSpaceRef makeStandard(const char* name, const char* profile, CGColorSpace::Model model) {
  return std::make_shared<CGColorSpace>(name, model, standardProfileData(profile).value_or(std::vector<uint8_t>{}));
}

}  // namespace

CGColorSpace::CGColorSpace(std::string name, Model model, std::vector<uint8_t> icc)
    : name_(std::move(name)), model_(model), icc_(std::move(icc)) {}

std::string CGColorSpace::profileDescription() const {
  if (icc_.empty()) return name_;
  std::string text = imaging_detail::profileDescription(icc_);
  return text.empty() ? name_ : text;
}

ColorSpaceRef CGColorSpace::deviceRGB() {
  static const ColorSpaceRef space =
      std::make_shared<CGColorSpace>("kCGColorSpaceDeviceRGB", Model::rgb, std::vector<uint8_t>{});
  return space;
}
ColorSpaceRef CGColorSpace::deviceGray() {
  static const ColorSpaceRef space =
      std::make_shared<CGColorSpace>("kCGColorSpaceDeviceGray", Model::gray, std::vector<uint8_t>{});
  return space;
}
ColorSpaceRef CGColorSpace::sRGB() {
  static const ColorSpaceRef space = makeStandard("kCGColorSpaceSRGB", "sRGB", Model::rgb);
  return space;
}
ColorSpaceRef CGColorSpace::displayP3() {
  static const ColorSpaceRef space = makeStandard("kCGColorSpaceDisplayP3", "DisplayP3", Model::rgb);
  return space;
}
ColorSpaceRef CGColorSpace::adobeRGB1998() {
  static const ColorSpaceRef space = makeStandard("kCGColorSpaceAdobeRGB1998", "AdobeRGB", Model::rgb);
  return space;
}
ColorSpaceRef CGColorSpace::genericXYZ() {
  static const ColorSpaceRef space = makeStandard("kCGColorSpaceGenericXYZ", "XYZ", Model::xyz);
  return space;
}

ColorSpaceRef CGColorSpace::named(std::string_view name) {
  if (name == "kCGColorSpaceSRGB" || name == "sRGB") return sRGB();
  if (name == "kCGColorSpaceDisplayP3") return displayP3();
  if (name == "kCGColorSpaceAdobeRGB1998") return adobeRGB1998();
  if (name == "kCGColorSpaceGenericXYZ") return genericXYZ();
  if (name == "kCGColorSpaceDeviceRGB" || name == "kCGColorSpaceGenericRGB") return deviceRGB();
  if (name == "kCGColorSpaceDeviceGray" || name == "kCGColorSpaceGenericGray") return deviceGray();
  if (name == "kCGColorSpaceGenericGrayGamma2_2") {
    static const ColorSpaceRef space = makeStandard("kCGColorSpaceGenericGrayGamma2_2", "Gray", Model::gray);
    return space;
  }
  return nullptr;
}

ColorSpaceRef CGColorSpace::fromICCData(std::vector<uint8_t> icc, std::string name) {
  auto model = imaging_detail::profileModel(icc);
  if (!model) return nullptr;
  if (name.empty()) name = imaging_detail::profileDescription(icc);
  return std::make_shared<CGColorSpace>(std::move(name), *model, std::move(icc));
}

bool sameColorSpace(const ColorSpaceRef& a, const ColorSpaceRef& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->model() != b->model()) return false;
  // Device RGB stands for sRGB here.
  auto key = [](const ColorSpaceRef& s) {
    return s->name() == "kCGColorSpaceDeviceRGB" ? std::string("kCGColorSpaceSRGB") : s->name();
  };
  if (a->iccData().empty() || b->iccData().empty())
    return key(a) == key(b) || a->iccData().empty() == b->iccData().empty();
  return a->iccData() == b->iccData();
}

CGColor CGColor::rgb(double r, double g, double b, double a, ColorSpaceRef space) {
  return {std::move(space), {r, g, b, a}};
}
CGColor CGColor::gray(double white, double a) { return {CGColorSpace::deviceGray(), {white, a}}; }

std::optional<CGColor> CGColor::converted(const ColorSpaceRef& to) const {
  if (!space || !to) return std::nullopt;
  if (sameColorSpace(space, to)) return CGColor{to, components};
  if (space->model() == CGColorSpace::Model::gray && space->iccData().empty() &&
      to->model() == CGColorSpace::Model::rgb) {
    // Device grey is matched by spreading the value, as the device spaces are not calibrated.
    const double w = components.empty() ? 0 : components[0], a = components.size() > 1 ? components[1] : 1;
    if (to->iccData().empty() || to->name() == "kCGColorSpaceSRGB") return CGColor{to, {w, w, w, a}};
    auto spread = CGColor{CGColorSpace::sRGB(), {w, w, w, a}};
    return spread.converted(to);
  }
  auto matched = imaging_detail::matchComponents(components, *space, *to);
  if (!matched) return std::nullopt;
  return CGColor{to, *matched};
}

std::string CGColor::hexString() const {
  static const ColorSpaceRef target = [] {
    auto space = CGColorSpace::adobeRGB1998();
    return space ? space : CGColorSpace::sRGB();
  }();
  auto matched = converted(target);
  if (!matched) return "####";
  std::string text = "#";
  static const char* kDigits = "0123456789ABCDEF";
  for (double c : matched->components) {
    long v = std::lround(c * 255);
    auto u = static_cast<unsigned long>(v);
    std::string digits;
    do {
      digits.insert(digits.begin(), kDigits[u & 0xF]);
      u >>= 4;
    } while (u != 0);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    text += digits;
  }
  return text;
}

namespace {
const char* resizeErrorText(ResizeErrorCode code) {
  switch (code) {
    case ResizeErrorCode::imageResizingFailed:
      return "imageResizingFailed";
    case ResizeErrorCode::cgContextCreationFailed:
      return "cgContextCreationFailed";
    case ResizeErrorCode::pngDataCreationFailed:
      return "pngDataCreationFailed";
    case ResizeErrorCode::noSuchFile:
      return "noSuchFile";
    case ResizeErrorCode::imageReadingFailed:
      return "imageReadingFailed";
  }
  return "imageResizingFailed";
}
}  // namespace

CGImageResizeError::CGImageResizeError(ResizeErrorCode code) : std::runtime_error(resizeErrorText(code)), code_(code) {}

std::optional<ResizeMethod> resizeMethodFromRawValue(int raw) {
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<ResizeMethod>(raw);
}

const std::vector<ResizeMethod>& allResizeMethods() {
  static const std::vector<ResizeMethod> all = {ResizeMethod::coreGraphics, ResizeMethod::imageIO, ResizeMethod::vImage,
                                                ResizeMethod::adaptative, ResizeMethod::fastest};
  return all;
}

CGImage::CGImage(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel, size_t bytesPerRow,
                 CGImageAlphaInfo alphaInfo, ColorSpaceRef space, std::vector<uint8_t> bytes)
    : width_(width),
      height_(height),
      bitsPerComponent_(bitsPerComponent),
      bitsPerPixel_(bitsPerPixel),
      bytesPerRow_(bytesPerRow),
      alphaInfo_(alphaInfo),
      space_(std::move(space)) {
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension ||
      static_cast<uint64_t>(width) * height > kMaxPixels) {
    throw std::invalid_argument("image size out of range");
  }
  if (bitsPerComponent != 8 || (bitsPerPixel != 8 && bitsPerPixel != 32)) {
    throw std::invalid_argument("unsupported pixel layout");
  }
  const size_t rowBytes = width * (bitsPerPixel / 8);
  if (bytesPerRow < rowBytes || bytes.size() < bytesPerRow * (height - 1) + rowBytes) {
    throw std::invalid_argument("pixel bytes do not match the image layout");
  }
  if (bitsPerPixel == 8 && alphaInfo != CGImageAlphaInfo::none && alphaInfo != CGImageAlphaInfo::alphaOnly) {
    throw std::invalid_argument("one-channel images carry no colour alpha");
  }
  if (!space_ && alphaInfo != CGImageAlphaInfo::alphaOnly) {
    space_ = bitsPerPixel == 8 ? CGColorSpace::deviceGray() : CGColorSpace::deviceRGB();
  }
  if (space_ && bitsPerPixel == 32 && space_->model() != CGColorSpace::Model::rgb) {
    throw std::invalid_argument("four-channel images need an RGB colour space");
  }
  bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

CGImage CGImage::fromStraightRGBA(size_t width, size_t height, const std::vector<uint8_t>& rgba, ColorSpaceRef space,
                                  CGImageAlphaInfo alphaInfo) {
  if (rgba.size() != width * height * 4) throw std::invalid_argument("RGBA bytes do not match the image size");
  std::vector<uint8_t> bytes(rgba.size());
  const bool premultiplied =
      alphaInfo == CGImageAlphaInfo::premultipliedLast || alphaInfo == CGImageAlphaInfo::premultipliedFirst;
  const bool first = alphaInfo == CGImageAlphaInfo::premultipliedFirst || alphaInfo == CGImageAlphaInfo::first ||
                     alphaInfo == CGImageAlphaInfo::noneSkipFirst;
  const bool skip = alphaInfo == CGImageAlphaInfo::noneSkipLast || alphaInfo == CGImageAlphaInfo::noneSkipFirst ||
                    alphaInfo == CGImageAlphaInfo::none;
  for (size_t i = 0; i < width * height; ++i) {
    const uint8_t* p = &rgba[i * 4];
    const unsigned a = skip ? 255 : p[3];
    uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
      c[k] = premultiplied ? static_cast<uint8_t>((p[k] * a + 127) / 255)
             : skip        ? static_cast<uint8_t>((p[k] * unsigned{p[3]} + 127) / 255)
                           : p[k];
    }
    uint8_t* out = &bytes[i * 4];
    if (first) {
      out[0] = static_cast<uint8_t>(a);
      out[1] = c[0];
      out[2] = c[1];
      out[3] = c[2];
    } else {
      out[0] = c[0];
      out[1] = c[1];
      out[2] = c[2];
      out[3] = static_cast<uint8_t>(a);
    }
  }
  return CGImage(width, height, 8, 32, width * 4,
                 alphaInfo == CGImageAlphaInfo::none ? CGImageAlphaInfo::noneSkipLast : alphaInfo, std::move(space),
                 std::move(bytes));
}

CGImage CGImage::fromGray(size_t width, size_t height, std::vector<uint8_t> gray, ColorSpaceRef space) {
  return CGImage(width, height, 8, 8, width, CGImageAlphaInfo::none, std::move(space), std::move(gray));
}

bool CGImage::hasAlpha() const {
  switch (alphaInfo_) {
    case CGImageAlphaInfo::premultipliedLast:
    case CGImageAlphaInfo::premultipliedFirst:
    case CGImageAlphaInfo::last:
    case CGImageAlphaInfo::first:
    case CGImageAlphaInfo::alphaOnly:
      return true;
    default:
      return false;
  }
}

std::vector<uint8_t> CGImage::straightRGBA() const {
  std::vector<uint8_t> out(width_ * height_ * 4);
  const auto& b = *bytes_;
  for (size_t y = 0; y < height_; ++y) {
    const uint8_t* row = b.data() + y * bytesPerRow_;
    for (size_t x = 0; x < width_; ++x) {
      uint8_t* o = &out[(y * width_ + x) * 4];
      if (bitsPerPixel_ == 8) {
        if (alphaInfo_ == CGImageAlphaInfo::alphaOnly) {
          o[0] = o[1] = o[2] = 0;
          o[3] = row[x];
        } else {
          o[0] = o[1] = o[2] = row[x];
          o[3] = 255;
        }
        continue;
      }
      const uint8_t* p = row + x * 4;
      uint8_t r, g, bl, a;
      switch (alphaInfo_) {
        case CGImageAlphaInfo::premultipliedFirst:
        case CGImageAlphaInfo::first:
          a = p[0], r = p[1], g = p[2], bl = p[3];
          break;
        case CGImageAlphaInfo::noneSkipFirst:
          a = 255, r = p[1], g = p[2], bl = p[3];
          break;
        case CGImageAlphaInfo::noneSkipLast:
        case CGImageAlphaInfo::none:
          r = p[0], g = p[1], bl = p[2], a = 255;
          break;
        default:
          r = p[0], g = p[1], bl = p[2], a = p[3];
          break;
      }
      const bool premultiplied =
          alphaInfo_ == CGImageAlphaInfo::premultipliedLast || alphaInfo_ == CGImageAlphaInfo::premultipliedFirst;
      if (premultiplied && a != 0 && a != 255) {
        auto un = [a](uint8_t v) { return static_cast<uint8_t>(std::min(255u, (v * 255u + a / 2) / a)); };
        r = un(r), g = un(g), bl = un(bl);
      }
      o[0] = r, o[1] = g, o[2] = bl, o[3] = a;
    }
  }
  return out;
}

std::vector<uint8_t> CGImage::straightRGBA(const ColorSpaceRef& to) const {
  std::vector<uint8_t> rgba = straightRGBA();
  if (bitsPerPixel_ == 8 || !to || !space_ || sameColorSpace(space_, to)) return rgba;
  if (space_->iccData().empty() || to->iccData().empty()) return rgba;
  auto matched = imaging_detail::matchRGBA(rgba, space_->iccData(), to->iccData(), imaging_detail::Intent::perceptual);
  return matched ? std::move(*matched) : rgba;
}

std::string CGImage::sizeDescription() const {
  return "\u2194\uFE0E:" + std::to_string(width_) + " \u2195\uFE0E:" + std::to_string(height_);
}

}  // namespace tremoline::core
