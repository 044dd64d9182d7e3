/*
 * Tests atomic saving, private folder creation and whole-file reading against real files in a
 * temporary folder. save_file_atomically picks its own temporary name and leaves no data.json.tmp
 * behind, while replace_file_atomically is given the temporary path. A failure reports a
 * SaveStage: kCreate when the temporary file cannot be made and kReplace when the final rename
 * fails. Written files end with mode 0600, and new folders get 0700.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace quillon {
namespace {

using testing_support::mode_of;
using testing_support::read_bytes;
using testing_support::TempFolder;
using testing_support::write_bytes;

TEST(AtomicFile, CreatesAPrivateFileAndReplacesItWhole) {
  TempFolder dir;
  auto target = dir / "data.json";
  ASSERT_TRUE(save_file_atomically(target, "first version, rather long").has_value());
  EXPECT_EQ(read_bytes(target), "first version, rather long");
  // The file is private from its first save, not only after a replace.
  EXPECT_EQ(mode_of(target), 0600u);
  ASSERT_TRUE(save_file_atomically(target, "second").has_value());
  EXPECT_EQ(read_bytes(target), "second");
  EXPECT_FALSE(std::filesystem::exists(dir / "data.json.tmp"));
}

TEST(AtomicFile, StaleTemporaryFileIsEmptiedAndMadePrivate) {
  TempFolder dir;
  auto temp = dir / "settings.tmp";
  // The leftover is longer than the new "{}", so an exact read shows the old bytes were truncated
  // rather than overwritten in place. The 0644 mode checks that it is reset to 0600.
  write_bytes(temp, "leftover content that is longer than the new one");
  std::filesystem::permissions(temp, std::filesystem::perms(0644));
  ASSERT_TRUE(replace_file_atomically(dir / "settings.json", temp, "{}").has_value());
  EXPECT_EQ(read_bytes(dir / "settings.json"), "{}");
  EXPECT_EQ(mode_of(dir / "settings.json"), 0600u);
}

// A link planted at the temporary name is removed, never written through: the file it points to keeps
// its content and the target becomes a regular file of its own.
TEST(AtomicFile, LinkPlantedAtTheTemporaryNameIsNotFollowed) {
  TempFolder dir;
  auto elsewhere = dir / "elsewhere.txt";
  write_bytes(elsewhere, "not yours");
  std::filesystem::create_symlink(elsewhere, dir / "account-settings.tmp");
  auto target = dir / "account-settings.json";
  ASSERT_TRUE(replace_file_atomically(target, dir / "account-settings.tmp", "{\"new\":1}").has_value());
  EXPECT_EQ(read_bytes(elsewhere), "not yours");
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ(read_bytes(target), "{\"new\":1}");
  EXPECT_EQ(mode_of(target), 0600u);
}

TEST(AtomicFile, TemporaryFileThatCannotBeCreatedLeavesTargetUntouched) {
  TempFolder dir;
  auto target = dir / "settings.json";
  write_bytes(target, "old");
  // A folder at the temporary name makes creation fail, and the target keeps its old content.
  std::filesystem::create_directory(dir / "settings.tmp");
  auto saved = replace_file_atomically(target, dir / "settings.tmp", "new");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().stage, SaveStage::kCreate);
  EXPECT_EQ(read_bytes(target), "old");
}

TEST(AtomicFile, FailedRenameKeepsTargetAndLeavesNewContentInTemporaryFile) {
  TempFolder dir;
  auto target = dir / "settings.json";
  std::filesystem::create_directory(target);
  write_bytes(target / "inside", "x");  // a non-empty folder cannot be renamed over
  auto saved = replace_file_atomically(target, dir / "settings.tmp", "new content");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().stage, SaveStage::kReplace);
  EXPECT_TRUE(std::filesystem::is_directory(target));
  // A failed rename leaves the new content in the temporary file.
  EXPECT_EQ(read_bytes(dir / "settings.tmp"), "new content");
}

TEST(AtomicFile, MissingFolderFailsAtCreation) {
  TempFolder dir;
  auto saved = save_file_atomically(dir / "absent" / "x.json", "x");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().stage, SaveStage::kCreate);
}

TEST(PrivateFolders, CreatesMissingParentsPrivatelyAndKeepsExistingOnes) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "existing");
  std::filesystem::permissions(dir / "existing", std::filesystem::perms(0755));
  ASSERT_TRUE(create_private_folders(dir / "existing" / "a" / "b").has_value());
  // An existing parent keeps its 0755 mode, and only the folders this call creates get 0700. A
  // second call on the same path succeeds.
  EXPECT_EQ(mode_of(dir / "existing"), 0755u);
  EXPECT_EQ(mode_of(dir / "existing" / "a"), 0700u);
  EXPECT_EQ(mode_of(dir / "existing" / "a" / "b"), 0700u);
  EXPECT_TRUE(create_private_folders(dir / "existing" / "a" / "b").has_value());
}

TEST(PrivateFolders, FileInTheWayIsAnError) {
  TempFolder dir;
  write_bytes(dir / "file", "x");
  EXPECT_FALSE(create_private_folders(dir / "file" / "sub").has_value());
  // A path that is itself a file fails, as does a path below one.
  EXPECT_FALSE(create_private_folders(dir / "file").has_value());
}

TEST(ReadWholeFile, ReadsBytesAndRefusesFoldersAndMissingFiles) {
  TempFolder dir;
  // Six bytes, including an embedded NUL and non-ASCII bytes, which must come back unchanged.
  std::string bytes("a\0b\xEF\xBB\xBF", 6);
  write_bytes(dir / "f", bytes);
  auto read = read_whole_file(dir / "f");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, bytes);
  EXPECT_FALSE(read_whole_file(dir.path()).has_value());
  EXPECT_FALSE(read_whole_file(dir / "missing").has_value());
}

}  // namespace
}  // namespace quillon
