// The Secret Service half of the session key store. Only items of unlocked collections are read or
// written, so the user is never asked to unlock a keyring on the program's behalf.
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <openssl/crypto.h>

#include "aes_session_protector.h"

namespace quillon {
namespace {

// One string attribute, purpose; the entry with a null name ends the attribute list.
const SecretSchema* key_schema() {
  static const SecretSchema schema = {
      "com.corvane.quillon.SessionKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

constexpr const char* kPurpose = "remembered-session";

// GDBus would otherwise try to start a bus of its own (autolaunch) on a machine that has none.
bool session_bus_present() {
  // A non-empty bus address counts as a bus, as does a socket at $XDG_RUNTIME_DIR/bus when that
  // folder is absolute; anything else means no bus.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && address[0] != '\0') return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    struct stat st{};
    std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  }
  return false;
}

// Stores the key as lowercase hex, two characters per byte, so 32 key bytes become 64 characters;
// byte 0xa7 becomes "a7".
std::string to_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Accepts only the lowercase digits that to_hex writes; "a7" gives 10 * 16 + 7 = 167, while an odd
// length or "A7" gives nullopt.
std::optional<std::string> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = value(text[i]);
    int lo = value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// Runs a blocking libsecret call on its own thread and stops waiting after the limit; the call is
// then cancelled and its thread finishes on its own, holding only the shared state.
template <class R, class Fn>
std::optional<R> within(std::chrono::milliseconds limit, Fn fn) {
  // Owned through a shared_ptr by both the caller and the worker, so whichever finishes last frees
  // it and its cancellable.
  struct Shared {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::optional<R> result;
    GCancellable* cancellable = g_cancellable_new();
    ~Shared() { g_object_unref(cancellable); }
  };
  auto shared = std::make_shared<Shared>();
  // fn and the shared state are copied into the thread, so they stay valid after within returns
  // early.
  std::thread([shared, fn] {
    std::optional<R> result = fn(shared->cancellable);
    std::lock_guard lock(shared->mutex);
    shared->result = std::move(result);
    shared->done = true;
    shared->done_cv.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  // The predicate guards against spurious wakeups; on time-out the worker's later result is
  // dropped unread.
  if (!shared->done_cv.wait_for(lock, limit, [&] { return shared->done; })) {
    g_cancellable_cancel(shared->cancellable);
    return std::nullopt;
  }
  // For load the lambda always returns an engaged outer optional, so an empty outer value there
  // means only a time-out.
  return std::move(shared->result);
}

GHashTable* key_attributes() {
  // The table borrows static strings and has no free functions, so unref frees only the table
  // itself.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("purpose"), const_cast<char*>(kPurpose));
  return attributes;
}

// Answers the key text, "" when no unlocked item holds one, or nullopt when the service failed.
std::optional<std::string> lookup(GCancellable* cancellable) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
  if (service == nullptr) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GHashTable* attributes = key_attributes();
  // Secrets are loaded during the search, so each unlocked item already carries its value.
  GList* items = secret_service_search_sync(service, key_schema(), attributes, SECRET_SEARCH_LOAD_SECRETS, cancellable, &error);
  g_hash_table_unref(attributes);
  std::optional<std::string> result;
  if (error != nullptr) {
    g_clear_error(&error);
  } else {
    result = std::string();
    for (GList* it = items; it != nullptr; it = it->next) {
      auto* item = static_cast<SecretItem*>(it->data);
      // Locked items are skipped, so no unlock prompt appears; the first unlocked item with a
      // secret ends the loop, and its text replaces the empty answer.
      if (secret_item_get_locked(item)) continue;
      SecretValue* value = secret_item_get_secret(item);
      if (value == nullptr) continue;
      gsize length = 0;
      const gchar* text = secret_value_get(value, &length);
      if (text != nullptr) result = std::string(text, length);
      secret_value_unref(value);
      break;
    }
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
  return result;
}

bool create(GCancellable* cancellable, const std::string& text) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
  if (service == nullptr) {
    g_clear_error(&error);
    return false;
  }
  // Only the default collection is written, and only when it is unlocked; otherwise ok stays false
  // and no prompt appears.
  SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
  bool ok = false;
  if (collection != nullptr && !secret_collection_get_locked(collection)) {
    GHashTable* attributes = key_attributes();
    SecretValue* value = secret_value_new(text.c_str(), static_cast<gssize>(text.size()), "text/plain");
    SecretItem* item = secret_item_create_sync(collection, key_schema(), attributes, "Corvane Quillon offline session key", value,
                                               SECRET_ITEM_CREATE_NONE, cancellable, &error);
    ok = item != nullptr;
    if (item != nullptr) g_object_unref(item);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
  }
  g_clear_error(&error);
  if (collection != nullptr) g_object_unref(collection);
  g_object_unref(service);
  return ok;
}

class SecretServiceVault final : public SessionKeyVault {
 public:
  explicit SecretServiceVault(std::chrono::milliseconds limit) : limit_(limit) {}

  std::optional<SessionKey> load() override {
    if (!session_bus_present()) return std::nullopt;
    auto text = within<std::optional<std::string>>(limit_, [](GCancellable* c) { return std::optional(lookup(c)); });
    // No answer in time and a failed service both give nullopt, which vault_key treats as an
    // unusable vault.
    if (!text || !*text) return std::nullopt;
    // An empty text means the store answered but holds no key, the one case in which vault_key may
    // create a key.
    if ((*text)->empty()) return SessionKey();
    // A text that is not valid lowercase hex gives nullopt; a wrong decoded length is rejected
    // later by vault_key.
    auto key = from_hex(**text);
    OPENSSL_cleanse((*text)->data(), (*text)->size());
    if (!key) return std::nullopt;
    return key;
  }

  bool store(const SessionKey& key) override {
    if (!session_bus_present()) return false;
    std::string text = to_hex(key);
    // A time-out counts as a failed store.
    auto ok = within<bool>(limit_, [text](GCancellable* c) { return std::optional(create(c, text)); });
    OPENSSL_cleanse(text.data(), text.size());
    return ok.value_or(false);
  }

 private:
  std::chrono::milliseconds limit_;
};

}  // namespace

// Each load and store of the returned vault gives up after time_limit.
std::unique_ptr<SessionKeyVault> make_secret_service_vault(std::chrono::milliseconds time_limit) {
  return std::make_unique<SecretServiceVault>(time_limit);
}

}  // namespace quillon
