#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// An XMP document that cannot be read at all (the develop values inside it never raise).
class XMPDevelopSettingsError : public KitError {
 public:
  enum class Case { unreadableFile, malformedDocument };
  XMPDevelopSettingsError(Case which, const std::string& message) : KitError(message), case_(which) {}
  Case errorCase() const { return case_; }

 private:
  Case case_;
};

/// The camera-raw develop settings ("crs:" properties of the first "rdf:Description" under
/// "rdf:RDF") of an XMP document, as a Lightroom Classic preset or a photo's sidecar holds them;
/// a simple value may be an attribute of the description or an element of its own. The result is
/// of kind Lightroom, with sharpening and noise reduction in its details; values that are missing
/// or unreadable stay absent. Throws XMPDevelopSettingsError naming `sourceName` when the text is
/// not well-formed XML.
PhotoDevelopmentAdjustment developAdjustmentFromXMP(std::string_view xmlText,
                                                    std::string_view sourceName = "XMP document");
/// The same from a file; the error names the file.
PhotoDevelopmentAdjustment developAdjustmentFromXMPFile(const std::filesystem::path& path);

namespace xmp_detail {
/// A real number when the whole text is one as strtod reads it in the POSIX locale; absent for
/// empty text, a leading blank or anything after the number.
std::optional<double> extractDouble(const std::optional<std::string>& text);
/// An optional sign and decimal digits that fit 64 bits; absent otherwise ("12.0", " 12").
std::optional<std::int64_t> extractInt(const std::optional<std::string>& text);
/// "true" or "false" in any letter case.
std::optional<bool> extractBool(const std::optional<std::string>& text);
/// Points (first / 255, second / 255) of curve items of two integers each; absent (and logged)
/// when an item holds another count.
std::optional<Curve> extractCurve(const std::vector<std::vector<std::int64_t>>& items);
}  // namespace xmp_detail

}  // namespace tremoline::kit
