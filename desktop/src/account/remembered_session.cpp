/*
 * Seals the signed-in user, installation id and portal address as a three-element JSON array,
 * stores it as row 1 of a private SQLite file next to the settings, and reads it back at start-up.
 * Saving builds the array text by hand, passes it through the protector, then creates the table if
 * needed and replaces row 1. Restoring runs that path in reverse and stops silently at the first
 * failed step. It signs the user in only when the installation id, portal address and owner in the
 * settings all match the stored ones.
 */
#include "account/remembered_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "account/config.h"
#include "common/json.h"
#include "database/connection.h"
#include "common/session_protector.h"

namespace quillon {
namespace {

// The fixed id 1 with INSERT OR REPLACE means each save overwrites the previous session row
// instead of adding another.
constexpr std::string_view kCreateTable = "CREATE TABLE IF NOT EXISTS session(id INTEGER PRIMARY KEY, body BLOB NOT NULL)";
constexpr std::string_view kWriteRow = "INSERT OR REPLACE INTO session VALUES(1,?1)";
constexpr std::string_view kReadRow = "SELECT body FROM session WHERE id=1";

// A stored retired default address still matches the current default, so a workspace that moved to
// the new default keeps its session; a stored default against a current retired address does not
// match.
bool portal_matches(std::string_view stored, std::string_view current) {
  return stored == current || (stored == kRetiredPortalUrl && current == kDefaultPortalUrl);
}

}  // namespace

std::filesystem::path session_file_path(const std::filesystem::path& settings_path) {
  return settings_sibling_path(settings_path, "session.sqlite");
}

std::expected<void, std::string> save_remembered_session(const AccessStore& access, SessionProtector& protector) {
  // The array is written in the order read_session_tuple expects: user (or null), installation id,
  // portal address, e.g. [{"id":"u1","name":"A","email":"a@b"},"inst1","…"].
  std::string text = "[";
  if (access.user) serialize_user(*access.user, text);
  else text += "null";
  text += ",";
  append_json_string(text, access.settings.installation_id);
  text += ",";
  append_json_string(text, access.settings.config.portal_url);
  text += "]";

  // Only sealed bytes reach the disk; a failed seal returns before the file is opened, so any
  // earlier session stays as it was.
  auto sealed = protector.protect(text);
  if (!sealed) return std::unexpected(std::string(kSessionProtectionFailed));

  const auto path = session_file_path(access.settings_path);
  auto connection = Connection::open_private_file(path);
  if (!connection) return std::unexpected(connection.error().message);
  // Creating the table on every save lets the first save work on a brand-new file.
  if (auto made = connection->execute_batch(kCreateTable); !made) return std::unexpected(made.error().message);
  if (auto written = connection->execute(kWriteRow, Blob{*sealed}); !written) {
    return std::unexpected(written.error().message);
  }
  return {};
}

std::expected<void, std::string> clear_remembered_session(const std::filesystem::path& settings_path) {
  std::error_code ec;
  // With an error_code, remove does not throw, and a file that does not exist just returns false
  // without setting ec, so only a real failure becomes kCannotClearSession.
  std::filesystem::remove(session_file_path(settings_path), ec);
  if (ec) return std::unexpected(std::string(kCannotClearSession));
  return {};
}

std::expected<SessionTuple, std::string> read_session_tuple(std::string_view bytes) {
  JsonPullReader reader(bytes);
  auto kind = reader.peek_value();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != JsonPullReader::Kind::kArray) return std::unexpected(reader.error_here("expected a session array"));
  if (auto began = reader.begin_array(); !began) return std::unexpected(began.error());

  // The count is how many elements were read before the array ended; e.g. [user,"inst1"] ends at
  // the second string, i is 1, and the message reports 2.
  auto too_short = [&](std::size_t count) { return std::unexpected(invalid_length_message(count, "an array of 3 elements")); };
  auto more = reader.next_element(true);
  if (!more) return std::unexpected(more.error());
  if (!*more) return too_short(0);
  auto user = pull_user(reader);
  if (!user) return std::unexpected(user.error());

  std::string texts[2];
  for (std::size_t i = 0; i < 2; ++i) {
    more = reader.next_element(false);
    if (!more) return std::unexpected(more.error());
    if (!*more) return too_short(i + 1);
    auto next = reader.peek_value();
    if (!next) return std::unexpected(next.error());
    if (*next != JsonPullReader::Kind::kString) return std::unexpected(reader.error_here("expected a string"));
    auto text = reader.read_string();
    if (!text) return std::unexpected(text.error());
    texts[i] = std::move(*text);
  }
  if (auto ended = reader.end_array_early(); !ended) return std::unexpected(ended.error());
  if (auto finished = reader.finish(); !finished) return std::unexpected(finished.error());
  return SessionTuple{std::move(*user), std::move(texts[0]), std::move(texts[1])};
}

void restore_remembered_session(AccessStore& access, SessionProtector& protector) {
  const auto path = session_file_path(access.settings_path);
  struct stat st{};
  // A missing session file is the ordinary first-start case and ends the restore before any
  // database is opened.
  if (::stat(path.c_str(), &st) != 0) return;

  std::string sealed;
  {
    auto connection = Connection::open_private_file(path);
    if (!connection) return;
    auto row = connection->find_row(kReadRow);
    // Both a failed query and an empty table end the restore without a message.
    if (!row || !*row) return;
    auto bytes = (*row)->blob(0);
    if (!bytes) return;
    sealed = std::move(*bytes);
  }

  auto plain = protector.unprotect(sealed);
  if (!plain) return;
  auto tuple = read_session_tuple(*plain);
  if (!tuple) return;

  const Saved& saved = access.settings;
  // Any failed check leaves access.user untouched; the owner check also refuses when the settings
  // name no owner.
  if (tuple->installation_id != saved.installation_id) return;
  if (!portal_matches(tuple->portal_url, saved.config.portal_url)) return;
  if (!saved.owner || *saved.owner != tuple->user.id) return;

  access.user = std::move(tuple->user);
  // Addresses can differ here only in the retired-to-default case; saving again stores the current
  // address, and a failure is ignored because the user is already signed in.
  if (tuple->portal_url != saved.config.portal_url) (void)save_remembered_session(access, protector);
}

RestoreSession remembered_session_restorer(SessionProtector& protector) {
  // The protector is captured by reference, so it must outlive every call of the returned hook.
  return [&protector](AccessStore& access) { restore_remembered_session(access, protector); };
}

}  // namespace quillon
