#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::kit {

/// A named face of an XMP document's regions (mwg-rs:Regions, as Lightroom, Picasa and exiftool
/// write them): its rectangle normalised to 0..1, origin at the bottom left, of the image as shown.
struct XMPFaceRegion {
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const XMPFaceRegion&) const = default;
};

/// XMP toolkit generation of a sidecar; decides where a new single value is written.
enum class XMPFileVersion { unknow, adobeV7_0, coreV5_5, coreV5_6, coreV6_0 };
/// "unknown", "v7", "v5.5", "v5.6", "v6.0".
std::string label(XMPFileVersion version);

/// An XMP sidecar document: lookups by key and path below its rdf:Description, setters and the
/// written file form. On reading, every description of the packet is merged into the first and
/// prefixes are renamed after their namespace URI, so "dc:title" finds the title whatever prefix
/// and description hold it; "#lr" in keys and paths stands for the prefix under which the document
/// declares the Lightroom namespace.
class XMPFile {
 public:
  ~XMPFile();
  XMPFile(const XMPFile&) = delete;
  XMPFile& operator=(const XMPFile&) = delete;

  /// Null when the file cannot be read or is no XMP document.
  static std::unique_ptr<XMPFile> fromFile(const std::string& path);
  /// Null when the bytes are no XML, or the root neither has "x:xmptk" nor is an x:xmpmeta over rdf:RDF.
  static std::unique_ptr<XMPFile> fromData(const std::string& data);
  static std::unique_ptr<XMPFile> fromData(const std::vector<uint8_t>& data);
  /// A new sidecar from the built-in template for the image at `imagePath`.
  static std::unique_ptr<XMPFile> sidecarForImage(const std::string& imagePath);

  XMPFileVersion xmpVersion() const { return version_; }
  const std::string& currentNamespaceLR() const { return namespaceLR_; }

  std::optional<std::string> value(std::string_view key) const;
  std::optional<std::string> valueAtPath(const std::vector<std::string>& path) const;
  std::vector<std::string> valuesAtPath(const std::vector<std::string>& path) const;
  std::optional<std::string> firstItem(const std::string& key, const std::string& container) const;
  /// The languages of the language alternative `key` whose text is another than the one
  /// `valueAtPath` reads of it ({key, "rdf:Alt", "rdf:li"}), in document order.
  std::vector<std::string> otherLanguages(const std::string& key) const;
  std::optional<std::string> attributeValue(const std::string& key, const std::string& attribute) const;
  /// The named face regions, in document order; regions of other types, without a name or with a
  /// rectangle outside the image are left out.
  std::vector<XMPFaceRegion> faceRegions() const;
  /// darktable's colour labels ("Red" to "Purple"), in document order without repeats.
  std::vector<std::string> darktableColorLabels() const;

  void setValue(const std::string& value, const std::string& key);
  void setValueAtPath(const std::string& value, const std::vector<std::string>& path);
  void setValuesAtPath(const std::vector<std::string>& values, const std::vector<std::string>& path);
  void addMissingNamespaces();

  /// The file form (after adding the missing namespaces).
  std::string text(bool compact);
  /// Writes the file atomically; throws std::system_error naming the path on failure.
  void write(const std::string& path, bool compact);

 private:
  struct Impl;
  explicit XMPFile(std::unique_ptr<Impl> impl);
  static std::unique_ptr<XMPFile> fromBytes(const char* data, std::size_t size);
  std::unique_ptr<Impl> impl_;
  XMPFileVersion version_ = XMPFileVersion::unknow;
  std::string namespaceLR_ = "lr";
};

}  // namespace tremoline::kit
