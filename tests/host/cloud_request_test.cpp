// The cloud commands' requests, prepared without the network: the document proxy's guard with
// every refusal text, the URLs, headers and bodies, and the form encoder.
#include "src/sync/cloud_request.h"

#include <gtest/gtest.h>

namespace quorvane::sync {
namespace {

using json = nlohmann::json;

// Starts from the build's configured settings and sets the service addresses, the project and a
// 39-character key, so the expected URLs below can be written out in full.
CloudSettings settings() {
  CloudSettings s = configured_cloud_settings();
  s.documents_url = "https://docs.example";
  s.token_url = "https://token.example";
  s.identity_url = "https://id.example";
  s.project_id = "proj";
  s.api_key = std::string(39, 'K');
  return s;
}

// The prefix fb_db_request puts before every path, built from documents_url and the project
// "proj".
const std::string kRoot = "https://docs.example/v1/projects/proj/databases/(default)/documents/";

// Args with the token "tok" and no body; the query is absent unless one is given.
FbDbArgs db(std::string method, std::string path, std::optional<std::string> query = {}) {
  return {std::move(method), std::move(path), "tok", std::nullopt, std::move(query)};
}

// As the table shows, a path must start under users, usernames, profiles or avatars, with segments
// of letters, digits, - and _ only. A query may hold letters, digits and = & . % + / _, but not
// space, colon, comma, #, CR, LF or ~. The methods GET and PATCH must be upper case, and DELETE is
// allowed only under usernames.
TEST(CloudGuard, RefusesWithTheFirstFaultInPathQueryMethodOrder) {
  struct Case {
    FbDbArgs args;
    const char* refusal;  // nullptr: allowed
  } cases[] = {
      {db("GET", "users/U1/records"), nullptr},
      {db("GET", "users/"), nullptr},
      {db("PATCH", "usernames/alice"), nullptr},
      {db("GET", "profiles/U1"), nullptr},
      {db("PATCH", "avatars/U1"), nullptr},
      {db("DELETE", "usernames/alice"), nullptr},
      {db("GET", "users/U_1-x/records/r_1-2"), nullptr},
      // paths
      {db("GET", "Users/U1"), "bad path"},
      {db("GET", "usernames"), "bad path"},
      {db("GET", "/users/U1"), "bad path"},
      {db("GET", "groups/U1"), "bad path"},
      {db("GET", ""), "bad path"},
      {db("GET", "users/U1/../../profiles/U2"), "bad path"},
      {db("GET", "users/.."), "bad path"},
      {db("GET", "users/U1.json"), "bad path"},
      {db("GET", "users/U%2F1"), "bad path"},
      {db("GET", "users/U 1"), "bad path"},
      {db("GET", "users/Ü1"), "bad path"},
      {db("GET", "users/U1?x=1"), "bad path"},
      {db("GET", "users/U1#x"), "bad path"},
      {db("GET", "users/U1\r\nX-Injected: yes"), "bad path"},
      // queries
      {db("GET", "users/U1/records", "pageSize=300&pageToken=%2B%2F8%3D"), nullptr},
      {db("PATCH", "users/U1", "updateMask.fieldPaths=a&updateMask.fieldPaths=b_c"), nullptr},
      {db("PATCH", "usernames/a", "currentDocument.exists=false"), nullptr},
      {db("GET", "users/U1", "a+b/c"), nullptr},
      {db("GET", "users/U1", ""), nullptr},
      {db("GET", "users/U1", "a b"), "bad query"},
      {db("GET", "users/U1", "a:b"), "bad query"},
      {db("GET", "users/U1", "a,b"), "bad query"},
      {db("GET", "users/U1", "a#b"), "bad query"},
      {db("GET", "users/U1", "a=b\r\nHost: x"), "bad query"},
      {db("GET", "users/U1", "pageToken=abc~"), "bad query"},
      // methods
      {db("get", "users/U1"), "bad method"},
      {db("Patch", "users/U1"), "bad method"},
      {db("PUT", "users/U1"), "bad method"},
      {db("POST", "users/U1"), "bad method"},
      {db("", "users/U1"), "bad method"},
      {db("DELETE", "profiles/U1"), "bad method"},
      {db("DELETE", "users/U1"), "bad method"},
      {db("DELETE", "avatars/U1"), "bad method"},
      {db("delete", "usernames/a"), "bad method"},
      // several faults: the first in path, query, method order
      {db("PUT", "groups/x", "a b"), "bad path"},
      {db("PUT", "users/U1", "a b"), "bad query"},
  };
  // A refused case must give its text exactly, and an allowed one must keep the method unchanged;
  // `what` names the case in every failure message.
  for (const auto& c : cases) {
    auto request = fb_db_request(c.args, settings());
    std::string what = c.args.method + " " + c.args.path + " ? " + c.args.query.value_or("-");
    if (c.refusal) {
      ASSERT_FALSE(request.ok()) << what;
      EXPECT_EQ(request.error(), c.refusal) << what;
    } else {
      ASSERT_TRUE(request.ok()) << what << ": " << request.error();
      EXPECT_EQ(request.value().method, c.args.method) << what;
    }
  }
}

TEST(CloudGuard, BuildsTheUrlTheBearerHeaderAndTheBody) {
  auto plain = fb_db_request(db("GET", "users/U1/records"), settings());
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value().url, kRoot + "users/U1/records");  // no "?" without a query
  // With no body, the bearer header is the only one.
  EXPECT_EQ(plain.value().headers,
            (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer tok"}}));
  EXPECT_EQ(plain.value().body, std::nullopt);
  EXPECT_FALSE(plain.value().unbuildable);

  // An empty query is dropped like an absent one, so the URL gets no trailing "?".
  auto empty_query = fb_db_request(db("GET", "users/U1", ""), settings());
  EXPECT_EQ(empty_query.value().url, kRoot + "users/U1");
  auto queried = fb_db_request(db("GET", "users/U1/records", "pageSize=300"), settings());
  EXPECT_EQ(queried.value().url, kRoot + "users/U1/records?pageSize=300");

  // A body goes with any method, as compact JSON; a null body is none.
  auto get_with_body = db("GET", "users/U1");
  get_with_body.body = json{{"fields", {{"a", {{"integerValue", "1"}}}}}};
  auto sent = fb_db_request(get_with_body, settings());
  EXPECT_EQ(sent.value().body, R"({"fields":{"a":{"integerValue":"1"}}})");
  // The Content-Type header comes after Authorization when a body is sent, so back() reads it.
  EXPECT_EQ(sent.value().headers.back(),
            (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
  auto null_body = db("PATCH", "users/U1");
  null_body.body = json(nullptr);
  EXPECT_EQ(fb_db_request(null_body, settings()).value().body, std::nullopt);
  // A JSON null body adds no Content-Type, leaving the Authorization header alone.
  EXPECT_EQ(fb_db_request(null_body, settings()).value().headers.size(), 1u);
}

TEST(CloudGuard, ATokenThatCouldEndItsHeaderLineLeavesTheRequestUnbuildable) {
  const std::string tokens[] = {"a\r\nX-Injected: yes", "a\nb", "a\rb", "a\x01", "a\x7f",
                                std::string("\0x", 2)};
  // Each token holds CR, LF, another control byte, DEL or NUL; the request is still ok, but it is
  // marked unbuildable rather than refused.
  for (const auto& token : tokens) {
    auto args = db("GET", "users/U1");
    args.token = token;
    auto request = fb_db_request(args, settings());
    ASSERT_TRUE(request.ok());
    EXPECT_TRUE(request.value().unbuildable) << args.token;
  }
  auto tab = db("GET", "users/U1");
  // A tab and bytes outside ASCII do not mark the request unbuildable.
  tab.token = "a\tb-é";
  EXPECT_FALSE(fb_db_request(tab, settings()).value().unbuildable);
}

// only_allowed_chars accepts ASCII letters and digits plus the characters listed in its second
// argument. Empty text passes, while bytes outside ASCII and NUL fail.
TEST(CloudGuard, OnlyAllowedChars) {
  EXPECT_TRUE(only_allowed_chars("", ""));
  EXPECT_TRUE(only_allowed_chars("", "-"));
  EXPECT_TRUE(only_allowed_chars("a-b", "-"));
  EXPECT_FALSE(only_allowed_chars("a_b", "-"));
  EXPECT_TRUE(only_allowed_chars("AZaz09", ""));
  EXPECT_FALSE(only_allowed_chars("é", "-"));
  EXPECT_FALSE(only_allowed_chars(std::string("a\0b", 3), "-"));
}

// form_encode keeps letters, digits and * - . _, turns a space into +, and writes every other byte
// as % with two capital hex digits; é is two UTF-8 bytes, so it becomes %C3%A9.
TEST(CloudForm, EncodesAsTheFormEncodingDefines) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a+b/c=d e~*!'()é", "a%2Bb%2Fc%3Dd+e%7E*%21%27%28%29%C3%A9"},
      {"\r\n&=%", "%0D%0A%26%3D%25"},
      {"\xff", "%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_encode(c.in), c.out) << c.in;
}

TEST(CloudAuth, RefreshAndLookupRequests) {
  // refresh posts a form to token_url/v1/token with the key as a query parameter. The token is
  // form-encoded, so "a+b/c=" becomes a%2Bb%2Fc%3D.
  auto refresh = fb_auth_request({"refresh", {{"refresh_token", "a+b/c="}}}, settings());
  ASSERT_TRUE(refresh.ok());
  EXPECT_EQ(refresh.value().method, "POST");
  EXPECT_EQ(refresh.value().url, "https://token.example/v1/token?key=" + std::string(39, 'K'));
  EXPECT_EQ(refresh.value().body, "grant_type=refresh_token&refresh_token=a%2Bb%2Fc%3D");
  EXPECT_EQ(refresh.value().headers, (std::vector<std::pair<std::string, std::string>>{
                                         {"Content-Type", "application/x-www-form-urlencoded"}}));

  // No text token: an empty value.
  for (const json& body : {json::object(), json{{"refresh_token", 5}}, json(nullptr),
                           json::array({"x"}), json{{"refresh_token", nullptr}}}) {
    EXPECT_EQ(fb_auth_request({"refresh", body}, settings()).value().body,
              "grant_type=refresh_token&refresh_token=")
        << body;
  }

  // lookup posts its whole body as compact JSON to the accounts:lookup address under identity_url,
  // so a null body goes out as the text "null".
  auto lookup = fb_auth_request({"lookup", {{"idToken", "T"}}}, settings());
  EXPECT_EQ(lookup.value().url,
            "https://id.example/v1/accounts:lookup?key=" + std::string(39, 'K'));
  EXPECT_EQ(lookup.value().body, R"({"idToken":"T"})");
  EXPECT_EQ(
      lookup.value().headers,
      (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
  EXPECT_EQ(fb_auth_request({"lookup", json(nullptr)}, settings()).value().body, "null");

  // Action names must match exactly: another case, a trailing space, an empty name or an unknown
  // one all get the same refusal text.
  for (const char* action : {"Refresh", "LOOKUP", "signUp", "", "lookup "}) {
    auto refused = fb_auth_request({action, json::object()}, settings());
    ASSERT_FALSE(refused.ok()) << action;
    EXPECT_EQ(refused.error(), "unknown action");
  }
}

}  // namespace
}  // namespace quorvane::sync
