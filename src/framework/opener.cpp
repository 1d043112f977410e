// The URL opener: opener|open_url {url} hands a URL to the desktop's default handler for its
// scheme, but only when the whole URL matches the permission set's URL scope ("https://*",
// "mailto:*"); anything else is refused here, whatever the page-side script did.
#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/launcher.h"

namespace quorvane::framework {

namespace {

class OpenerFacility : public Facility {
 public:
  std::string_view name() const override { return "opener"; }
  std::optional<std::string> setup(App&) override { return std::nullopt; }
  void add_operations(OperationTable& table) override {
    table.add("opener|open_url", {RunOn::kMainThread, [](App& app, CallPtr call) {
                                    auto url = call->text_arg("url");
                                    if (!url.ok()) return call->reject(url.error());
                                    // The text checked is the text opened: no zero byte may cut it
                                    // short.
                                    if (url.value().find('\0') != std::string::npos ||
                                        !app.config().permissions.url_in_scope(url.value())) {
                                      return call->reject("Not allowed to open url " + url.value());
                                    }
                                    if (auto error = open_with_default_handler(url.value())) {
                                      return call->reject(*error);
                                    }
                                    call->resolve(nullptr);
                                  }});
  }
};

}  // namespace

std::unique_ptr<Facility> opener_facility() { return std::make_unique<OpenerFacility>(); }

}  // namespace quorvane::framework
