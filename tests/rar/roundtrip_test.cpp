// Archives written by our archiver extract byte for byte, for every kind of
// data and every archive form: stored or compressed, solid or not, encrypted
// or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/rar_headers.h"
#include "tests/assets/archive_fixtures.h"
#include "tests/rar/sample_data.h"

namespace mossvale::test {
namespace {

// One archive form to test. The password is always dereferenced, so it must never be null, and an
// empty string means the form is not encrypted.
struct Form {
  bool solid;
  int method;
  const char* password;
};

// The entry order matters: the header test pairs each file header with entries[i] by position. The
// list holds a directory ahead of its files, a zero-byte and a one-byte file, and data from
// incompressible to highly compressible. Names use backslash separators.
std::vector<rar::InputEntry> sample_entries() {
  std::vector<rar::InputEntry> e;
  // Moves the name and data into a fresh InputEntry. Entries are files unless dir is passed as
  // true.
  auto add = [&](std::string name, Bytes data, bool dir = false) {
    rar::InputEntry x;
    x.name = std::move(name);
    x.data = std::move(data);
    x.directory = dir;
    e.push_back(std::move(x));
  };
  add("Data", {}, true);
  add("Data\\text.txt", text_data(60000));
  add("Data\\random.bin", random_bytes(70000, 1));
  add("empty.bin", {});
  add("one.bin", {42});
  add("Sounds\\stereo16.raw", audio16_data(120000, 2));
  add("Sounds\\mono8.raw", audio8_data(50000));
  // 3 * 1024 * 1024 = 3145728 bytes, so this entry alone spans several megabytes of mixed content.
  add("big.bin", mixed_data(3 * 1024 * 1024));
  add("text again.txt", text_data(20000));
  return e;
}

class RoundTrip : public ::testing::TestWithParam<Form> {};

TEST_P(RoundTrip, EveryEntryComesBackByteIdentical) {
  const Form f = GetParam();
  const auto entries = sample_entries();
  rar::WriteOptions o;
  o.solid = f.solid;
  o.method = f.method;
  o.password = f.password;
  const Bytes archive = rar::write_archive(entries, o);
  // The same test as the suite's name generator: the first character of the password decides
  // whether the form encrypts.
  const bool encrypted = *f.password != '\0';
  for (const auto& e : entries) {
    // Directory entries carry no data to compare.
    if (e.directory) continue;
    EXPECT_EQ(extract(archive, e.name, f.password), e.data) << e.name;
    // For encrypted forms, a different password ("QG") and an empty one must both make extraction
    // fail. Empty entries are left out of this check.
    if (encrypted && !e.data.empty()) {
      EXPECT_FALSE(extract(archive, e.name, "QG")) << e.name;
      EXPECT_FALSE(extract(archive, e.name, "")) << e.name;
    }
  }
}

// Each form's name is "Plain" or "Solid", then "M" and the method, then "Encrypted" if it has a
// password. For example, {true, 5, "MV 3D QSF"} gives SolidM5Encrypted, and the eight names stay
// distinct.
INSTANTIATE_TEST_SUITE_P(Forms, RoundTrip,
                         ::testing::Values(Form{false, 0, ""}, Form{false, 0, "QF"}, Form{false, 1, "QF"},
                                           Form{false, 3, ""}, Form{false, 5, ""}, Form{true, 2, ""},
                                           Form{true, 3, ""}, Form{true, 5, "MV 3D QSF"}),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return std::string(info.param.solid ? "Solid" : "Plain") + "M" +
                                  std::to_string(info.param.method) + (*info.param.password ? "Encrypted" : "");
                         });

// Packing reports its progress once per entry, in bytes of the entries.
TEST(WriteArchive, ReportsBytesPackedAfterEachEntry) {
  const auto entries = sample_entries();
  std::size_t total = 0;
  // Directories add zero to the total because their data is empty.
  for (const auto& e : entries) total += e.data.size();
  std::vector<std::size_t> done;
  rar::WriteOptions o;
  o.on_entry = [&](std::size_t d, std::size_t t) {
    EXPECT_EQ(t, total);
    done.push_back(d);
  };
  const Bytes with = rar::write_archive(entries, o);
  ASSERT_FALSE(done.empty());
  // Using is_sorted rather than strictly increasing allows repeats, as after the zero-byte entry,
  // where the count does not grow.
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), total);
  o.on_entry = nullptr;
  // Setting a progress callback must not change a single byte of the output.
  EXPECT_EQ(rar::write_archive(entries, o), with);  // the same bytes either way
}

// The headers our archiver writes: what a RAR 2.0 reader expects to find.
TEST(ArchiveHeaders, FieldsFlagsAndHeaderCrcs) {
  rar::WriteOptions o;
  o.solid = true;
  o.method = 3;
  o.password = "QF";
  const auto entries = sample_entries();
  const Bytes archive = rar::write_archive(entries, o);
  MemoryFile f{archive.data(), std::uint32_t(archive.size()), 0};
  rar::MainHeader main;
  ASSERT_TRUE(rar::read_main_header(f, main));
  EXPECT_EQ(main.head_type, rar::kHeadMain);
  EXPECT_NE(main.flags & rar::kMainSolid, 0);
  // The main header's CRC is the low 16 bits of a CRC-32. It covers the 11 bytes after the 7-byte
  // signature and the 2-byte CRC field itself: 7 + 2 = 9, and 13 - 2 = 11.
  EXPECT_EQ(main.head_crc, crc32(archive.data() + 9, 11) & 0xFFFF);

  std::size_t i = 0;
  bool first_file = true;
  rar::FileHeader h;
  while (rar::next_file_header(f, h) == rar::BlockWalk::kFileHeader) {
    ASSERT_LT(i, entries.size());
    const auto& e = entries[i++];
    EXPECT_EQ(h.name, e.name);
    // Each file header's CRC uses the same rule: it starts 2 bytes into the block, skipping the
    // CRC field, and runs to head_size.
    EXPECT_EQ(h.head_crc, crc32(archive.data() + h.block_start + 2, h.head_size - 2u) & 0xFFFF) << e.name;
    EXPECT_EQ(h.unp_ver, 20);
    EXPECT_EQ(h.unp_size, e.data.size());
    EXPECT_EQ(h.file_crc, crc32(e.data.data(), e.data.size()));
    EXPECT_NE(h.flags & rar::kLongBlock, 0);
    if (e.directory) {
      EXPECT_EQ(h.flags & rar::kFileDirectory, rar::kFileDirectory) << e.name;
      // The method byte is 0x30 plus the method number: 0x30 for a stored directory, and 0x33 for
      // files written with method 3.
      EXPECT_EQ(h.method, 0x30);
      EXPECT_EQ(h.pack_size, 0u);
      EXPECT_EQ(h.file_attr & 0x10, 0x10u);
    } else {
      EXPECT_EQ(h.method, 0x33) << e.name;
      EXPECT_NE(h.flags & rar::kFileEncrypted, 0) << e.name;
      // Encrypted data is stored in whole 16-byte blocks, so every packed size is a multiple of
      // 16, including the zero-byte file's.
      EXPECT_EQ(h.pack_size % 16, 0u) << e.name;
      // Only the first non-directory file lacks the solid flag. Every later file, even an empty
      // one, carries it.
      EXPECT_EQ((h.flags & rar::kFileSolid) != 0, !first_file) << e.name;
      first_file = false;
    }
    // Jumping by next_block rather than reading on proves that the header's link reaches the next
    // block exactly.
    f.position = std::uint32_t(h.next_block);
  }
  EXPECT_EQ(i, entries.size());
  // The walk must end exactly at the archive's end, with nothing left over.
  EXPECT_EQ(f.position, archive.size());
}

// Entry `late` of a solid archive refers back to `early`; its block alone,
// without the entry before it, does not decode.
TEST(SolidArchives, AnEntryDecodedWithoutTheOnesBeforeItFails) {
  // Here late is bytes 1000 to 29999 of early (29000 bytes), with one bit flipped at its index
  // 500. It can still be coded largely as matches into early's history.
  const Bytes early = random_bytes(40000, 11);
  Bytes late(early.begin() + 1000, early.begin() + 30000);
  late[500] ^= 1;
  rar::WriteOptions o;
  o.solid = true;
  o.method = 3;
  const Bytes archive = rar::write_archive({{"early", early}, {"late", late}}, o);
  ASSERT_EQ(extract(archive, "late"), late);

  MemoryFile f{archive.data(), std::uint32_t(archive.size()), 0};
  rar::MainHeader main;
  ASSERT_TRUE(rar::read_main_header(f, main));
  rar::FileHeader h;
  ASSERT_EQ(rar::next_file_header(f, h), rar::BlockWalk::kFileHeader);
  f.position = std::uint32_t(h.next_block);
  ASSERT_EQ(rar::next_file_header(f, h), rar::BlockWalk::kFileHeader);
  ASSERT_EQ(h.name, "late");
  // Two rebuilt archives, flagged solid and not solid, each start with a fresh signature. Both
  // hold late's block but not early's, and neither may extract.
  for (const std::uint16_t flags : {rar::kMainSolid, std::uint16_t(0)}) {
    Bytes alone;
    rar::append_signature(alone, flags);
    alone.insert(alone.end(), archive.begin() + h.block_start, archive.end());
    EXPECT_FALSE(extract(alone, "late")) << flags;
  }
}

// Matches reach back as far as the window allows and never further, across
// entries of a solid run.
TEST(SolidArchives, HistoryUpToTheWindowSizeAcrossEntries) {
  // a is 1048576 - 5000 = 1043576 random bytes. When b is written, its match to a's start lies
  // 1043576 bytes back. When d is written, its match to a[100000] lies 1043576 - 100000 + 20000 +
  // 300000 = 1263576 bytes back, past 1048576.
  const Bytes a = random_bytes(1024 * 1024 - 5000, 21);
  Bytes b(a.begin(), a.begin() + 20000);  // about one window back
  const Bytes c = random_bytes(300000, 22);
  Bytes d(a.begin() + 100000, a.begin() + 120000);  // beyond the window by now
  rar::WriteOptions o;
  o.solid = true;
  o.method = 4;
  const Bytes archive = rar::write_archive({{"a", a}, {"b", b}, {"c", c}, {"d", d}}, o);
  EXPECT_EQ(extract(archive, "b"), b);
  EXPECT_EQ(extract(archive, "d"), d);
  // The random a, c and d cannot shrink. Since b is left out of this bound, b has to cost little
  // more than its match references.
  EXPECT_LT(archive.size(), a.size() + c.size() + d.size() + 10000);  // b came nearly free
}

}  // namespace
}  // namespace mossvale::test
