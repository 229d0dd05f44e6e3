#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/metadata_types.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// IPTC Core and Extension data of one image. Every field is optional: absent, an empty text and an
/// empty list are three different states.
struct IPTC {
  using Texts = std::optional<std::vector<std::string>>;
  using Text = std::optional<std::string>;

  struct Content {
    Text headline;
    Text description;
    Texts subjectCode;
    Texts descriptionWriter;
    Text category;
    Texts otherCategories;
    Texts keywords;
    Texts faces;
    Texts events;
    Texts userfields;
    bool operator==(const Content&) const = default;
  };
  struct Contact {
    Texts creator;
    Text jobTitle;
    Text address;
    Text city;
    Text stateProvince;
    Text postalCode;
    Text country;
    Text phone;
    Text email;
    Text website;
    bool operator==(const Contact&) const = default;
  };
  struct Image {
    std::optional<MetaDate> dateCreated;
    Texts intellectualGenre;
    Texts iptcScene;
    Text location;
    Text city;
    Text stateProvince;
    Text country;
    Text countryIsoCode;
    bool operator==(const Image&) const = default;
  };
  struct Status {
    Text title;
    Text jobIdentifier;
    Text instructions;
    Texts creditLine;
    Text source;
    bool operator==(const Status&) const = default;
  };
  struct Copyright {
    Text copyright;
    Text usageTerms;
    Text copyrightInfoUrl;
    /// The copyright status XMP records (xmpRights:Marked): false for the public domain, absent
    /// where the source records none.
    std::optional<bool> marked;
    bool operator==(const Copyright&) const = default;
  };
  struct ExtendedIPTC {
    Texts peopleShown;
    Text event;
    bool operator==(const ExtendedIPTC&) const = default;
  };

  Content content;
  Contact contact;
  Image image;
  Status status;
  Copyright copyright;
  ExtendedIPTC extended;

  /// Pretty-printed UTF-8 JSON: all six members, absent fields left out, dateCreated as seconds
  /// since 2001-01-01 UTC.
  std::string toJSON() const;
  /// Strict reading of toJSON's form; throws IPTCDecodingError on any deviation.
  static IPTC fromJSON(const std::string& json);

  // Used by tests; the system itself never compares records.
  bool operator==(const IPTC&) const = default;
};

/// The JSON text of an IPTC record could not be decoded.
class IPTCDecodingError : public KitError {
 public:
  using KitError::KitError;
};

/// Errors of the metadata writers (the GPS writer).
class MetadataError : public KitError {
 public:
  enum class Code { noSuchFileError, failedToWriteGPSData };

  MetadataError(Code code, const std::string& message) : KitError(message), code_(code) {}
  Code code() const { return code_; }
  bool operator==(const MetadataError& other) const { return code_ == other.code_; }

 private:
  Code code_;
};

}  // namespace tremoline::kit
