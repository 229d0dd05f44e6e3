// A photo's XMP packet as the reader keeps it in memory: whichever form it is held in, the packet
// comes back byte for byte.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/lightroom/lightroom_definitions.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {
namespace {

using Blob = std::vector<std::uint8_t>;

Blob packetText(int repeats) {
  std::string text = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>";
  for (int i = 0; i < repeats; ++i) text += "<rdf:li>Lyon, Vieux Port \xE6\x9D\xB1 " + std::to_string(i) + "</rdf:li>";
  text += "</rdf:RDF></x:xmpmeta>";
  return Blob(text.begin(), text.end());
}

// As Lightroom Classic stores a packet: its length big-endian, then the zlib stream.
Blob catalogBlob(const Blob& packet, int level) {
  uLongf size = compressBound(static_cast<uLong>(packet.size()));
  Blob out(4 + size);
  const auto n = packet.size();
  out[0] = static_cast<std::uint8_t>(n >> 24);
  out[1] = static_cast<std::uint8_t>(n >> 16);
  out[2] = static_cast<std::uint8_t>(n >> 8);
  out[3] = static_cast<std::uint8_t>(n);
  EXPECT_EQ(compress2(out.data() + 4, &size, packet.data(), static_cast<uLong>(packet.size()), level), Z_OK);
  out.resize(4 + size);
  return out;
}

TEST(LightroomStoredXmp, EveryFormGivesThePacketBack) {
  const Blob large = packetText(200), tiny = packetText(0);
  Blob trailing = catalogBlob(large, 9);
  trailing.push_back(0);  // bytes after the stream's end are not part of it
  struct Case {
    const char* what;
    Blob packet;
    Blob stored;  // empty: the packet alone
  };
  const std::vector<Case> cases{
      {"a catalog's compressed blob", large, catalogBlob(large, 6)},
      {"a blob with bytes after its stream", large, trailing},
      {"a blob that does not shrink the packet", tiny, catalogBlob(tiny, 0)},
      {"a packet the catalog stored as text", large, large},
      {"a packet alone, deflated here", large, {}},
      {"a short packet alone", tiny, {}},
      {"an empty packet", {}, {}},
  };
  for (const auto& c : cases) {
    if (!c.stored.empty()) {
      ASSERT_EQ(MetaUtilities::uncompressedBlob(c.stored), c.packet) << c.what;
      EXPECT_EQ(LightroomStoredXmp(c.packet, c.stored).bytes(), c.packet) << c.what;
    } else {
      EXPECT_EQ(LightroomStoredXmp(c.packet).bytes(), c.packet) << c.what;
    }
  }
  EXPECT_TRUE(LightroomStoredXmp(Blob{}).empty());
  EXPECT_FALSE(LightroomStoredXmp(large, catalogBlob(large, 6)).empty());
}

}  // namespace
}  // namespace tremoline::kit
