/*
 * Gives the XMP schema namespaces as compile-time string views, named by the prefix they go with.
 * The packet builder copies the ones it needs into its xmlns declarations, so a constant's value
 * decides which schema a written property belongs to. Being inline constexpr, they share one
 * definition across every source file that includes them.
 */
#pragma once

#include <string_view>

namespace tremoline::kit::xmp_namespace {

/// Published namespace URIs of the XMP schemas the system reads and writes.
inline constexpr std::string_view x = "adobe:ns:meta/";
// XML namespaces are compared character by character, so the closing "#" or "/" of a URI is part
// of it: dropping one makes a different namespace.
inline constexpr std::string_view rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view xmp = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view xmpMM = "http://ns.adobe.com/xap/1.0/mm/";
inline constexpr std::string_view xmpRights = "http://ns.adobe.com/xap/1.0/rights/";
inline constexpr std::string_view stEvt = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
inline constexpr std::string_view tiff = "http://ns.adobe.com/tiff/1.0/";
inline constexpr std::string_view exif = "http://ns.adobe.com/exif/1.0/";
inline constexpr std::string_view exifEX = "http://cipa.jp/exif/1.0/";
inline constexpr std::string_view aux = "http://ns.adobe.com/exif/1.0/aux/";
inline constexpr std::string_view photoshop = "http://ns.adobe.com/photoshop/1.0/";
inline constexpr std::string_view dc = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view crd = "http://ns.adobe.com/camera-raw-defaults/1.0/";
inline constexpr std::string_view crs = "http://ns.adobe.com/camera-raw-settings/1.0/";
inline constexpr std::string_view onone = "http://ns.on1.com/vcb/1.0/";
inline constexpr std::string_view lr = "http://ns.adobe.com/lightroom/1.0/";
inline constexpr std::string_view Iptc4xmpCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
inline constexpr std::string_view Iptc4xmpExt = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
inline constexpr std::string_view darktable = "http://darktable.sf.net/";

}  // namespace tremoline::kit::xmp_namespace
