#pragma once

#include <string_view>

// The key texts of image-property dictionaries, as the photo applications' image reader spells them.
// Every reader and writer of the kit keys its property dictionaries with these constants.

namespace tremoline::kit::imageio {

// Top level and group dictionaries.
inline constexpr std::string_view kCGImagePropertyPixelWidth = "PixelWidth";
inline constexpr std::string_view kCGImagePropertyPixelHeight = "PixelHeight";
inline constexpr std::string_view kCGImagePropertyOrientation = "Orientation";
inline constexpr std::string_view kCGImagePropertyProfileName = "ProfileName";
inline constexpr std::string_view kCGImagePropertyColorModel = "ColorModel";
inline constexpr std::string_view kCGImagePropertyDepth = "Depth";
inline constexpr std::string_view kCGImagePropertyExifDictionary = "{Exif}";
inline constexpr std::string_view kCGImagePropertyExifAuxDictionary = "{ExifAux}";
inline constexpr std::string_view kCGImagePropertyTIFFDictionary = "{TIFF}";
inline constexpr std::string_view kCGImagePropertyIPTCDictionary = "{IPTC}";
inline constexpr std::string_view kCGImagePropertyGPSDictionary = "{GPS}";
inline constexpr std::string_view kCGImagePropertyPNGDictionary = "{PNG}";

// TIFF.
inline constexpr std::string_view kCGImagePropertyTIFFOrientation = "Orientation";
inline constexpr std::string_view kCGImagePropertyTIFFMake = "Make";
inline constexpr std::string_view kCGImagePropertyTIFFModel = "Model";
inline constexpr std::string_view kCGImagePropertyTIFFSoftware = "Software";
inline constexpr std::string_view kCGImagePropertyTIFFDateTime = "DateTime";
inline constexpr std::string_view kCGImagePropertyTIFFArtist = "Artist";
inline constexpr std::string_view kCGImagePropertyTIFFCopyright = "Copyright";
inline constexpr std::string_view kCGImagePropertyTIFFImageDescription = "ImageDescription";

// EXIF.
inline constexpr std::string_view kCGImagePropertyExifVersion = "ExifVersion";
inline constexpr std::string_view kCGImagePropertyExifColorSpace = "ColorSpace";
inline constexpr std::string_view kCGImagePropertyExifPixelXDimension = "PixelXDimension";
inline constexpr std::string_view kCGImagePropertyExifPixelYDimension = "PixelYDimension";
inline constexpr std::string_view kCGImagePropertyExifDateTimeOriginal = "DateTimeOriginal";
inline constexpr std::string_view kCGImagePropertyExifDateTimeDigitized = "DateTimeDigitized";
inline constexpr std::string_view kCGImagePropertyExifContrast = "Contrast";
inline constexpr std::string_view kCGImagePropertyExifSaturation = "Saturation";
inline constexpr std::string_view kCGImagePropertyExifSharpness = "Sharpness";
inline constexpr std::string_view kCGImagePropertyExifWhiteBalance = "WhiteBalance";
inline constexpr std::string_view kCGImagePropertyExifExposureMode = "ExposureMode";
inline constexpr std::string_view kCGImagePropertyExifExposureProgram = "ExposureProgram";
inline constexpr std::string_view kCGImagePropertyExifLightSource = "LightSource";
inline constexpr std::string_view kCGImagePropertyExifMeteringMode = "MeteringMode";
inline constexpr std::string_view kCGImagePropertyExifExposureTime = "ExposureTime";
inline constexpr std::string_view kCGImagePropertyExifShutterSpeedValue = "ShutterSpeedValue";
inline constexpr std::string_view kCGImagePropertyExifBrightnessValue = "BrightnessValue";
inline constexpr std::string_view kCGImagePropertyExifExposureBiasValue = "ExposureBiasValue";
inline constexpr std::string_view kCGImagePropertyExifFNumber = "FNumber";
inline constexpr std::string_view kCGImagePropertyExifApertureValue = "ApertureValue";
inline constexpr std::string_view kCGImagePropertyExifMaxApertureValue = "MaxApertureValue";
inline constexpr std::string_view kCGImagePropertyExifFileSource = "FileSource";
inline constexpr std::string_view kCGImagePropertyExifFocalLenIn35mmFilm = "FocalLenIn35mmFilm";
inline constexpr std::string_view kCGImagePropertyExifFocalLength = "FocalLength";
inline constexpr std::string_view kCGImagePropertyExifLensModel = "LensModel";
inline constexpr std::string_view kCGImagePropertyExifLensMake = "LensMake";
inline constexpr std::string_view kCGImagePropertyExifSceneType = "SceneType";
inline constexpr std::string_view kCGImagePropertyExifSceneCaptureType = "SceneCaptureType";
inline constexpr std::string_view kCGImagePropertyExifBodySerialNumber = "BodySerialNumber";
inline constexpr std::string_view kCGImagePropertyExifSubjectDistRange = "SubjectDistRange";
inline constexpr std::string_view kCGImagePropertyExifUserComment = "UserComment";
inline constexpr std::string_view kCGImagePropertyExifFlash = "Flash";
inline constexpr std::string_view kCGImagePropertyExifISOSpeedRatings = "ISOSpeedRatings";
inline constexpr std::string_view kCGImagePropertyExifLensSpecification = "LensSpecification";
inline constexpr std::string_view kCGImagePropertyExifSensingMethod = "SensingMethod";
inline constexpr std::string_view kCGImagePropertyExifAuxLensModel = "LensModel";
inline constexpr std::string_view kCGImagePropertyExifAuxSerialNumber = "SerialNumber";

// GPS.
inline constexpr std::string_view kCGImagePropertyGPSLatitude = "Latitude";
inline constexpr std::string_view kCGImagePropertyGPSLatitudeRef = "LatitudeRef";
inline constexpr std::string_view kCGImagePropertyGPSLongitude = "Longitude";
inline constexpr std::string_view kCGImagePropertyGPSLongitudeRef = "LongitudeRef";
inline constexpr std::string_view kCGImagePropertyGPSAltitude = "Altitude";
inline constexpr std::string_view kCGImagePropertyGPSAltitudeRef = "AltitudeRef";
inline constexpr std::string_view kCGImagePropertyGPSImgDirection = "ImgDirection";
inline constexpr std::string_view kCGImagePropertyGPSImgDirectionRef = "ImgDirectionRef";

// IPTC.
inline constexpr std::string_view kCGImagePropertyIPTCObjectName = "ObjectName";
inline constexpr std::string_view kCGImagePropertyIPTCCaptionAbstract = "Caption/Abstract";
inline constexpr std::string_view kCGImagePropertyIPTCCopyrightNotice = "CopyrightNotice";
inline constexpr std::string_view kCGImagePropertyIPTCRightsUsageTerms = "RightsUsageTerms";
inline constexpr std::string_view kCGImagePropertyIPTCByline = "By-line";
inline constexpr std::string_view kCGImagePropertyIPTCBylineTitle = "By-lineTitle";
inline constexpr std::string_view kCGImagePropertyIPTCSupplementalCategory = "SupplementalCategory";
inline constexpr std::string_view kCGImagePropertyIPTCSubjectReference = "SubjectReference";
inline constexpr std::string_view kCGImagePropertyIPTCScene = "Scene";
inline constexpr std::string_view kCGImagePropertyIPTCWriterEditor = "Writer/Editor";
inline constexpr std::string_view kCGImagePropertyIPTCCategory = "Category";
inline constexpr std::string_view kCGImagePropertyIPTCHeadline = "Headline";
inline constexpr std::string_view kCGImagePropertyIPTCKeywords = "Keywords";
/// Our own key beside the IPTC keywords: the keyword paths of XMP's lr:hierarchicalSubject
/// ("Places|Europe|Lisbon"), which ImageIO has no key for.
inline constexpr std::string_view kTremolinePropertyHierarchicalKeywords = "HierarchicalKeywords";
/// Our own key beside the IPTC keywords: the people XMP's Iptc4xmpExt:PersonInImage names, which
/// tell the person keywords among the keyword paths.
inline constexpr std::string_view kTremolinePropertyPeopleShown = "PersonInImage";
/// Our own key beside the IPTC keywords: the event XMP's Iptc4xmpExt:Event names, which IIM has no
/// field for.
inline constexpr std::string_view kTremolinePropertyEvent = "Event";
/// Our own key beside the IPTC date created: XMP's photoshop:DateCreated text, for a file whose IIM
/// records no date.
inline constexpr std::string_view kTremolinePropertyXMPDateCreated = "XMPDateCreated";
/// Our own key beside the IPTC copyright notice: XMP's xmpRights:Marked text, the copyright status
/// IIM has no field for ("False" for the public domain).
inline constexpr std::string_view kTremolinePropertyRightsMarked = "RightsMarked";
/// Our own key beside the IPTC star rating: XMP's rating text when it is a fraction, which the
/// star rating cannot hold.
inline constexpr std::string_view kTremolinePropertyRatingFraction = "RatingFraction";
/// Our own top-level key: the named face regions of the file's XMP, a list of dictionaries with
/// "Name", "X", "Y", "Width", "Height" (normalised, origin at the bottom left).
inline constexpr std::string_view kTremolinePropertyFaceRegions = "{TremolineFaceRegions}";
inline constexpr std::string_view kCGImagePropertyIPTCOriginalTransmissionReference = "OriginalTransmissionReference";
inline constexpr std::string_view kCGImagePropertyIPTCSpecialInstructions = "SpecialInstructions";
inline constexpr std::string_view kCGImagePropertyIPTCCredit = "Credit";
inline constexpr std::string_view kCGImagePropertyIPTCSource = "Source";
inline constexpr std::string_view kCGImagePropertyIPTCCity = "City";
inline constexpr std::string_view kCGImagePropertyIPTCProvinceState = "Province/State";
inline constexpr std::string_view kCGImagePropertyIPTCCountryPrimaryLocationName = "Country/PrimaryLocationName";
inline constexpr std::string_view kCGImagePropertyIPTCCountryPrimaryLocationCode = "Country/PrimaryLocationCode";
inline constexpr std::string_view kCGImagePropertyIPTCObjectAttributeReference = "ObjectAttributeReference";
inline constexpr std::string_view kCGImagePropertyIPTCSubLocation = "SubLocation";
inline constexpr std::string_view kCGImagePropertyIPTCDateCreated = "DateCreated";
inline constexpr std::string_view kCGImagePropertyIPTCTimeCreated = "TimeCreated";
inline constexpr std::string_view kCGImagePropertyIPTCStarRating = "StarRating";
inline constexpr std::string_view kCGImagePropertyIPTCImageOrientation = "ImageOrientation";
inline constexpr std::string_view kCGImagePropertyIPTCCreatorContactInfo = "CreatorContactInfo";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoAddress = "CiAdrExtadr";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoCity = "CiAdrCity";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoStateProvince = "CiAdrRegion";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoPostalCode = "CiAdrPcode";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoCountry = "CiAdrCtry";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoPhones = "CiTelWork";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoEmails = "CiEmailWork";
inline constexpr std::string_view kCGImagePropertyIPTCContactInfoWebURLs = "CiUrlWork";

}  // namespace tremoline::kit::imageio
