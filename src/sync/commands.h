// The cloud commands: fb_db, fb_auth and sign_in_web, each a task on a worker thread. Each
// takes its arguments in the command table's order, so the first bad one is the one reported.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "src/framework/app.h"

namespace quorvane::sync {

struct FbDbArgs {
  std::string method;
  std::string path;
  std::string token;
  std::optional<nlohmann::json> body;  // absent and null alike: none
  std::optional<std::string> query;
};
framework::Result<FbDbArgs> take_fb_db_args(const framework::Call& call);

struct FbAuthArgs {
  std::string action;
  nlohmann::json body;  // required, any JSON value but null
};
framework::Result<FbAuthArgs> take_fb_auth_args(const framework::Call& call);

framework::Result<std::string> take_sign_in_web_args(const framework::Call& call);  // provider

void fb_db(framework::App& app, framework::CallPtr call);
void fb_auth(framework::App& app, framework::CallPtr call);
void sign_in_web(framework::App& app, framework::CallPtr call);

}  // namespace quorvane::sync
