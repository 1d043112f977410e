// The master key in the desktop's Secret Service (libsecret): one item of our own schema in
// the user's default collection, created on first use. Nothing here may prompt or wait long:
// a locked or absent default collection is refused rather than unlocked, every prompt the
// service asks for is declined, and every call is cancelled after a few seconds.
#include <libsecret/secret.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "src/secure/key_store.h"

namespace quorvane::secure {

namespace {

using framework::Result;
using Keys = std::vector<SecretBytes>;

constexpr auto kServiceTimeout = std::chrono::seconds(4);
constexpr const char* kLabel = "Quorvane master key";
constexpr const char* kApplication = "dev.quorvane.desktop";

const SecretSchema* master_key_schema() {
  // Matched by name as well as attributes (SECRET_SCHEMA_NONE), so no other program's item fits.
  static const SecretSchema schema = {
      "dev.quorvane.desktop.MasterKey",
      SECRET_SCHEMA_NONE,
      {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// --- A Secret Service proxy that declines every prompt -------------------------------------
// The service answers an operation that needs the person (unlocking, a new collection) with a
// prompt; libsecret would then show the system's dialog. Ours fails instead.

using NoPromptService = SecretService;
using NoPromptServiceClass = SecretServiceClass;

GVariant* decline_prompt_sync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*,
                              GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "prompt declined");
  return nullptr;
}

void decline_prompt_async(SecretService* self, SecretPrompt*, const GVariantType*,
                          GCancellable* cancellable, GAsyncReadyCallback callback,
                          gpointer user_data) {
  GTask* task = g_task_new(self, cancellable, callback, user_data);
  g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "prompt declined");
  g_object_unref(task);
}

GVariant* decline_prompt_finish(SecretService*, GAsyncResult* result, GError** error) {
  return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

void no_prompt_service_class_init(gpointer klass, gpointer) {
  auto* service_class = static_cast<SecretServiceClass*>(klass);
  service_class->prompt_sync = decline_prompt_sync;
  service_class->prompt_async = decline_prompt_async;
  service_class->prompt_finish = decline_prompt_finish;
}

GType no_prompt_service_type() {
  static const GType type = g_type_register_static_simple(
      SECRET_TYPE_SERVICE, "QuorvaneNoPromptSecretService", sizeof(NoPromptServiceClass),
      no_prompt_service_class_init, sizeof(NoPromptService), nullptr, GTypeFlags{});
  return type;
}

// --- Bounded waits --------------------------------------------------------------------------

// Cancels `cancellable` when the deadline passes before the deadline object is destroyed.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, std::chrono::milliseconds limit)
      : watcher_([this, cancellable, limit] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            g_cancellable_cancel(cancellable);
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watcher_;  // last: starts once the members above exist
};

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectDeleter<T>>;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct AttributesFree {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

std::unique_ptr<GHashTable, AttributesFree> attributes() {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("application"), const_cast<char*>(kApplication));
  return std::unique_ptr<GHashTable, AttributesFree>(table);
}

// The unlocked default collection, or an error text.
Result<Owned<SecretCollection>> default_collection(SecretService* service, GCancellable* cancel) {
  using R = Result<Owned<SecretCollection>>;
  GError* raw_error = nullptr;
  Owned<SecretCollection> collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancel, &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (error) return R::failure(error->message);
  if (!collection) return R::failure("no default collection");
  if (secret_collection_get_locked(collection.get()))
    return R::failure("the default collection is locked");
  return collection;
}

// The master keys in `collection`, oldest first (so concurrent creators agree on the first).
Result<Keys> find_keys(SecretCollection* collection, GCancellable* cancel) {
  GError* raw_error = nullptr;
  // No SECRET_SEARCH_UNLOCK: a locked item is skipped, never unlocked.
  ItemList items(secret_collection_search_sync(
      collection, master_key_schema(), attributes().get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), cancel,
      &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (error) return Result<Keys>::failure(error->message);
  std::vector<SecretItem*> found;
  for (GList* node = items.get(); node; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    if (!secret_item_get_locked(item)) found.push_back(item);
  }
  std::stable_sort(found.begin(), found.end(), [](SecretItem* a, SecretItem* b) {
    auto ca = secret_item_get_created(a), cb = secret_item_get_created(b);
    if (ca != cb) return ca < cb;
    return std::string_view(g_dbus_proxy_get_object_path(G_DBUS_PROXY(a))) <
           std::string_view(g_dbus_proxy_get_object_path(G_DBUS_PROXY(b)));
  });
  Keys keys;
  for (SecretItem* item : found) {
    SecretValue* value = secret_item_get_secret(item);  // transfer full; lives in wiped memory
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    if (bytes && length == kMasterKeySize) {
      keys.emplace_back(std::span(reinterpret_cast<const std::uint8_t*>(bytes), length));
    }
    secret_value_unref(value);
  }
  return keys;
}

std::optional<std::string> create_key(SecretCollection* collection, GCancellable* cancel) {
  SecretBytes key(kMasterKeySize);
  randombytes_buf(key.data(), key.size());
  SecretValue* value =
      secret_value_new(reinterpret_cast<const gchar*>(key.data()), static_cast<gssize>(key.size()),
                       "application/octet-stream");
  GError* raw_error = nullptr;
  // No SECRET_ITEM_CREATE_REPLACE: an existing key is never overwritten.
  Owned<SecretItem> item(secret_item_create_sync(collection, master_key_schema(),
                                                 attributes().get(), kLabel, value,
                                                 SECRET_ITEM_CREATE_NONE, cancel, &raw_error));
  secret_value_unref(value);
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (error) return std::string(error->message);
  if (!item) return std::string("the key was not stored");
  return std::nullopt;
}

class SecretServiceKeyStore : public KeyStore {
 public:
  Result<Keys> master_keys(KeyUse use) override {
    Owned<GCancellable> cancel(g_cancellable_new());
    Deadline deadline(cancel.get(), kServiceTimeout);
    GError* raw_error = nullptr;
    // A connection of our own (not libsecret's shared one), so that our prompt handling applies.
    Owned<SecretService> service(secret_service_open_sync(
        no_prompt_service_type(), nullptr, SECRET_SERVICE_OPEN_SESSION, cancel.get(), &raw_error));
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    if (error || !service)
      return Result<Keys>::failure(error ? error->message : "no Secret Service");
    auto collection = default_collection(service.get(), cancel.get());
    if (!collection.ok()) return Result<Keys>::failure(collection.error());
    auto keys = find_keys(collection.value().get(), cancel.get());
    if (!keys.ok() || !keys.value().empty() || use == KeyUse::kOpen) return keys;
    if (auto failed = create_key(collection.value().get(), cancel.get())) {
      return Result<Keys>::failure(*failed);
    }
    return find_keys(collection.value().get(), cancel.get());
  }
};

}  // namespace

std::unique_ptr<KeyStore> secret_service_key_store() {
  return std::make_unique<SecretServiceKeyStore>();
}

}  // namespace quorvane::secure
