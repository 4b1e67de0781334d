// Archive recognition, block walk, name matching and the per-entry checks of
// extract_archive_entry, on small hand-made archives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assets/archive.h"
#include "assets/rar_headers.h"
#include "platform/resources.h"
#include "tests/assets/archive_fixtures.h"

namespace mossvale::test {
namespace {

// Each case gives a start position, a request size and the count memory_file_read must report for
// the 10-byte blob. A request is served whole or not at all, so {7, 4} reads nothing because 7 + 4
// = 11 > 10.
TEST(MemoryFileRead, ReadsWholeRequestsOnlyAndStopsAtTheEnd) {
  const Bytes blob = bytes_of("0123456789");
  struct Case {
    std::uint32_t position, n, expect;
  } cases[] = {
      {0, 0, 0},    // nothing asked: nothing read
      {0, 4, 4},    // inside the blob
      {6, 4, 4},    // up to the last byte exactly
      {7, 4, 0},    // would run past the end: nothing at all
      {10, 1, 0},   // at the end
      {11, 1, 0},   // position already beyond the end
      {0, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) {
    MemoryFile f{blob.data(), std::uint32_t(blob.size()), c.position};
    // buf holds 16 bytes and the served requests are at most 4, so the 0xFFFFFFFF request must
    // read nothing or it would write past buf.
    char buf[16] = {};
    EXPECT_EQ(memory_file_read(f, buf, c.n), c.expect) << c.position << "+" << c.n;
    // The position moves by exactly the bytes read, so a refused request leaves it where it was.
    EXPECT_EQ(f.position, c.position + c.expect);
    if (c.expect) {
      EXPECT_EQ(std::memcmp(buf, blob.data() + c.position, c.expect), 0);
    }
  }
}

TEST(LoadMediaResource, FindsRegisteredBlobsAndGivesAnEmptyFileOtherwise) {
  static const std::uint8_t bytes[] = {1, 2, 3};
  // Id 90001 is registered here under the "MediaData" type so that the lookup below has a known
  // blob to find.
  register_resource({"MediaData", 90001, bytes, sizeof(bytes)});
  const MemoryFile found = load_media_resource(90001);
  // The file points at the registered array itself and starts at position 0.
  EXPECT_EQ(found.data, bytes);
  EXPECT_EQ(found.size, 3u);
  EXPECT_EQ(found.position, 0u);

  MemoryFile missing = load_media_resource(90002);
  EXPECT_EQ(missing.data, nullptr);
  EXPECT_EQ(missing.size, 0u);
  std::uint8_t* data = nullptr;
  std::uint32_t size = 7;
  // Extraction from the empty file fails and still resets the caller's outputs: size goes from 7
  // to 0 and data stays null.
  EXPECT_FALSE(extract_archive_entry(data, size, "rays.jpg", missing, "QF"));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(NameMatching, IgnoresCaseAndTreatsSeparatorsAndUnderscoreAlike) {
  const Bytes archive = archive_of({
      stored_block("Digits\\digit_A.jpg", bytes_of("glyph A")),
      stored_block("Rays.jpg", bytes_of("rays")),
      stored_block("Leaves_brunch.dds", bytes_of("brunch")),
      stored_block("Leaves.dds", bytes_of("leaves")),
  });
  struct Case {
    const char* request;
    const char* expect;  // null: no such entry
  } cases[] = {
      {"Digits\\digit_A.JPG", "glyph A"},
      {"digits/DIGIT_a.jpg", "glyph A"},
      {"Digits_digit_A.jpg", "glyph A"},
      {"rays.jpg", "rays"},
      {"RAYS.JPG", "rays"},
      {"leaves\\brunch.DDS", "brunch"},
      {"Leaves.dds", "leaves"},
      {"wind2.jpg", nullptr},
      {"Digits\\digit_A.jp", nullptr},
      {"Digits\\", nullptr},
      {"", nullptr},
  };
  // Matching ignores case and treats '\\', '/' and '_' alike, so "Digits_digit_A.jpg" finds
  // "Digits\\digit_A.jpg" and "leaves\\brunch.DDS" finds "Leaves_brunch.dds". The whole name must
  // match, so "Leaves.dds" skips the earlier "Leaves_brunch.dds", and "Digits\\digit_A.jp" and
  // "Digits\\" find nothing.
  for (const Case& c : cases) {
    const auto got = extract(archive, c.request);
    if (c.expect == nullptr) {
      EXPECT_FALSE(got) << c.request;
    } else {
      ASSERT_TRUE(got) << c.request;
      EXPECT_EQ(*got, bytes_of(c.expect)) << c.request;
    }
  }
}

TEST(ArchiveRecognition, AcceptsBothSignaturesAndRejectsEverythingElse) {
  const Bytes good = archive_of({stored_block("a.txt", bytes_of("hello"))});
  Bytes unique = good;
  // "UniquE!" replaces the seven signature bytes and must be accepted like the RAR signature.
  std::memcpy(unique.data(), "UniquE!", 7);
  Bytes old_format = good;
  std::memcpy(old_format.data(), "RE~^\x01\x02\x03", 7);
  // The seven signature bytes plus 12 bytes of the main header: one byte short of the smallest
  // main header.
  Bytes short_main = Bytes(good.begin(), good.begin() + 7 + 12);
  Bytes bad_main_size = good;
  // Bytes 5 and 6 of the main header hold its HeadSize in little-endian order, and 12 is below the
  // 13-byte minimum.
  bad_main_size[7 + 5] = 12;  // main HeadSize below 13
  bad_main_size[7 + 6] = 0;
  Bytes with_comment;
  // The comment makes the main header longer than 13 bytes, so the walk must skip it by HeadSize
  // to reach a.txt.
  rar::append_signature(with_comment, 0, bytes_of("an archive comment"));
  rar::append_file_block(with_comment, stored_block("a.txt", bytes_of("hello")));

  struct Case {
    const char* what;
    Bytes blob;
    bool ok;
  } cases[] = {
      {"RAR signature", good, true},
      {"UniquE! signature", unique, true},
      {"main header comment skipped", with_comment, true},
      {"old RE~^ signature", old_format, false},
      {"six bytes", Bytes(good.begin(), good.begin() + 6), false},
      {"empty blob", Bytes{}, false},
      {"main header cut short", short_main, false},
      {"main header size below 13", bad_main_size, false},
  };
  for (const Case& c : cases) EXPECT_EQ(bool(extract(c.blob, "a.txt")), c.ok) << c.what;
}

// Every damaged header fails cleanly (ASan watches the reads).
TEST(BlockWalk, DamagedHeadersFailWithoutReadingOutOfBounds) {
  // Builds a one-entry archive from a stored block spoiled by the given change.
  auto with = [](auto change) {
    rar::RawFileBlock b = stored_block("a.txt", bytes_of("hello world"));
    change(b);
    return archive_of({b});
  };
  Bytes head_too_small = archive_of({stored_block("a.txt", bytes_of("hello world"))});
  // The file block starts at byte 20, behind the 7-byte signature and the 13-byte main header. A
  // HeadSize of 6 does not even cover the block's 7-byte base header.
  head_too_small[20 + 5] = 6;  // HeadSize of the file block below 7
  head_too_small[20 + 6] = 0;
  Bytes head_below_file_header = archive_of({stored_block("a.txt", bytes_of("hello world"))});
  // A HeadSize of 20 covers the base header but not the file header's fixed fields, and this must
  // be caught before those fields are read.
  head_below_file_header[20 + 5] = 20;  // a file header shorter than its fixed fields
  head_below_file_header[20 + 6] = 0;

  struct Case {
    const char* what;
    Bytes blob;
  } cases[] = {
      {"name longer than the header", with([](rar::RawFileBlock& b) { b.name_size = 200; })},
      {"name size at its maximum", with([](rar::RawFileBlock& b) { b.name_size = 0xFFFF; })},
      {"HeadSize below 7", head_too_small},
      {"HeadSize below the file header", head_below_file_header},
      {"stored size beyond the packed data", with([](rar::RawFileBlock& b) { b.unp_size = 4000; })},
      {"compressed size no packed data can hold", with([](rar::RawFileBlock& b) {
         b.method = 0x33;
         b.unp_size = 0xFFFFFFF0u;
       })},
  };
  // extract also checks that each failure leaves a null buffer and a zero size.
  for (const Case& c : cases) EXPECT_FALSE(extract(c.blob, "a.txt")) << c.what;
}

TEST(BlockWalk, SkipsOtherBlocksAndSubBlocksByTheirSizes) {
  const rar::RawFileBlock wanted = stored_block("wanted.bin", bytes_of("payload"));
  Bytes skipped;
  rar::append_signature(skipped, 0);
  // Type 0x75 with the long-block flag: its first 4 header bytes give a PackSize of 4, so the walk
  // must step over the 4 data bytes appended next.
  rar::append_block(skipped, 0x75, rar::kLongBlock, {4, 0, 0, 0, 0, 0, 0, 0});  // long block: PackSize field
  skipped.insert(skipped.end(), {'x', 'x', 'x', 'x'});                        // its 4 data bytes
  // Without the long-block flag there is no data behind the header, so HeadSize alone moves the
  // walk past it.
  rar::append_block(skipped, 0x7A, 0, bytes_of("a short block of another kind"));
  rar::append_file_block(skipped, wanted);
  EXPECT_EQ(extract(skipped, "wanted.bin"), bytes_of("payload"));

  // The Unix owner record a RAR 2.x archiver writes behind each file: DataSize,
  // SubType 0x0101, Level, the two name sizes and the names, all in the header.
  Bytes owner_record = {0, 0, 0, 0, 0x01, 0x01, 0, 4, 0, 5, 0};
  for (char c : std::string("userstaff")) owner_record.push_back(std::uint8_t(c));
  Bytes archive;
  rar::append_signature(archive, 0);
  rar::append_file_block(archive, stored_block("first.txt", bytes_of("one")));
  rar::append_block(archive, rar::kHeadSub, 0, owner_record);
  rar::append_file_block(archive, stored_block("second.txt", bytes_of("two")));
  rar::append_block(archive, rar::kHeadSub, 0, owner_record);
  // A long sub-block carries data behind its header.
  rar::append_block(archive, rar::kHeadSub, rar::kLongBlock, {6, 0, 0, 0, 0x02, 0x01, 0});
  archive.insert(archive.end(), {'s', 't', 'r', 'e', 'a', 'm'});
  rar::append_file_block(archive, wanted);
  EXPECT_EQ(extract(archive, "first.txt"), bytes_of("one"));
  EXPECT_EQ(extract(archive, "second.txt"), bytes_of("two"));
  EXPECT_EQ(extract(archive, "wanted.bin"), bytes_of("payload"));

  // A sub-block whose data would run past the blob ends the walk cleanly.
  Bytes past_end = archive_of({stored_block("first.txt", bytes_of("one"))});
  // A DataSize of 0x7FFFFFFF runs far past the blob, so the walk stops here: first.txt, ahead of
  // it, still extracts, and wanted.bin, behind it, is never reached.
  rar::append_block(past_end, rar::kHeadSub, rar::kLongBlock, {0xFF, 0xFF, 0xFF, 0x7F, 0x02, 0x01, 0});
  rar::append_file_block(past_end, wanted);
  EXPECT_EQ(extract(past_end, "first.txt"), bytes_of("one"));
  EXPECT_FALSE(extract(past_end, "wanted.bin"));
}

// Versions 13 and 20 pass while 12 and 21 fail. A flipped CRC bit fails, and an empty stored
// entry, whose CRC-32 is 0, succeeds.
TEST(EntryChecks, UnpackVersionCrcAndEmptyEntries) {
  struct Case {
    const char* what;
    std::uint8_t unp_ver;
    bool spoil_crc;
    std::string data;
    bool ok;
  } cases[] = {
      {"version 20", 20, false, "data", true},
      {"version 13", 13, false, "data", true},
      {"version 12", 12, false, "data", false},
      {"version 21", 21, false, "data", false},
      {"CRC mismatch", 20, true, "data", false},
      {"UnpSize 0 and FileCRC 0", 20, false, "", true},
  };
  for (const Case& c : cases) {
    rar::RawFileBlock b = stored_block("e", bytes_of(c.data));
    b.unp_ver = c.unp_ver;
    if (c.spoil_crc) b.file_crc ^= 1;
    const auto got = extract(archive_of({b}), "e");
    EXPECT_EQ(bool(got), c.ok) << c.what;
    if (got) {
      EXPECT_EQ(*got, bytes_of(c.data)) << c.what;
    }
  }
}

// A compressed entry with no bytes must succeed and give size 0.
TEST(EntryChecks, EmptyCompressedEntrySucceedsWithSizeZero) {
  rar::WriteOptions o;
  o.method = 3;
  const Bytes archive = rar::write_archive({{"empty.bin", {}}}, o);
  const auto got = extract(archive, "empty.bin");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

// The packed data begins at block start + HeadSize, also when the header
// carries more than the name.
TEST(EntryChecks, DataStartsBehindTheWholeHeader) {
  const Bytes data = bytes_of("the entry's own bytes, not the header's");
  rar::RawFileBlock b = stored_block("commented.txt", data);
  // after_name puts 19 bytes between the name and the data. Reading from the end of the name would
  // return those bytes instead of the entry's own.
  b.after_name = bytes_of("EXTRA HEADER FIELDS");
  EXPECT_EQ(extract(archive_of({b}), "commented.txt"), data);

  rar::WriteOptions o;
  o.method = 3;
  Bytes packed = rar::write_archive({{"c.txt", data}}, o);
  // Re-make the compressed block with bytes behind its name.
  MemoryFile f{packed.data(), std::uint32_t(packed.size()), 0};
  rar::MainHeader mh;
  ASSERT_TRUE(rar::read_main_header(f, mh));
  rar::FileHeader h;
  ASSERT_EQ(rar::next_file_header(f, h), rar::BlockWalk::kFileHeader);
  rar::RawFileBlock c;
  c.name = h.name;
  c.flags = h.flags;
  c.method = h.method;
  c.unp_size = h.unp_size;
  c.file_crc = h.file_crc;
  c.after_name = Bytes(9, 0xAB);
  // The packed bytes run from data_start to next_block of the written block. Copied with that
  // header's flags, method, size and CRC, they make the same entry with 9 bytes of 0xAB behind the
  // name.
  c.packed.assign(packed.begin() + std::ptrdiff_t(h.data_start), packed.begin() + std::ptrdiff_t(h.next_block));
  EXPECT_EQ(extract(archive_of({c}), "c.txt"), data);
}

TEST(EntryChecks, LongStoredNamesAreCutTo259Characters) {
  std::string long_name(300, 'n');
  // The name cycles through 'a'..'z', so a cut at a different length gives a different string.
  for (std::size_t i = 0; i < long_name.size(); ++i) long_name[i] = char('a' + i % 26);
  const Bytes archive = archive_of({stored_block(long_name, bytes_of("long"))});
  // Only the first 259 characters count. The 259-character request matches, the 300-character
  // request is cut to the same 259 and matches, and 258 characters do not.
  EXPECT_EQ(extract(archive, long_name.substr(0, 259)), bytes_of("long"));
  EXPECT_EQ(extract(archive, long_name), bytes_of("long"));  // the request is cut alike
  EXPECT_FALSE(extract(archive, long_name.substr(0, 258)));

  // The walk goes on behind a long name to the next entry.
  const Bytes two = archive_of({stored_block(long_name, bytes_of("long")), stored_block("next", bytes_of("n"))});
  // Cutting the name for matching must not change where the walk goes next: "next" lies behind the
  // full 300-byte name.
  EXPECT_EQ(extract(two, "next"), bytes_of("n"));
}

TEST(EntryChecks, TwoRequestsThroughOneMemoryFileInEitherOrder) {
  rar::WriteOptions o;
  o.solid = true;
  o.method = 3;
  const Bytes first = bytes_of(std::string(3000, 'a') + "first");
  const Bytes second = bytes_of(std::string(3000, 'a') + "second");
  const Bytes archive = rar::write_archive({{"one", first}, {"two", second}}, o);
  // In this solid archive "two" can only be decoded after "one". Each order gets a fresh
  // MemoryFile, and the second request must succeed whatever position the first call leaves in
  // file.
  for (const bool forward : {true, false}) {
    MemoryFile file{archive.data(), std::uint32_t(archive.size()), 0};
    const char* names[2] = {forward ? "one" : "two", forward ? "two" : "one"};
    for (const char* name : names) {
      std::uint8_t* data = nullptr;
      std::uint32_t size = 0;
      ASSERT_TRUE(extract_archive_entry(data, size, name, file, nullptr)) << name;
      std::unique_ptr<std::uint8_t[]> owned(data);
      EXPECT_EQ(Bytes(data, data + size), std::string(name) == "one" ? first : second);
    }
  }
}

// A stored entry that is encrypted holds whole cipher blocks: only the first
// UnpSize bytes of the decrypted blocks belong to it.
TEST(EntryChecks, StoredEncryptedEntryWithAPartlyUsedLastBlock) {
  // Sizes below, at and just past multiples of the 16-byte cipher block.
  for (std::size_t n : {1u, 15u, 16u, 17u, 20u, 31u, 32u, 33u, 1000u}) {
    const Bytes data = random_bytes(n, std::uint32_t(n));
    rar::RawFileBlock b = stored_block("s.bin", data);
    b.flags |= rar::kFileEncrypted;
    b.packed = rar::encrypt(data, "QF");
    // Encryption pads to whole 16-byte blocks, so packed can be longer than UnpSize, and the extra
    // decrypted bytes must be dropped.
    ASSERT_EQ(b.packed.size() % 16, 0u);
    const Bytes archive = archive_of({b});
    EXPECT_EQ(extract(archive, "s.bin", "QF"), data) << n;
    // A wrong, an empty and a missing password must each fail.
    EXPECT_FALSE(extract(archive, "s.bin", "QG")) << n;
    EXPECT_FALSE(extract(archive, "s.bin", "")) << n;
    EXPECT_FALSE(extract(archive, "s.bin", nullptr)) << n;
    // The last block cut short by damage cannot be decrypted: failure.
    if (n % 16 != 0) {
      // Removing one byte leaves the last cipher block incomplete.
      b.packed.pop_back();
      EXPECT_FALSE(extract(archive_of({b}), "s.bin", "QF")) << n;
    }
  }
}

// Every cut of a valid archive and every single-byte change fails cleanly or
// yields the right bytes; never a crash or an out-of-bounds access.
TEST(DamagedArchives, TruncationsAndByteChangesNeverCrash) {
  rar::WriteOptions o;
  o.solid = true;
  o.method = 3;
  o.password = "QF";
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i * 7 % 13) + " of the test text\n";
  const Bytes a = bytes_of(text);
  const Bytes b = random_bytes(700, 5);
  const Bytes archive = rar::write_archive({{"a.txt", a}, {"b.bin", b}}, o);
  // Cuts fall every 7 bytes from 0, and each keeps fewer bytes than the whole archive. b.bin must
  // fail to extract from every one of them.
  for (std::size_t cut = 0; cut < archive.size(); cut += 7)
    EXPECT_FALSE(extract(Bytes(archive.begin(), archive.begin() + std::ptrdiff_t(cut)), "b.bin", "QF")) << cut;

  std::mt19937 rng(77);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = archive;
    // XOR with a value from 1 to 255 always changes the chosen byte.
    damaged[rng() % damaged.size()] ^= std::uint8_t(1 + rng() % 255);
    const auto got = extract(damaged, "b.bin", "QF");
    // A change can miss everything b.bin's extraction depends on, so success is allowed, but only
    // with b's exact bytes.
    if (got) {
      EXPECT_EQ(*got, b);
    }
  }
}

}  // namespace
}  // namespace mossvale::test
