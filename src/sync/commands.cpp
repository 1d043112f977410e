/*
 * Turns the three cloud commands' calls into work. Each command reads its arguments from the Call
 * and rejects the call with the first argument error. Otherwise fb_db and fb_auth hand a request
 * builder to answer_cloud_call, and sign_in_web runs the blocking browser sign-in and resolves
 * with its result.
 */
#include "src/sync/commands.h"

#include <exception>

#include "src/framework/launcher.h"
#include "src/sync/cloud_request.h"
#include "src/sync/cloud_send.h"
#include "src/sync/settings.h"
#include "src/sync/sign_in.h"

namespace quorvane::sync {

using framework::Call;
using framework::Result;

Result<FbDbArgs> take_fb_db_args(const Call& call) {
  using R = Result<FbDbArgs>;
  // Fields are moved in only after every argument has been read, so a failure never returns a
  // half-filled FbDbArgs. The read order (method, path, token, body, query) decides which error is
  // reported when several are bad.
  FbDbArgs args;
  auto method = call.text_arg("method");
  if (!method.ok()) return R::failure(method.error());
  auto path = call.text_arg("path");
  if (!path.ok()) return R::failure(path.error());
  auto token = call.text_arg("token");
  if (!token.ok()) return R::failure(token.error());
  auto body = call.optional_json_arg("body");
  if (!body.ok()) return R::failure(body.error());
  auto query = call.optional_text_arg("query");
  if (!query.ok()) return R::failure(query.error());
  args.method = std::move(method.value());
  args.path = std::move(path.value());
  args.token = std::move(token.value());
  args.body = std::move(body.value());
  args.query = std::move(query.value());
  return args;
}

Result<FbAuthArgs> take_fb_auth_args(const Call& call) {
  using R = Result<FbAuthArgs>;
  auto action = call.text_arg("action");
  if (!action.ok()) return R::failure(action.error());
  auto body = call.json_arg("body");
  if (!body.ok()) return R::failure(body.error());
  return FbAuthArgs{std::move(action.value()), std::move(body.value())};
}

Result<std::string> take_sign_in_web_args(const Call& call) { return call.text_arg("provider"); }

void fb_db(framework::App&, framework::CallPtr call) {
  auto args = take_fb_db_args(*call);
  if (!args.ok()) return call->reject(args.error());
  // The lambda captures args by reference and builds the request from whatever settings
  // answer_cloud_call passes to it.
  answer_cloud_call(*call, [&args](const CloudSettings& settings) {
    return fb_db_request(args.value(), settings);
  });
}

void fb_auth(framework::App&, framework::CallPtr call) {
  auto args = take_fb_auth_args(*call);
  if (!args.ok()) return call->reject(args.error());
  answer_cloud_call(*call, [&args](const CloudSettings& settings) {
    return fb_auth_request(args.value(), settings);
  });
}

// Runs in its command task, which waits there for the hand-back (up to 600 seconds).
void sign_in_web(framework::App&, framework::CallPtr call) {
  auto provider = take_sign_in_web_args(*call);
  if (!provider.ok()) return call->reject(provider.error());
  // Any exception from the steps below becomes a rejection: a standard exception gives its own
  // text, anything else a fixed text. Every path through this function ends in reject or resolve.
  try {
    // A provider that is not accepted makes nothing, whatever the settings.
    if (!is_accepted_provider(provider.value())) return call->reject("bad provider");
    auto settings = cloud_settings();
    if (!settings.ok()) return call->reject(settings.error());
    SignInSetup setup{settings.value().sign_in_origin, redirect_folder(),
                      framework::open_with_default_handler, sign_in_timings()};
    // Blocks until the browser hands back a token or the listener's wait runs out; the outcome
    // becomes the resolved value or the rejection text.
    auto outcome = sign_in_with_browser(provider.value(), setup);
    if (!outcome.ok()) return call->reject(outcome.error());
    call->resolve(std::move(outcome.value()));
  } catch (const std::exception& error) {
    call->reject(error.what());
  } catch (...) {
    call->reject("the sign-in failed");
  }
}

}  // namespace quorvane::sync
