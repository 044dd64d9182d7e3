/*
 * Tests the account settings store: loading from a file, which may rewrite it, and saving it
 * through a sibling temporary file. Golden texts pin the exact serialised form. Parameterised
 * suites cover damaged contents, retired configuration values and the onboarding change made at
 * load. CountingRandom and FailingRandom observe or forbid the making of a new installation id.
 * Each TempFolder gives a test its own folder, whose bytes and file mode are read back. Together
 * the tests pin the order a load follows: read, fill defaults, replace retired values, restore the
 * session, then write the file.
 */
#include "account/access_store.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_random.h"
#include "temp_folder.h"

namespace quillon {
namespace {

using testing_support::CountingRandom;
using testing_support::FailingRandom;
using testing_support::mode_of;
using testing_support::read_bytes;
using testing_support::TempFolder;
using testing_support::write_bytes;

// The one message that every damaged content is expected to produce.
const std::string kDamaged = "Account settings are damaged. Restore the account settings file from backup.";

// Every key set, nested user with picture, escapes and characters outside ASCII.
const std::string kGoldenFull = R"({
  "config": {
    "portalUrl": "https://portal.example:8443",
    "googleClientId": "42-abc.apps.googleusercontent.com",
    "updatePublicKey": "custom-key",
    "updateChannel": "beta"
  },
  "installation_id": "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",
  "owner": "acct-1",
  "business_name": "Lanka \"Tea\" Traders \\ ✓ සිංහල",
  "phone": "+94 11 234 5678",
  "country": "Sri Lanka",
  "business_type": "Retail",
  "address": "12 Galle Road\nColombo\t03\u001f/",
  "onboarding_complete": true,
  "needs_onboarding": false,
  "local_user": {
    "id": "local-abc",
    "name": "Nimal",
    "email": "nimal@example.com",
    "picture": "https://img.example/p.png"
  },
  "local_salt": "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",
  "local_password_hash": "dg9qlu-r44w9G3j5mEJ-Ytijt3rutmaW79UNPedC_OA"
})";

// Nulls, empty texts, a user without picture.
const std::string kGoldenSparse = R"({
  "config": {
    "portalUrl": "",
    "googleClientId": "000000000000-corvanequillonplaceholder0000001.apps.googleusercontent.com",
    "updatePublicKey": "k",
    "updateChannel": "stable"
  },
  "installation_id": "",
  "owner": null,
  "business_name": "",
  "phone": "",
  "country": "",
  "business_type": "",
  "address": "",
  "onboarding_complete": false,
  "needs_onboarding": true,
  "local_user": {
    "id": "u",
    "name": "",
    "email": "e"
  },
  "local_salt": null,
  "local_password_hash": null
})";

// Each parameter is a golden text that must survive a load and a serialisation unchanged.
class GoldenFile : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenFile, LoadRewritesItByteForByte) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  write_bytes(path, GetParam());
  FailingRandom random;  // every key is present, so no new id may be made
  auto store = load_access_store(path, random);
  ASSERT_TRUE(store.has_value()) << store.error();
  // The load rewrites the file, and the result must equal the input byte for byte, including
  // indentation and key order.
  EXPECT_EQ(read_bytes(path), GetParam());
  EXPECT_EQ(serialize_account_settings(store->settings), GetParam());
  // The rewritten file is expected to be readable and writable by its owner only.
  EXPECT_EQ(mode_of(path), 0600u);
  // The signed-in user and google_verified do not come from the file, so a fresh load has neither.
  EXPECT_FALSE(store->user.has_value());
  EXPECT_FALSE(store->google_verified);
  // A second load of the rewritten file must give equal settings, so loading does not keep
  // changing them.
  auto again = load_access_store(path, random);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->settings, store->settings);
}

INSTANTIATE_TEST_SUITE_P(Files, GoldenFile, ::testing::Values(kGoldenFull, kGoldenSparse));

// Reads values directly, without touching a file, to check escapes and non-ASCII text.
TEST(LoadAccessStore, GoldenValuesAreRead) {
  CountingRandom random;
  auto saved = deserialize_account_settings(kGoldenFull, random);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(saved->config.portal_url, "https://portal.example:8443");
  EXPECT_EQ(saved->owner, "acct-1");
  // The expected text spells the golden file's non-ASCII characters as escaped UTF-8 bytes.
  EXPECT_EQ(saved->business_name, "Lanka \"Tea\" Traders \\ \xE2\x9C\x93 \xE0\xB7\x83\xE0\xB7\x92\xE0\xB6\x82\xE0\xB7\x84\xE0\xB6\xBD");
  EXPECT_EQ(saved->address, "12 Galle Road\nColombo\t03\x1f/");
  ASSERT_TRUE(saved->local_user.has_value());
  EXPECT_EQ(saved->local_user->picture, "https://img.example/p.png");
  // No random call is made, because the golden file already has an installation id.
  EXPECT_EQ(random.calls(), 0);
}

// A missing file is created with default values, and its new installation id is kept by the next
// load.
TEST(LoadAccessStore, MissingFileIsWrittenWithDefaultsAndKeepsItsInstallationId) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  auto first = load_access_store(path, system_random());
  ASSERT_TRUE(first.has_value()) << first.error();
  const Saved& s = first->settings;
  // The new id is expected to be 43 characters, all letters, digits, '-' or '_'.
  EXPECT_EQ(s.installation_id.size(), 43u);
  EXPECT_EQ(s.installation_id.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_EQ(s.config, default_connection_settings());
  // The default country for a new file.
  EXPECT_EQ(s.country, "Sri Lanka");
  EXPECT_FALSE(s.owner || s.local_user || s.local_salt || s.local_password_hash);
  EXPECT_FALSE(s.onboarding_complete || s.needs_onboarding);
  // The file holds exactly the serialised defaults.
  EXPECT_EQ(read_bytes(path), serialize_account_settings(s));
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(first->settings_path, path);

  // The second load reads the stored id instead of making a new one.
  auto second = load_access_store(path, system_random());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->settings.installation_id, s.installation_id);
}

// An empty object takes every default, including a newly made installation id.
TEST(LoadAccessStore, EmptyObjectTakesDefaultsAndTheNewIdIsKept) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  write_bytes(path, "{}");
  CountingRandom random;
  auto first = load_access_store(path, random);
  ASSERT_TRUE(first.has_value()) << first.error();
  // The expected id is the one that CountingRandom's first call leads to.
  EXPECT_EQ(first->settings.installation_id, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");
  EXPECT_NE(read_bytes(path).find("\"installation_id\": \"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8\""),
            std::string::npos);
  auto second = load_access_store(path, random);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->settings.installation_id, first->settings.installation_id);
  // One call across two loads shows that the second load reads the saved id.
  EXPECT_EQ(random.calls(), 1);
}

// A leading byte order mark is accepted on read and dropped from the rewritten file.
TEST(LoadAccessStore, ByteOrderMarkIsSkippedAndNotWrittenBack) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  write_bytes(path, "\xEF\xBB\xBF" + kGoldenFull);
  FailingRandom random;
  auto store = load_access_store(path, random);
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_EQ(read_bytes(path), kGoldenFull);
}

class DamagedFile : public ::testing::TestWithParam<std::string> {};

// A damaged file gives kDamaged, is left byte-for-byte as it was, and leaves no temporary file
// behind.
TEST_P(DamagedFile, IsRefusedAndLeftUntouched) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  write_bytes(path, GetParam());
  CountingRandom random;
  auto store = load_access_store(path, random);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), kDamaged);
  EXPECT_EQ(read_bytes(path), GetParam());
  EXPECT_FALSE(std::filesystem::exists(dir / "account-settings.tmp"));
}

// The cases cover blank text, a lone or cut-off byte order mark, a top level that is not an
// object, trailing text, wrong member types, null for a text field that is not optional, duplicate
// known keys at the top and in nested objects, a local_user missing email, and an array one
// element longer than the thirteen of the full array form.
INSTANTIATE_TEST_SUITE_P(
    Contents, DamagedFile,
    ::testing::Values("", " \n\t ", "null", "\xEF\xBB\xBF", "\xEF\xBB\xBF  ", "\xEF\xBB", "42", "\"text\"", "{",
                      "{} {}", "{},", R"({"owner":5})", R"({"owner":false})", R"({"needs_onboarding":"true"})",
                      R"({"onboarding_complete":null})", R"({"business_name":null})", R"({"installation_id":7})",
                      R"({"owner":null,"owner":null})", R"({"config":{"portalUrl":"a","portalUrl":"a"}})",
                      R"({"config":{"updateChannel":1}})", R"({"config":null})", R"({"local_user":{"id":"a","name":"b"}})",
                      R"({"local_user":{"id":"a","name":"b","email":3}})", R"({"local_user":["a","b"]})",
                      R"({"local_user":{"id":"a","name":"b","email":"c","id":"a"}})", R"({"local_user":"a"})",
                      R"({"local_salt":1})",
                      R"([{},"id",null,"","","","","",false,false,null,null,null,null])"));

// Unknown keys, including ones differing only in case, are skipped whatever they hold. Duplicate
// keys inside them and the repeated "Owner" with two types do not make the file damaged, and none
// of those keys is written back.
TEST(LoadAccessStore, UnknownAndMiscasedKeysAreSkippedAndDropped) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  write_bytes(path,
              R"({"Owner":"x","businessName":"y","extra":[1,{"a":1,"a":2}],"Owner":7,"phone":"1",)"
              R"("config":{"PortalUrl":"z","other":{"b":1,"b":2}}})");
  CountingRandom random;
  auto store = load_access_store(path, random);
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_FALSE(store->settings.owner.has_value());
  EXPECT_EQ(store->settings.business_name, "");
  EXPECT_EQ(store->settings.phone, "1");
  EXPECT_EQ(store->settings.config, default_connection_settings());
  auto written = read_bytes(path);
  for (const char* gone : {"Owner", "businessName", "extra", "PortalUrl", "other"})
    EXPECT_EQ(written.find(gone), std::string::npos) << gone;
}

// The array form is read by position, and elements left off the end take their defaults.
TEST(LoadAccessStore, ArrayFormIsReadWithTrailingDefaults) {
  CountingRandom random;
  auto saved = deserialize_account_settings(R"([{"updateChannel":"beta"},"id-1","acct","Shop"])", random);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(saved->config.update_channel, "beta");
  EXPECT_EQ(saved->installation_id, "id-1");
  EXPECT_EQ(saved->owner, "acct");
  EXPECT_EQ(saved->business_name, "Shop");
  EXPECT_EQ(saved->country, "Sri Lanka");
  EXPECT_EQ(random.calls(), 0);

  // In the full array form, config and local_user are nested arrays by position too.
  auto full = deserialize_account_settings(
      R"([["p","g","k","beta"],"id",null,"b","ph","c","t","a",true,true,["local-1","n","e"],"s","h"])", random);
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_TRUE(full->needs_onboarding);
  EXPECT_EQ(full->local_user->id, "local-1");
  EXPECT_EQ(full->local_password_hash, "h");

  auto only_config = deserialize_account_settings("[{}]", random);
  ASSERT_TRUE(only_config.has_value());
  EXPECT_EQ(only_config->installation_id.size(), 43u);  // missing, so made new
}

// The three configuration values written to the file, and the values the load must leave in their
// place.
struct Migration {
  std::string portal_url, client_id, update_key;
  std::string want_portal_url, want_client_id, want_update_key;
};

class RetiredValues : public ::testing::TestWithParam<Migration> {};

// After the replacement, the file on disk must hold the replaced settings.
TEST_P(RetiredValues, AreReplacedAtLoad) {
  const auto& m = GetParam();
  TempFolder dir;
  auto path = dir / "account-settings.json";
  Saved saved;
  saved.installation_id = "id";
  saved.config = Config{m.portal_url, m.client_id, m.update_key, "stable"};
  write_bytes(path, serialize_account_settings(saved));
  CountingRandom random;
  auto store = load_access_store(path, random);
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_EQ(store->settings.config.portal_url, m.want_portal_url);
  EXPECT_EQ(store->settings.config.google_client_id, m.want_client_id);
  EXPECT_EQ(store->settings.config.update_public_key, m.want_update_key);
  EXPECT_EQ(read_bytes(path), serialize_account_settings(store->settings));
}

const Config kDefaults = default_connection_settings();

// The rows cover: the retired values, each replaced by its default; an empty portal kept while a
// blank client id and update key take defaults; custom values kept; and the retired values altered
// by one character, which are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, RetiredValues,
    ::testing::Values(
        Migration{std::string(kRetiredPortalUrl), std::string(kRetiredGoogleClientId),
                  std::string(kRetiredUpdatePublicKey), kDefaults.portal_url, kDefaults.google_client_id,
                  kDefaults.update_public_key},
        Migration{"", "   ", " \t\xE3\x80\x80", "", kDefaults.google_client_id, kDefaults.update_public_key},
        Migration{"https://mine.example", "7-x.apps.googleusercontent.com", "my-key", "https://mine.example",
                  "7-x.apps.googleusercontent.com", "my-key"},
        // Only the exact retired bytes are replaced.
        Migration{std::string(kRetiredPortalUrl) + "/", std::string(kRetiredGoogleClientId) + " ",
                  " " + std::string(kRetiredUpdatePublicKey), std::string(kRetiredPortalUrl) + "/",
                  std::string(kRetiredGoogleClientId) + " ", " " + std::string(kRetiredUpdatePublicKey)}));

// Pins the length and form of each retired constant, and checks that the retired update key
// differs from the default.
TEST(LoadAccessStore, RetiredValuesHaveTheirForms) {
  EXPECT_EQ(kRetiredPortalUrl.size(), 43u);
  EXPECT_TRUE(kRetiredPortalUrl.starts_with("https://"));
  EXPECT_EQ(kRetiredGoogleClientId.size(), 72u);
  EXPECT_EQ(kRetiredUpdatePublicKey.size(), 152u);
  EXPECT_NE(kRetiredUpdatePublicKey, kDefaults.update_public_key);
}

// Settings written to the file, and the onboarding_complete value the load must leave.
struct Onboarding {
  std::optional<std::string> owner;
  std::string business_name;
  bool needs_onboarding;
  bool complete_before;
  bool complete_after;
};

class OnboardingFixUp : public ::testing::TestWithParam<Onboarding> {};

// Onboarding is marked complete only when an owner is set, the business name is not blank after
// trimming, and needs_onboarding is false; the file is rewritten to match.
TEST_P(OnboardingFixUp, MarksBoundNamedBusinessesComplete) {
  const auto& o = GetParam();
  TempFolder dir;
  auto path = dir / "account-settings.json";
  Saved saved;
  saved.config = kDefaults;
  saved.installation_id = "id";
  saved.owner = o.owner;
  saved.business_name = o.business_name;
  saved.needs_onboarding = o.needs_onboarding;
  saved.onboarding_complete = o.complete_before;
  write_bytes(path, serialize_account_settings(saved));
  CountingRandom random;
  auto store = load_access_store(path, random);
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_EQ(store->settings.onboarding_complete, o.complete_after);
  EXPECT_EQ(read_bytes(path), serialize_account_settings(store->settings));
}

// The rows cover: a padded name that counts as named; a name of only blank characters; no owner;
// onboarding still needed; and a complete flag kept when no other condition holds.
INSTANTIATE_TEST_SUITE_P(Table, OnboardingFixUp,
                         ::testing::Values(Onboarding{"acct", "  Tea Shop  ", false, false, true},
                                           Onboarding{"acct", " \t\xC2\xA0", false, false, false},
                                           Onboarding{std::nullopt, "Tea Shop", false, false, false},
                                           Onboarding{"acct", "Tea Shop", true, false, false},
                                           // Never cleared by the load.
                                           Onboarding{std::nullopt, "", true, true, true}));

// The restore callback sees the replaced client id before any temporary file exists. The phone it
// sets is saved, but the user it sets stays in memory only.
TEST(LoadAccessStore, SessionRestoreRunsOnMigratedSettingsBeforeTheSave) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  Saved saved;
  saved.installation_id = "id";
  saved.config = Config{"https://p.example", std::string(kRetiredGoogleClientId), "k", "stable"};
  write_bytes(path, serialize_account_settings(saved));
  CountingRandom random;
  bool called = false;
  auto store = load_access_store(path, random, [&](AccessStore& s) {
    called = true;
    EXPECT_EQ(s.settings.config.google_client_id, kDefaults.google_client_id);
    EXPECT_FALSE(std::filesystem::exists(dir / "account-settings.tmp"));
    s.user = User{"acct", "Name", "a@example.com", std::nullopt};
    s.settings.phone = "from restore";
  });
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_TRUE(called);
  ASSERT_TRUE(store->user.has_value());
  auto written = read_bytes(path);
  EXPECT_NE(written.find("from restore"), std::string::npos);
  EXPECT_EQ(written.find("a@example.com"), std::string::npos);  // the signed-in user is never stored here
}

// A folder at the settings path makes the read fail before any write.
TEST(LoadAccessStore, SettingsPathThatIsAFolderCannotBeRead) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  std::filesystem::create_directory(path);
  CountingRandom random;
  auto store = load_access_store(path, random);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), "Cannot read account settings.");
}

// A folder where the temporary file would go stops the write, and the original file keeps its
// bytes.
TEST(LoadAccessStore, FolderWhereTheTemporaryFileGoesStopsTheLoad) {
  TempFolder dir;
  auto path = dir / "account-settings.json";
  write_bytes(path, kGoldenFull);
  std::filesystem::create_directory(dir / "account-settings.tmp");
  CountingRandom random;
  auto store = load_access_store(path, random);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), "Cannot save account settings.");
  EXPECT_EQ(read_bytes(path), kGoldenFull);

  // A missing parent folder also fails at the save step, not at the read.
  auto fresh = load_access_store(dir / "absent" / "account-settings.json", random);
  ASSERT_FALSE(fresh.has_value());
  EXPECT_EQ(fresh.error(), "Cannot save account settings.");
}

// A missing file needs a new id, so FailingRandom fails the load and no file is created; a present
// but empty id needs none.
TEST(LoadAccessStore, RandomFailureOnlyMattersWhenAnIdIsNeeded) {
  TempFolder dir;
  FailingRandom random;
  auto missing = load_access_store(dir / "account-settings.json", random);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Cannot create an installation id.");
  EXPECT_FALSE(std::filesystem::exists(dir / "account-settings.json"));

  write_bytes(dir / "account-settings.json", R"({"installation_id":""})");
  auto kept = load_access_store(dir / "account-settings.json", random);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(kept->settings.installation_id, "");  // present but empty stays empty
}

// A non-empty folder at the target makes the rename fail; the folder stays, and the temporary file
// keeps the new text.
TEST(SaveAccountSettings, FailedRenameKeepsThePreviousFileAndLeavesTheNewTextBehind) {
  TempFolder dir;
  AccessStore store;
  store.settings_path = dir / "account-settings.json";
  store.settings.installation_id = "new";
  std::filesystem::create_directory(store.settings_path);
  write_bytes(store.settings_path / "keep", "x");
  auto saved = save_account_settings(store);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "Cannot finish saving account settings.");
  EXPECT_TRUE(std::filesystem::is_directory(store.settings_path));
  EXPECT_EQ(read_bytes(dir / "account-settings.tmp"), serialize_account_settings(store.settings));
}

// A save writes the file and leaves the in-memory settings equal to their copy.
TEST(SaveAccountSettings, ReplacesTheFileAndChangesNothingInMemory) {
  TempFolder dir;
  AccessStore store;
  store.settings_path = dir / "account-settings.json";
  store.settings.business_name = "Before";
  ASSERT_TRUE(save_account_settings(store).has_value());
  store.settings.business_name = "After";
  const Saved copy = store.settings;
  ASSERT_TRUE(save_account_settings(store).has_value());
  EXPECT_EQ(store.settings, copy);
  EXPECT_EQ(read_bytes(store.settings_path), serialize_account_settings(copy));
  // The temporary file no longer exists after the save, because it was renamed onto the settings
  // path.
  EXPECT_FALSE(std::filesystem::exists(dir / "account-settings.tmp"));  // renamed away
}

// Only the last extension is replaced, and a dotted suffix is appended as one piece.
TEST(SettingsSiblings, ReplaceTheExtension) {
  std::filesystem::path p = "/data/com.corvane.quillon/account-settings.json";
  EXPECT_EQ(settings_sibling_path(p, "tmp"), "/data/com.corvane.quillon/account-settings.tmp");
  EXPECT_EQ(settings_sibling_path(p, "session.sqlite"), "/data/com.corvane.quillon/account-settings.session.sqlite");
}

// Keys match exactly, so a difference in case or a camel-case spelling identifies no field.
TEST(SavedFields, KeysAreMatchedExactly) {
  EXPECT_EQ(identify_saved_field("local_password_hash"), SavedField::kLocalPasswordHash);
  EXPECT_EQ(identify_saved_field("config"), SavedField::kConfig);
  EXPECT_EQ(identify_saved_field("Config"), std::nullopt);
  EXPECT_EQ(identify_saved_field("businessName"), std::nullopt);
}

}  // namespace
}  // namespace quillon
