// The archives embedded in this build: exactly the entries the program asks
// for, in archive order, each extracting with its CRC verified.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/rar_headers.h"
#include "build_config.h"
#include "resources/archive_contents.h"
#include "resources/resources.h"

namespace mossvale {
namespace {

// Returns the file headers in archive order and sets solid from the main header's solid flag. When
// the main header cannot be read it returns nothing and leaves solid untouched.
std::vector<rar::FileHeader> headers_of(int id, bool& solid) {
  MemoryFile f = load_media_resource(id);
  std::vector<rar::FileHeader> out;
  rar::MainHeader main;
  if (!rar::read_main_header(f, main)) return out;
  solid = (main.flags & rar::kMainSolid) != 0;
  // The main header can be longer than its fixed part. Skipping head_size - kMainHeaderSize puts
  // the walk on the first block.
  f.position += main.head_size - rar::kMainHeaderSize;
  rar::FileHeader h;
  while (rar::next_file_header(f, h) == rar::BlockWalk::kFileHeader) {
    out.push_back(h);
    // Jumping to next_block steps over the entry's packed data to the following header.
    f.position = std::uint32_t(h.next_block);
  }
  return out;
}

bool extracts(int id, const std::string& name, const char* password, std::uint32_t& size) {
  MemoryFile f = load_media_resource(id);
  std::uint8_t* data = nullptr;
  const bool ok = extract_archive_entry(data, size, name.c_str(), f, password);
  // The entry buffer, null on failure, is freed on return, so only the result and size are kept.
  std::unique_ptr<std::uint8_t[]> owned(data);
  return ok;
}

class EmbeddedArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_resources_linked();
    // Resources are linked in before the lookup. A build without embedded media skips every test
    // here.
    if (load_media_resource(kMediaArchiveId).data == nullptr) GTEST_SKIP() << "this build embeds no media";
  }
};

TEST_F(EmbeddedArchives, MediaArchiveHoldsTheFoldersThenTheGlyphsAndTheLoader) {
  // solid starts false, so an unreadable main header leaves it false and fails the check below.
  // The asset test starts it true for the same reason.
  bool solid = false;
  const auto headers = headers_of(kMediaArchiveId, solid);
  EXPECT_TRUE(solid);
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.name);
  std::vector<std::string> expect(kMediaArchiveFolders.begin(), kMediaArchiveFolders.end());
  expect.insert(expect.end(), kMediaArchiveFiles.begin(), kMediaArchiveFiles.end());
  EXPECT_EQ(names, expect);
  for (const auto& h : headers) {
    EXPECT_EQ(h.unp_ver, 20) << h.name;
    EXPECT_EQ(h.flags & rar::kFileEncrypted, 0) << h.name;
    // An entry counts as a folder only when every bit of kFileDirectory is set. Only non-folders
    // must use method 0x33 and be non-empty.
    const bool folder = (h.flags & rar::kFileDirectory) == rar::kFileDirectory;
    if (!folder) {
      EXPECT_EQ(h.method, 0x33) << h.name;
    }
    std::uint32_t size = 0;
    EXPECT_TRUE(extracts(kMediaArchiveId, h.name, MOSSVALE_MEDIA_PASSWORD, size)) << h.name;
    EXPECT_EQ(size, h.unp_size) << h.name;
    if (!folder) {
      EXPECT_GT(size, 0u) << h.name;
    }
  }
  // Requests as the clock makes them.
  std::uint32_t size = 0;
  EXPECT_TRUE(extracts(kMediaArchiveId, std::string("Digits\\") + "digit_A.JPG", MOSSVALE_MEDIA_PASSWORD, size));
  // Media entries are not encrypted, as checked above, so a null password works, and lower case
  // with '/' matches too.
  EXPECT_TRUE(extracts(kMediaArchiveId, "digits/digit_a.jpg", nullptr, size));
}

TEST_F(EmbeddedArchives, AssetArchiveHoldsEveryAssetEncrypted) {
  bool solid = true;
  const auto headers = headers_of(kAssetArchiveId, solid);
  EXPECT_FALSE(solid);
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.name);
  std::vector<std::string> expect(kAssetArchiveFiles.begin(), kAssetArchiveFiles.end());
  // The web-state files come from running the web simulation; until that
  // step exists they are the only entries allowed to be missing.
  if (std::find(names.begin(), names.end(), "cobweb_half.dat") == names.end() &&
      std::find(names.begin(), names.end(), "cobweb_quarter.dat") == names.end()) {
    // Both names are dropped only when neither is present; one present without the other still
    // fails the comparison.
    std::erase(expect, "cobweb_half.dat");
    std::erase(expect, "cobweb_quarter.dat");
    std::printf("note: this build's asset archive has no web-state files yet\n");
  }
  EXPECT_EQ(names, expect);
  for (const auto& h : headers) {
    EXPECT_EQ(h.unp_ver, 20) << h.name;
    EXPECT_EQ(h.method, 0x31) << h.name;
    EXPECT_NE(h.flags & rar::kFileEncrypted, 0) << h.name;
    // Each asset entry is encrypted and lacks the solid flag, so it decrypts on its own with the
    // archive password.
    EXPECT_EQ(h.flags & rar::kFileSolid, 0) << h.name;
    std::uint32_t size = 0;
    EXPECT_TRUE(extracts(kAssetArchiveId, h.name, MOSSVALE_ASSET_PASSWORD, size)) << h.name;
    EXPECT_EQ(size, h.unp_size) << h.name;
    EXPECT_FALSE(extracts(kAssetArchiveId, h.name, "", size)) << h.name;
    EXPECT_FALSE(extracts(kAssetArchiveId, h.name, "QQ", size)) << h.name;
  }
  std::uint32_t size = 0;
  EXPECT_TRUE(extracts(kAssetArchiveId, "rays.jpg", MOSSVALE_ASSET_PASSWORD, size));
  EXPECT_TRUE(extracts(kAssetArchiveId, "forest.x", MOSSVALE_ASSET_PASSWORD, size));
  // wind2.jpg is not in the asset archive.
  EXPECT_FALSE(extracts(kAssetArchiveId, "wind2.jpg", MOSSVALE_ASSET_PASSWORD, size));
}

TEST_F(EmbeddedArchives, OneCallExtractsAnEntryOfEitherArchiveWithItsPassword) {
  EXPECT_STREQ(archive_password(kMediaArchiveId), MOSSVALE_MEDIA_PASSWORD);
  EXPECT_STREQ(archive_password(kAssetArchiveId), MOSSVALE_ASSET_PASSWORD);
  EXPECT_EQ(archive_password(12345), nullptr);
  // These calls supply each archive's password themselves. A missing entry gives an empty vector.
  const std::vector<std::uint8_t> loader = extract_media_entry("Notification\\Loader.jpg");
  ASSERT_GT(loader.size(), 2u);
  EXPECT_EQ(loader[0], 0xFF);
  // FF D8 is the JPEG start-of-image marker.
  EXPECT_EQ(loader[1], 0xD8);  // a JPEG
  const std::vector<std::uint8_t> forest = extract_asset_entry("forest.X");
  ASSERT_GT(forest.size(), 16u);
  EXPECT_EQ(std::string(forest.begin(), forest.begin() + 4), "xof ");
  EXPECT_TRUE(extract_asset_entry("wind2.jpg").empty());
  EXPECT_TRUE(extract_media_entry("forest.X").empty());  // not in the media archive
  // An unknown archive id gives an empty vector as well.
  EXPECT_TRUE(extract_embedded_entry(12345, "forest.X").empty());
}

TEST_F(EmbeddedArchives, AResourceIdThatDoesNotExistGivesNothing) {
  const MemoryFile f = load_media_resource(12345);
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.size, 0u);
}

}  // namespace
}  // namespace mossvale
