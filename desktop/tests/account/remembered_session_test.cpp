/*
 * Tests the remembered session. save_remembered_session seals a JSON array of the user, the
 * installation id and the portal URL with the session protector. The sealed body is stored in row
 * 1 of a SQLite file beside the settings file. load_access_store restores the user from it at the
 * next start only when the values still match the saved settings. A restart is simulated by
 * loading a new store with the same protector. Mismatched, foreign-key, damaged or linked session
 * files leave the user signed out while the load itself succeeds.
 */
#include "account/remembered_session.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "account/config.h"
#include "database/connection.h"
#include "portal_fixture.h"

namespace quillon {
namespace {

// No picture, so the sealed user object holds only id, name and email.
const User kAda{"acct-1", "Ada Lovelace", "ada@example.com", std::nullopt};

class RememberedSessionTest : public testing::PortalFixture {
 protected:
  // The workspace bound to Ada and Ada signed in, as after a sign-in.
  void sign_in_ada() {
    // The owner is saved too, because a restore needs the owner to equal the stored user's id.
    state_.settings.owner = kAda.id;
    state_.user = kAda;
    ASSERT_TRUE(save_account_settings(state_).has_value());
  }

  // Builds a second store from disk as a new start would; state_ itself is left as it was.
  std::optional<User> user_after_restart() {
    auto state = load();
    EXPECT_TRUE(state.has_value()) << state.error();
    return state ? state->user : std::nullopt;
  }

  // The sealed body of row 1, straight from the file.
  std::string stored_body() {
    // Reads the blob with raw SQLite calls so the test sees the exact bytes on disk. An empty
    // string means no row 1.
    auto connection = Connection::open(session_path().string());
    EXPECT_TRUE(connection.has_value());
    auto statement = connection->prepare("SELECT body FROM session WHERE id=1");
    EXPECT_TRUE(statement.has_value());
    auto row = statement->step();
    if (!row || !*row) return {};
    auto* data = static_cast<const char*>(sqlite3_column_blob(statement->handle(), 0));
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement->handle(), 0)));
  }

  // A body the fixture's key cannot open shows as "<sealed>", which no expected text matches.
  std::string opened_body() { return protector_.unprotect(stored_body()).value_or("<sealed>"); }
};

TEST_F(RememberedSessionTest, SignedInUserComesBackAfterRestart) {
  sign_in_ada();
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  // The plaintext is the compact array: user object, installation id, portal origin.
  EXPECT_EQ(opened_body(), R"([{"id":"acct-1","name":"Ada Lovelace","email":"ada@example.com"},")" +
                               state_.settings.installation_id + R"(",")" + server_.origin() + R"("])");
  EXPECT_EQ(user_after_restart(), kAda);
  // The restore leaves the file as it was.
  EXPECT_TRUE(std::filesystem::exists(session_path()));
  // A second restart restores the same user, so reading does not use up the session.
  EXPECT_EQ(user_after_restart(), kAda);
}

// None of the five values appears as plain text in the raw file, and the file's mode is 0600, read
// and write for the owner only.
TEST_F(RememberedSessionTest, FileHoldsNoPlainTextAndIsPrivate) {
  sign_in_ada();
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  const std::string raw = testing::read_file(session_path());
  for (const std::string& secret : {kAda.id, kAda.email, kAda.name, state_.settings.installation_id, server_.origin()}) {
    EXPECT_EQ(raw.find(secret), std::string::npos) << secret;
  }
  struct stat st{};
  ASSERT_EQ(::stat(session_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each change goes to the settings file only, after the session was saved from the unchanged
// state. Owner and portal are compared exactly, so a trailing slash or a different case is enough
// to refuse, and the session file is kept.
TEST_F(RememberedSessionTest, NotRestoredWhenAnythingNoLongerMatches) {
  struct Case {
    const char* name;
    std::function<void(AccessStore&)> change;  // applied to the settings file before the restart
  };
  const Case cases[] = {
      {"portal gained a trailing slash", [&](AccessStore& s) { s.settings.config.portal_url = server_.origin() + "/"; }},
      {"other portal", [](AccessStore& s) { s.settings.config.portal_url = "https://other.example"; }},
      {"other installation", [](AccessStore& s) { s.settings.installation_id = std::string(43, 'A'); }},
      {"other owner", [](AccessStore& s) { s.settings.owner = "acct-2"; }},
      {"owner in other case", [](AccessStore& s) { s.settings.owner = "ACCT-1"; }},
      {"no owner", [](AccessStore& s) { s.settings.owner.reset(); }},
  };
  for (const auto& c : cases) {
    sign_in_ada();
    state_.settings.config.portal_url = server_.origin();
    ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
    AccessStore changed = state_;
    c.change(changed);
    ASSERT_TRUE(save_account_settings(changed).has_value());
    EXPECT_EQ(user_after_restart(), std::nullopt) << c.name;
    EXPECT_TRUE(std::filesystem::exists(session_path())) << c.name << ": the file stays";
    // Writes the unchanged settings back so the next case starts from a match.
    ASSERT_TRUE(save_account_settings(state_).has_value());
  }
}

// Owner, installation and portal all match, but a body starting with null never restores anyone.
TEST_F(RememberedSessionTest, NoUserSavedIsNeverRestored) {
  sign_in_ada();
  state_.user.reset();
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  EXPECT_TRUE(opened_body().starts_with("[null,"));
  EXPECT_EQ(user_after_restart(), std::nullopt);
}

// A body sealed by a protector with another key folder cannot be opened. The restart is signed
// out, but the file is kept.
TEST_F(RememberedSessionTest, SessionSealedWithAnotherKeyIsIgnored) {
  sign_in_ada();
  testing::TempDir other_keys;
  AesSessionProtector other(nullptr, other_keys / "keys");
  ASSERT_TRUE(save_remembered_session(state_, other).has_value());
  EXPECT_EQ(user_after_restart(), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(session_path()));
  // The next save replaces row 1 with one this key opens.
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  EXPECT_EQ(user_after_restart(), kAda);
}

// The session names kRetiredPortalUrl while the settings name kDefaultPortalUrl. The restore
// accepts that pair and rewrites the sealed body with the default URL.
TEST_F(RememberedSessionTest, RetiredPortalIsRestoredUnderTheDefaultAndRewritten) {
  sign_in_ada();
  state_.settings.config.portal_url = std::string(kRetiredPortalUrl);
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  state_.settings.config.portal_url = std::string(kDefaultPortalUrl);
  ASSERT_TRUE(save_account_settings(state_).has_value());

  EXPECT_EQ(user_after_restart(), kAda);
  EXPECT_TRUE(opened_body().ends_with(",\"" + std::string(kDefaultPortalUrl) + "\"]")) << opened_body();
}

// A missing row 1, a text body, random bytes, no session table, or a file that is not SQLite each
// give a signed-out restart with no load error.
TEST_F(RememberedSessionTest, DamagedFilesStartSignedOut) {
  sign_in_ada();
  const std::pair<const char*, const char*> cases[] = {
      {"table without row 1", "CREATE TABLE session(id INTEGER PRIMARY KEY, body BLOB NOT NULL); INSERT INTO session VALUES(2, x'00');"},
      {"text body", "CREATE TABLE session(id INTEGER PRIMARY KEY, body BLOB NOT NULL); INSERT INTO session VALUES(1, 'plain');"},
      {"random bytes", "CREATE TABLE session(id INTEGER PRIMARY KEY, body BLOB NOT NULL); INSERT INTO session VALUES(1, randomblob(80));"},
      {"no table", "CREATE TABLE other(x);"},
  };
  for (const auto& [name, sql] : cases) {
    std::filesystem::remove(session_path());
    {
      auto connection = Connection::open(session_path().string());
      ASSERT_TRUE(connection.has_value());
      ASSERT_TRUE(connection->execute_batch(sql).has_value()) << name;
    }
    EXPECT_EQ(user_after_restart(), std::nullopt) << name;
  }
  std::filesystem::remove(session_path());
  { std::ofstream(session_path()) << "not a database at all, just some text that is long enough"; }
  EXPECT_EQ(user_after_restart(), std::nullopt);

  // A table that exists without row 1 gets its row from the next save.
  std::filesystem::remove(session_path());
  {
    // A session table without row 1 is reused: the next save inserts the row, and the restart
    // restores Ada.
    auto connection = Connection::open(session_path().string());
    ASSERT_TRUE(connection->execute_batch("CREATE TABLE session(id INTEGER PRIMARY KEY, body BLOB NOT NULL)").has_value());
  }
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  EXPECT_EQ(user_after_restart(), kAda);
}

// Failures come back as text. Sealing failure creates no session file, and a file that is not a
// database yields SQLite's own message.
TEST_F(RememberedSessionTest, SaveFailuresAreReportedAndLeaveTheFileAlone) {
  sign_in_ada();
  // Protection fails: the key folder is open to others.
  std::filesystem::create_directories(keys_.path() / "keys");
  // Mode 0755 opens the key folder to others, and the protector then refuses to seal.
  std::filesystem::permissions(keys_.path() / "keys", std::filesystem::perms(0755));
  auto refused = save_remembered_session(state_, protector_);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "This computer could not open or save the offline session.");
  EXPECT_FALSE(std::filesystem::exists(session_path()));
  std::filesystem::permissions(keys_.path() / "keys", std::filesystem::perms(0700));

  // SQLite's own text when the file is not a database.
  { std::ofstream(session_path()) << std::string(4096, 'x'); }
  auto not_db = save_remembered_session(state_, protector_);
  ASSERT_FALSE(not_db.has_value());
  EXPECT_EQ(not_db.error(), "file is not a database");
}

// A link planted at the session file's name would put the session (and its journal) wherever it leads,
// or bring in one from there: it is neither written nor read.
TEST_F(RememberedSessionTest, ALinkAtTheSessionFileIsNeitherWrittenNorRead) {
  sign_in_ada();
  testing::TempDir outside;
  // The save refuses the link with a message naming the file, and the link's target folder stays
  // empty.
  std::filesystem::create_symlink(outside / "session.sqlite", session_path());
  auto refused = save_remembered_session(state_, protector_);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "The file account-settings.session.sqlite in the data folder is a link, which Corvane Quillon does not "
            "follow.");
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));

  // A good session of this workspace, reached through the link, does not sign anyone in.
  std::filesystem::remove(session_path());
  // A valid session moved outside and reached through a link restores nobody.
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  std::filesystem::rename(session_path(), outside / "session.sqlite");
  std::filesystem::create_symlink(outside / "session.sqlite", session_path());
  EXPECT_EQ(user_after_restart(), std::nullopt);
}

// Clearing when nothing is there succeeds. After a save it deletes only the session file and keeps
// the settings. A non-empty directory at that name gives a fixed error.
TEST_F(RememberedSessionTest, ClearRemovesOnlyTheFile) {
  EXPECT_TRUE(clear_remembered_session(settings_path()).has_value()) << "nothing to clear is fine";
  sign_in_ada();
  ASSERT_TRUE(save_remembered_session(state_, protector_).has_value());
  ASSERT_TRUE(clear_remembered_session(settings_path()).has_value());
  EXPECT_FALSE(std::filesystem::exists(session_path()));
  EXPECT_TRUE(std::filesystem::exists(settings_path()));
  EXPECT_EQ(user_after_restart(), std::nullopt);

  // Something that cannot be deleted stands where the session file belongs.
  std::filesystem::create_directories(session_path() / "inside");
  auto refused = clear_remembered_session(settings_path());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Could not clear the remembered session.");
  EXPECT_TRUE(std::filesystem::exists(session_path() / "inside"));
}

// Accepted: exactly three elements, a user then two strings, with whitespace around them, the user
// as an object or a three- or four-element array. Refused: a null user, a wrong count, non-string
// fields, trailing text, other top-level shapes and duplicate keys.
TEST(SessionTuple, Reading) {
  const std::string user = R"({"id":"a","name":"n","email":"e"})";
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"[" + user + R"(,"inst","https://p"])", true},
      {" \n[" + user + R"( , "inst" ,"https://p" ] )" + "\t", true},
      {R"([["a","n","e"],"inst","https://p"])", true},
      {R"([["a","n","e","pic"],"inst","https://p"])", true},
      {R"([null,"inst","https://p"])", false},
      {"[" + user + R"(,"inst"])", false},
      {"[" + user + R"(,"inst","https://p","extra"])", false},
      {"[" + user + R"(,"inst",5])", false},
      {"[" + user + R"(,null,"https://p"])", false},
      {"[" + user + R"(,"inst","https://p"]x)", false},
      {"[" + user + R"(,"inst","https://p"][])", false},
      {R"({"user":1})", false},
      {R"([{"id":"a","id":"b","name":"n","email":"e"},"inst","https://p"])", false},
      {"", false},
      {"[]", false},
  };
  for (const auto& c : cases) {
    auto tuple = read_session_tuple(c.text);
    EXPECT_EQ(tuple.has_value(), c.ok) << c.text;
    // Every accepted text carries the same id, installation and portal, so one set of checks
    // covers them all.
    if (c.ok && tuple) {
      EXPECT_EQ(tuple->user.id, "a");
      EXPECT_EQ(tuple->installation_id, "inst");
      EXPECT_EQ(tuple->portal_url, "https://p");
    }
  }
}

}  // namespace
}  // namespace quillon
