/*
 * These tests cover RegistryStore, which keeps per-user settings in one text file at the fixture's
 * file_ inside dir_. open_key gives a key for Read or Write access; a key can query and set values
 * and flush them, and the store can read a dword directly. The tests check that reading never
 * creates the file and that a flush merges with changes made since opening. They also check that a
 * write replaces the file in one step, keeps its permissions, follows a symbolic link, and leaves
 * an unreadable or read-only file as it was.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/settings/settings_fixture.h"

namespace mossvale {
namespace {

using RegistryStoreTest = test::ConfigDirTest;

// When XDG_CONFIG_HOME is empty or relative, the path falls back to
// HOME/.config/mossvale3d/registry.reg. That part runs only when HOME is an absolute path; setenv
// with 1 overwrites the variable.
TEST_F(RegistryStoreTest, UserFileLivesUnderTheConfigFolder) {
  EXPECT_EQ(RegistryStore::user_file_path(), file_);
  // Unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config.
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    for (const char* value : {"", "relative/dir"}) {
      ::setenv("XDG_CONFIG_HOME", value, 1);
      EXPECT_EQ(RegistryStore::user_file_path(),
                std::filesystem::path(home) / ".config" / "mossvale3d" / "registry.reg");
    }
  }
}

// When the buffer is too small, the query returns MoreData, sets size to the 5 bytes needed,
// reports the type and copies nothing. A null buffer asks only for the size, and the name matches
// without regard to case. read_dword gives no value for a five-byte binary or a missing key.
TEST_F(RegistryStoreTest, QueryReportsSizesTypesAndMissingValues) {
  write_file("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"Long\"=hex:01,02,03,04,05\n\"D\"=dword:00000102\n");
  const RegistryStore store = RegistryStore::user();
  auto key = store.open_key("K", RegistryAccess::Read);
  ASSERT_TRUE(key);
  std::uint8_t buf[4] = {9, 9, 9, 9};
  std::uint32_t size = 4, type = 0;
  EXPECT_EQ(key->query_value("Long", buf, &size, &type), RegistryResult::MoreData);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(type, kRegBinary);
  EXPECT_EQ(buf[0], 9);  // nothing copied
  size = 0;
  EXPECT_EQ(key->query_value("long", nullptr, &size), RegistryResult::Ok);
  EXPECT_EQ(size, 5u);
  size = 4;
  EXPECT_EQ(key->query_value("Missing", buf, &size), RegistryResult::NotFound);
  EXPECT_EQ(store.read_dword("K", "D"), 0x102u);
  EXPECT_EQ(store.read_dword("K", "Long"), std::nullopt);
  EXPECT_EQ(store.read_dword("Nothing", "D"), std::nullopt);
}

// Opening a missing key for reading succeeds without creating the file. Opening it for writing
// creates the file.
TEST_F(RegistryStoreTest, ReadingNeverCreatesOrChangesTheFile) {
  const RegistryStore store = RegistryStore::user();
  { auto key = store.open_key("Software\\X", RegistryAccess::Read); ASSERT_TRUE(key); }
  EXPECT_FALSE(std::filesystem::exists(file_));
  { auto key = store.open_key("Software\\X", RegistryAccess::Write); ASSERT_TRUE(key); }
  EXPECT_TRUE(std::filesystem::exists(file_));  // a key opened for writing is created
}

// A key opened for Read refuses set_dword with Failed.
TEST_F(RegistryStoreTest, ReadOnlyKeyCannotWrite) {
  auto key = RegistryStore::user().open_key("K", RegistryAccess::Read);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->set_dword("A", 1), RegistryResult::Failed);
}

// The first key is opened before the second writes Other\B on close. The flush of the first key
// keeps both A and B, so the flush merges with the file as it now is rather than writing back what
// it read at opening.
TEST_F(RegistryStoreTest, FlushMergesWithChangesMadeSinceOpening) {
  const RegistryStore store = RegistryStore::user();
  auto first = store.open_key("K", RegistryAccess::Write);
  {
    auto second = store.open_key("Other", RegistryAccess::Write);
    ASSERT_EQ(second->set_dword("B", 2), RegistryResult::Ok);
  }  // written on close
  ASSERT_EQ(first->set_dword("A", 1), RegistryResult::Ok);
  std::uint32_t size = 0;
  EXPECT_EQ(first->query_value("A", nullptr, &size), RegistryResult::Ok);  // sees its own write
  ASSERT_EQ(first->flush(), RegistryResult::Ok);
  EXPECT_EQ(store.read_dword("K", "A"), 1u);
  EXPECT_EQ(store.read_dword("Other", "B"), 2u);
}

// After the write, the folder holds exactly one entry, so no temporary file is left behind. The
// replaced file keeps mode 0640.
TEST_F(RegistryStoreTest, WriteReplacesTheFileInOneStepAndLeavesNoTemporaries) {
  write_file("REGEDIT4\n");
  ::chmod(file_.c_str(), 0640);
  {
    auto key = RegistryStore::user().open_key("K", RegistryAccess::Write);
    ASSERT_EQ(key->set_dword("A", 1), RegistryResult::Ok);
  }
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(file_.parent_path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its permissions
}

// A folder at the file's path makes both kinds of open fail, and the folder stays in place.
TEST_F(RegistryStoreTest, UnreadableFileFailsToOpenAndIsNeverReplaced) {
  // A folder where the file should be cannot be read by anyone.
  std::filesystem::create_directories(file_);
  const RegistryStore store = RegistryStore::user();
  EXPECT_FALSE(store.open_key("K", RegistryAccess::Read));
  EXPECT_FALSE(store.open_key("K", RegistryAccess::Write));
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// A write-only file (0200) cannot be read, so opening it for writing fails and the file keeps its
// text. The test is skipped for root, because root can read the file regardless of its mode.
TEST_F(RegistryStoreTest, FileWithoutReadPermissionIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write_file("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=dword:00000001\n");
  ::chmod(file_.c_str(), 0200);
  const RegistryStore store = RegistryStore::user();
  EXPECT_FALSE(store.open_key("K", RegistryAccess::Write));
  ::chmod(file_.c_str(), 0600);
  EXPECT_EQ(read_file(), "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=dword:00000001\n");
}

// Opening the read-only file for writing succeeds, but the flush fails. The same inode, mode and
// text afterwards show that the file was not replaced, not even when the key closes at the end of
// the scope.
TEST_F(RegistryStoreTest, ReadOnlyFileIsNotReplacedByAWrite) {
  const std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"A\"=dword:00000001\n";
  write_file(text);
  ::chmod(file_.c_str(), 0444);
  struct stat before {};
  ASSERT_EQ(::stat(file_.c_str(), &before), 0);
  {
    auto key = RegistryStore::user().open_key("K", RegistryAccess::Write);
    ASSERT_TRUE(key);
    key->set_dword("A", 2);
    EXPECT_EQ(key->flush(), RegistryResult::Failed);
  }
  struct stat after {};
  ASSERT_EQ(::stat(file_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a replacement
  EXPECT_EQ(after.st_mode & 0777, 0444u);
  EXPECT_EQ(read_file(), text);
}

// A settings file kept elsewhere (a dotfiles folder) behind a link, whether
// its target exists yet or not: the write goes to the target, the link stays.
TEST_F(RegistryStoreTest, WritesThroughASymbolicLink) {
  // The link is relative, pointing to ../<folder>/settings.reg. In both cases the path stays a
  // link, the target becomes a regular file, the value reads back through the link, and the
  // target's folder holds only that file.
  for (const bool target_exists : {false, true}) {
    SCOPED_TRACE(target_exists ? "existing target" : "missing target");
    const std::filesystem::path elsewhere = dir_ / (target_exists ? "kept" : "fresh") / "settings.reg";
    std::filesystem::create_directories(elsewhere.parent_path());
    if (target_exists) std::ofstream(elsewhere) << "REGEDIT4\n";
    std::filesystem::create_directories(file_.parent_path());
    std::filesystem::remove(file_);
    std::filesystem::create_symlink(std::filesystem::path("..") / elsewhere.parent_path().filename() / "settings.reg", file_);
    {
      auto key = RegistryStore::user().open_key("K", RegistryAccess::Write);
      ASSERT_TRUE(key);
      ASSERT_EQ(key->set_dword("A", 7), RegistryResult::Ok);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(file_)));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(elsewhere)));
    EXPECT_EQ(RegistryStore::user().read_dword("K", "A"), 7u);
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(elsewhere.parent_path())) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporaries left beside the target";
  }
}

}  // namespace
}  // namespace mossvale
