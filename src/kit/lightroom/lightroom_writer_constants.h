#pragma once

// Values the Lightroom Classic writer shares with its tasks: its reserved collections, three
// identifiers kept for the run and the source kinds whose adjustments it examines. (The search index
// of interned values is the interned-value task's lightroomSearchIndex.)

#include <set>
#include <string>
#include <string_view>

#include "kit/model/catalog_type.h"

namespace tremoline::kit::lightroom_writer {

/// The entity category of the writer's reserved collections.
inline constexpr std::string_view kReservedCollectionsCategory = "__Collections__";
/// The references of the writer's own, videos and previews collections.
inline constexpr std::string_view kOwnCollectionReference = "__Tremoline__";
inline constexpr std::string_view kVideosCollectionReference = "__Videos__";
inline constexpr std::string_view kPreviewsCollectionReference = "__Previews__";

/// Three upper-case UUID texts made on first use and kept for the rest of the process.
const std::string& firstRunIdentifier();
const std::string& secondRunIdentifier();
const std::string& thirdRunIdentifier();

/// Capture One, Aperture, Luminar 4, Luminar AI and Apple Photos: the sources whose adjustments the
/// writer examines before converting them.
const std::set<std::int64_t>& examinedSourceKinds();
bool examinesAdjustments(const CatalogType& source);

}  // namespace tremoline::kit::lightroom_writer
