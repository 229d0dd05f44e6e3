// A photo's XMP packet as the reader keeps it in memory: whichever form it is held in, the packet
// comes back byte for byte.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/db/database_queue.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/catalog_errors.h"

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

// An image's packet takes from the run's inflation budget the first time only, whatever its id
// and its neighbours' (ids sharing or not a word of the store's record, negative ones too).
TEST(LightroomXmpStore, APacketReadAgainSpendsNoMoreOfTheBudget) {
  const std::vector<std::int64_t> images{1, 2, 63, 64, 65, -1, -64, -65, std::int64_t{1} << 40};
  auto database = std::shared_ptr<core::db::DatabaseQueue>(core::db::DatabaseQueue::inMemory());
  std::vector<Blob> packets;
  database->write([&](core::db::Database& db) {
    db.execute(
        "CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, isRawFile INTEGER, "
        "xmp BLOB)");
    for (std::size_t i = 0; i < images.size(); ++i) {
      packets.push_back(packetText(static_cast<int>(i) + 1));
      db.execute("INSERT INTO Adobe_AdditionalMetadata (image, isRawFile, xmp) VALUES (?, 0, ?)",
                 {images[i], catalogBlob(packets.back(), 6)});
    }
  });
  LightroomXmpStore store(database, "Fixture.lrcat");
  const auto saved = MetaUtilities::remainingInflationBudget();
  std::uint64_t spent = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(store.packet(images[i]), packets[i]) << images[i];
      if (pass == 0) spent += packets[i].size();
      EXPECT_EQ(saved - MetaUtilities::remainingInflationBudget(), spent) << "pass " << pass << ", image " << images[i];
    }
  }
  EXPECT_EQ(store.packet(3), std::nullopt);
  MetaUtilities::setInflationBudget(saved);
}

// Packets kept for a part are the ones each image's own query gives, handed out for every ask from
// any thread until the part goes (the list of losses asks first, the writer's preparations after),
// and gone once the store closes; only the last few parts stay kept.
TEST(LightroomXmpStore, KeptPacketsAreTheQueriedOnesUntilTheirPartGoes) {
  auto database = std::shared_ptr<core::db::DatabaseQueue>(core::db::DatabaseQueue::inMemory());
  database->write([&](core::db::Database& db) {
    db.execute(
        "CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, isRawFile INTEGER, "
        "xmp BLOB)");
    for (int image = 1; image <= 8; ++image)
      db.execute("INSERT INTO Adobe_AdditionalMetadata (image, isRawFile, xmp) VALUES (?, 0, ?)",
                 {std::int64_t{image}, packetText(image)});
  });
  LightroomXmpStore store(database, "Fixture.lrcat");
  EXPECT_FALSE(store.asked());
  EXPECT_EQ(store.packet(1), packetText(1));
  EXPECT_TRUE(store.asked());

  // A kept blob stands in for the row, asked in a row, after another image and on another thread.
  store.keep({{2, packetText(20)}});
  EXPECT_EQ(store.packet(2), packetText(20));
  EXPECT_EQ(store.packet(2), packetText(20));
  EXPECT_EQ(store.packet(1), packetText(1));
  EXPECT_EQ(store.packet(2), packetText(20));
  std::optional<Blob> elsewhere;
  std::thread([&] { elsewhere = store.packet(2); }).join();
  EXPECT_EQ(elsewhere, packetText(20));
  // The oldest parts go when more than the store keeps come; the rows answer for them again.
  for (std::int64_t image = 3; image < 3 + static_cast<std::int64_t>(LightroomXmpStore::kKeptParts) + 1; ++image)
    store.keep({{image, packetText(static_cast<int>(image) * 10)}});
  EXPECT_EQ(store.packet(3), packetText(3));
  EXPECT_EQ(store.packet(2), packetText(2));
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int64_t image = 4; image < 3 + static_cast<std::int64_t>(LightroomXmpStore::kKeptParts) + 1; ++image) {
      EXPECT_EQ(store.packet(image), packetText(static_cast<int>(image) * 10)) << image << ", pass " << pass;
      EXPECT_EQ(store.packet(1), packetText(1));
    }
  }

  store.keep({{8, packetText(80)}});
  store.close();
  EXPECT_THROW(store.packet(8), CatalogError);
}

// A packet asked for twice in a row on one thread (a master and its own version) is read once, yet
// every store answers with its own catalog's packets: two stores asked in turn for the same ids, and
// a store made where the last one was, over a catalog whose packets differ.
TEST(LightroomXmpStore, PacketsAskedInTurnAreEachStoresOwn) {
  const auto catalog = [](int salt) {
    auto database = std::shared_ptr<core::db::DatabaseQueue>(core::db::DatabaseQueue::inMemory());
    database->write([&](core::db::Database& db) {
      db.execute(
          "CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, isRawFile INTEGER, "
          "xmp BLOB)");
      for (int image = 1; image <= 3; ++image)
        db.execute("INSERT INTO Adobe_AdditionalMetadata (image, isRawFile, xmp) VALUES (?, 0, ?)",
                   {std::int64_t{image}, catalogBlob(packetText(image * 10 + salt), 6)});
    });
    return database;
  };
  const auto databaseA = catalog(1), databaseB = catalog(2);
  LightroomXmpStore a(databaseA, "A.lrcat"), b(databaseB, "B.lrcat");
  const std::vector<std::pair<const LightroomXmpStore*, std::int64_t>> asks{{&a, 1}, {&a, 1}, {&b, 1}, {&a, 1}, {&a, 2},
                                                                            {&b, 2}, {&b, 2}, {&a, 1}, {&b, 3}};
  for (const auto& [store, image] : asks) {
    const int salt = store == &a ? 1 : 2;
    EXPECT_EQ(store->packet(image), packetText(static_cast<int>(image) * 10 + salt))
        << (store == &a ? "A" : "B") << " image " << image;
  }
  std::optional<LightroomXmpStore> again;
  for (int salt = 3; salt <= 4; ++salt) {
    again.emplace(catalog(salt), "Again.lrcat");
    EXPECT_EQ(again->packet(1), packetText(10 + salt)) << salt;
    EXPECT_EQ(again->packet(1), packetText(10 + salt)) << salt;
  }
  // A closed store refuses, whatever it read last.
  a.close();
  EXPECT_THROW(a.packet(1), CatalogError);
}

// A Lightroom packet of a version edited on a Mac in Tokyo: the capture's date with its offset and a
// creator in Japanese.
Blob tokyoPacket(int rating) {
  const std::string text =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"" +
      std::to_string(rating) +
      "\" photoshop:DateCreated=\"2019-07-21T10:40:38.121+09:00\"><dc:creator><rdf:Seq><rdf:li>"
      "\xE5\xB1\xB1\xE7\x94\xB0 "
      "\xE8\x8A\xB1\xE5\xAD\x90</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";
  return Blob(text.begin(), text.end());
}

// The list of losses and the writer ask for a kept image's records on their own threads, in either
// order, the writer twice in a row (a master and its own version): the list and the writer share
// one parse whichever comes first, the writer's second ask gets the records its first was given,
// and any other later ask (or an image of no kept part, or without a packet) gets none and parses
// for itself. Records nobody took go with their part.
TEST(LightroomXmpStore, KeptRecordsAreParsedOnceForTheListAndTheWriter) {
  auto database = std::shared_ptr<core::db::DatabaseQueue>(core::db::DatabaseQueue::inMemory());
  database->write([&](core::db::Database& db) {
    db.execute(
        "CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, isRawFile INTEGER, "
        "xmp BLOB)");
    for (int image = 1; image <= 4; ++image)
      db.execute("INSERT INTO Adobe_AdditionalMetadata (image, isRawFile, xmp) VALUES (?, 0, ?)",
                 {std::int64_t{image}, catalogBlob(tokyoPacket(image), 6)});
  });
  LightroomXmpStore store(database, "Tokyo.lrcat");
  EXPECT_EQ(store.records(1), nullptr) << "no part kept";

  const Blob notXmp{'n', 'o', 't', ' ', 'x', 'm', 'l', '<', '/', '>', '!', '?'};
  store.keep({{1, catalogBlob(tokyoPacket(1), 6)}, {2, tokyoPacket(2)}, {3, Blob{}}, {4, notXmp}});
  const auto onItsThread = [&](std::int64_t image) {
    std::shared_ptr<const ParsedXmpPacket> records;
    std::thread([&] { records = store.records(image); }).join();
    return records;
  };
  const auto writersTwoAsks = [&](std::int64_t image) {
    const auto master = store.records(image);
    EXPECT_EQ(store.records(image), master) << "the own version's ask, right after the master's";
    return master;
  };
  for (const bool listFirst : {true, false}) {
    const std::int64_t image = listFirst ? 1 : 2;
    SCOPED_TRACE(listFirst ? "the list asks first" : "the writer asks first");
    std::shared_ptr<const ParsedXmpPacket> list, writer;
    if (listFirst) {
      list = onItsThread(image);
      writer = writersTwoAsks(image);
    } else {
      writer = writersTwoAsks(image);
      list = onItsThread(image);
    }
    ASSERT_NE(writer, nullptr);
    const auto expected = parsedXmpPacket(tokyoPacket(static_cast<int>(image)));
    EXPECT_TRUE(writer->isXMP);
    ASSERT_TRUE(writer->iptc.image.dateCreated);
    EXPECT_EQ(writer->iptc.image.dateCreated, expected.iptc.image.dateCreated);
    EXPECT_EQ(writer->iptc.contact.creator,
              std::vector<std::string>{"\xE5\xB1\xB1\xE7\x94\xB0 \xE8\x8A\xB1\xE5\xAD\x90"});
    // The list coming after both of the writer's asks takes the writer's parse too.
    EXPECT_EQ(list, writer);
    EXPECT_EQ(onItsThread(image), nullptr) << "a later ask elsewhere parses for itself";
  }
  // The writer's thread last asked for image 2: image 1 again is a later ask there too.
  EXPECT_EQ(store.records(1), nullptr);
  EXPECT_EQ(store.records(3), nullptr) << "an empty packet";
  const auto unparsed = store.records(4);
  ASSERT_NE(unparsed, nullptr);
  EXPECT_FALSE(unparsed->isXMP);

  // Image 4's records were asked once and never taken: once its part goes, they are gone with it.
  for (std::int64_t image = 10; image < 10 + static_cast<std::int64_t>(LightroomXmpStore::kKeptParts); ++image)
    store.keep({{image, tokyoPacket(0)}});
  EXPECT_EQ(store.records(4), nullptr);
  store.close();
  EXPECT_EQ(store.records(10), nullptr) << "a closed store keeps no part";
}

// The list and the writer often ask for one image at the same moment, the packet unparsed yet: the
// one that comes second waits for the first's parse instead of parsing the packet again.
TEST(LightroomXmpStore, AsksAtTheSameMomentShareOneParse) {
  auto database = std::shared_ptr<core::db::DatabaseQueue>(core::db::DatabaseQueue::inMemory());
  LightroomXmpStore store(database, "Tokyo.lrcat");
  // Keywords enough that a parse lasts long beside the threads' start.
  std::string subjects;
  for (int i = 0; i < 3000; ++i) subjects += "<rdf:li>\xE6\x9D\xB1\xE4\xBA\xAC " + std::to_string(i) + "</rdf:li>";
  std::unordered_map<std::int64_t, Blob> part;
  constexpr std::int64_t kImages = 12;
  for (std::int64_t image = 1; image <= kImages; ++image) {
    auto text = tokyoPacket(static_cast<int>(image));
    const std::string bag = "<dc:subject><rdf:Bag>" + subjects + "</rdf:Bag></dc:subject>";
    const std::string close = "</rdf:Description>";
    const auto at = std::search(text.begin(), text.end(), close.begin(), close.end());
    text.insert(at, bag.begin(), bag.end());
    part.emplace(image, catalogBlob(text, 6));
  }
  store.keep(std::move(part));
  for (std::int64_t image = 1; image <= kImages; ++image) {
    SCOPED_TRACE("image " + std::to_string(image));
    std::shared_ptr<const ParsedXmpPacket> list, writer;
    std::latch start(2);
    std::thread listThread([&] {
      start.arrive_and_wait();
      list = store.records(image);
    });
    std::thread writerThread([&] {
      start.arrive_and_wait();
      writer = store.records(image);
    });
    listThread.join();
    writerThread.join();
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->isXMP);
    EXPECT_EQ(list, writer) << "one parse for both";
  }
}

}  // namespace
}  // namespace tremoline::kit
