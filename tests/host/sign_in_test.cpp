#include "src/sync/sign_in.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

#include "tests/host/sign_in_test_support.h"

namespace quorvane::sync {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)
using Outcome = framework::Result<std::string>;

// The site that sign_in_url puts at the start of each address below.
constexpr const char* kSite = "https://quorvane-test.example.app";

// A throw-away folder for the redirect files.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sign-in-test-XXXXXX");
    // mkdtemp fills in the six X characters in place and creates the folder, which is why pattern
    // is a mutable string passed through data().
    path_ = ::mkdtemp(pattern.data());
  }
  // Removes the folder and anything left in it, so a failing test leaves no files behind.
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  bool empty() const { return std::filesystem::is_empty(path_); }

 private:
  std::string path_;
};

// What the browser was handed, as a stand-in browser sees it.
struct Opened {
  std::string uri;
  std::string path;
  // Taken from lstat rather than stat, so a symbolic link would show up as a link and fail the
  // S_ISREG check.
  mode_t mode = 0;
  bool owned = false;
  std::string target;  // the address the file redirects to
  std::uint16_t port = 0;
  std::string state;
};

Opened inspect(const std::string& uri) {
  Opened opened{uri};
  // Any other address leaves every field but uri empty, so port stays 0.
  if (!uri.starts_with("file://")) return opened;
  opened.path = uri.substr(7);
  struct stat info {};
  if (::lstat(opened.path.c_str(), &info) == 0) {
    opened.mode = info.st_mode;
    opened.owned = info.st_uid == ::getuid();
  }
  std::ifstream in(opened.path);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch found;
  auto page = text.str();
  if (std::regex_search(page, found, std::regex("http-equiv=refresh content=\"0;url=([^\"]*)\""))) {
    opened.target = std::regex_replace(found[1].str(), std::regex("&amp;"), "&");
  }
  // The state pattern stops at the next &, following the field order port, state, provider, post
  // that sign_in_url produces.
  if (std::regex_search(opened.target, found, std::regex("port=([0-9]+)&state=([^&]*)"))) {
    opened.port = static_cast<std::uint16_t>(std::stoi(found[1].str()));
    opened.state = found[2].str();
  }
  return opened;
}

// A stand-in browser: records what it was handed, and, when told, posts a form back to the
// listener (from a thread of its own, as the listener starts waiting only after the launch).
class Browser {
 public:
  // A non-empty rest makes the browser post a hand-back; the default empty rest stands for a page
  // that never hands back.
  explicit Browser(std::string rest = "") : rest_(std::move(rest)) {}
  // Waits for every pending post, so no posting thread outlives the Browser.
  ~Browser() {
    for (auto& post : posts_) {
      if (post.valid()) post.wait();
    }
  }

  // Called by sign_in_with_browser as the opener, and returning nullopt reports success. The lock
  // guards opened_ because open runs on the sign-in's thread while tests call opened() from their
  // own.
  std::optional<std::string> open(const std::string& uri) {
    std::lock_guard lock(mutex_);
    auto opened = inspect(uri);
    opened_.push_back(opened);
    // A fresh Child stands for the launched browser process, so tests can check that it outlives
    // the sign-in and holds no sockets.
    child_ = std::make_unique<Child>();
    if (!rest_.empty()) {
      // The post runs on its own thread because open must return before the listener starts
      // waiting. It captures copies so the thread never touches opened_.
      posts_.push_back(std::async(std::launch::async, [opened, rest = rest_] {
        return exchange(opened.port, {post("state=" + opened.state + rest)});
      }));
    }
    return std::nullopt;
  }
  SignInSetup setup(const std::string& folder, ListenerTimings timings = short_timings()) {
    return {kSite, folder, [this](const std::string& uri) { return open(uri); }, timings};
  }
  std::vector<Opened> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // A future's get() may be called only once, so each post's reply can be read a single time.
  std::string reply(std::size_t i) { return posts_.at(i).get(); }
  Child& child() { return *child_; }

 private:
  std::string rest_;
  std::mutex mutex_;
  std::vector<Opened> opened_;
  std::vector<std::future<std::string>> posts_;
  std::unique_ptr<Child> child_;
};

TEST(SignIn, AcceptsOnlyTheThreeProviderNamesAndOtherwiseOpensNothing) {
  TempFolder folder;
  const std::pair<std::string, bool> cases[] = {
      {"google", true},  {"github", true},         {"apple", true},
      {"GitHub", false}, {" github", false},       {"github ", false},
      {"", false},       {"microsoft", false},     {std::string("github\0", 7), false},
      {"Apple", false},  {"github&post=0", false},
  };
  // Rejected names include changed letter case, added spaces, an embedded NUL and an appended
  // query piece. For each of them the sign-in must fail with "bad provider" before opening
  // anything.
  for (const auto& [provider, accepted] : cases) {
    EXPECT_EQ(is_accepted_provider(provider), accepted) << provider;
    if (accepted) continue;
    Browser browser;
    auto outcome = sign_in_with_browser(provider, browser.setup(folder.path()));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), "bad provider");
    EXPECT_TRUE(browser.opened().empty());
  }
}

TEST(SignIn, StatesAre22UrlSafeCharactersAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto state = new_sign_in_state();
    ASSERT_TRUE(state.ok());
    // 22 characters of 6 bits hold 132 bits, 4 more than the 128 drawn.
    EXPECT_TRUE(std::regex_match(state.value(), std::regex("[A-Za-z0-9_-]{21}[AQgw]")))
        << state.value();  // 128 bits: the last character carries 2 bits and 4 zero bits
    seen.insert(state.value());
  }
  // All 200 states must be distinct.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(SignIn, TheAddressCarriesItsFourFieldsInOrder) {
  EXPECT_EQ(sign_in_url(kSite, 40123, "AbC-_0123456789abcdefg", "github"),
            "https://quorvane-test.example.app/auth.html?port=40123&state=AbC-_0123456789abcdefg"
            "&provider=github&post=1");
}

TEST(SignIn, TheBrowserOpensAPrivateRedirectAndTheHandBackAnswers) {
  TempFolder folder;
  Browser browser("&rt=refresh-token");
  auto outcome = sign_in_with_browser("github", browser.setup(folder.path()));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome.value(), "refresh-token");
  EXPECT_EQ(browser.reply(0), result_reply(true));

  auto opened = browser.opened();
  ASSERT_EQ(opened.size(), 1u);
  // The browser's command line shows a file, never the port or the state.
  EXPECT_EQ(opened[0].uri.find(opened[0].state), std::string::npos);
  EXPECT_EQ(opened[0].path.rfind(folder.path() + "/", 0), 0u);
  EXPECT_TRUE(S_ISREG(opened[0].mode));
  // Masking with 07777 keeps only the permission bits; 0600 is read and write for the owner alone.
  EXPECT_EQ(opened[0].mode & 07777, 0600u);
  EXPECT_TRUE(opened[0].owned);
  EXPECT_EQ(opened[0].target, sign_in_url(kSite, opened[0].port, opened[0].state, "github"));
  EXPECT_EQ(opened[0].state.size(), 22u);
  // Nothing is left: the file is gone, the port closed, though the browser runs on.
  EXPECT_TRUE(folder.empty());
  EXPECT_TRUE(port_refuses(opened[0].port));
  EXPECT_TRUE(browser.child().running());
  EXPECT_EQ(browser.child().sockets(), 0);
}

TEST(SignIn, APageThatNeverHandsBackEndsCancelledAndLeavesNothing) {
  TempFolder folder;
  Browser browser;
  auto outcome = sign_in_with_browser("apple", browser.setup(folder.path(), short_timings(300ms)));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "cancelled");
  EXPECT_TRUE(folder.empty());
  EXPECT_TRUE(port_refuses(browser.opened().at(0).port));
}

TEST(SignIn, AnOpenerFailureIsTheAnswerAndLeavesNothing) {
  TempFolder folder;
  std::uint16_t port = 0;
  SignInSetup setup{kSite, folder.path(),
                    [&](const std::string& uri) -> std::optional<std::string> {
                      port = inspect(uri).port;
                      return "Failed to find default application for content type ‘text/html’";
                    },
                    short_timings()};
  auto outcome = sign_in_with_browser("google", setup);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "Failed to find default application for content type ‘text/html’");
  EXPECT_TRUE(folder.empty());
  ASSERT_NE(port, 0);
  EXPECT_TRUE(port_refuses(port));
}

TEST(SignIn, ARedirectFileThatCannotBeWrittenFailsWithTheSystemsText) {
  Browser browser;
  // Writing the file fails before the opener is ever called, so opened() stays empty and the error
  // is the system's text for the failure.
  auto outcome = sign_in_with_browser("github", browser.setup("/nonexistent-folder"));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "No such file or directory (os error 2)");
  EXPECT_TRUE(browser.opened().empty());
}

TEST(SignIn, TwoWaitingSignInsHaveTheirOwnPortsAndStates) {
  TempFolder folder;
  Browser first("&rt=first");
  Browser second;  // its page never hands back
  // Both sign-ins run at once in the same folder; the first is answered, while the second waits
  // out its 1 s.
  auto a = std::async(std::launch::async, [&] {
    return sign_in_with_browser("github", first.setup(folder.path(), short_timings(3s)));
  });
  auto b = std::async(std::launch::async, [&] {
    return sign_in_with_browser("google", second.setup(folder.path(), short_timings(1s)));
  });
  auto one = a.get();
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.value(), "first");
  // Checked right after the first returns: the second is still waiting, so one sign-in's hand-back
  // did not end the other.
  EXPECT_EQ(b.wait_for(0ms), std::future_status::timeout);
  auto two = b.get();
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error(), "cancelled");
  auto x = first.opened().at(0);
  auto y = second.opened().at(0);
  EXPECT_NE(x.port, y.port);
  EXPECT_NE(x.state, y.state);
  EXPECT_NE(x.path, y.path);
  EXPECT_TRUE(folder.empty());
}

TEST(SignIn, TheRedirectFileGoesToTheUsersRuntimeFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = runtime ? runtime : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/test-folder", 1);
  // An absolute XDG_RUNTIME_DIR is used as it is; for a relative one the test only checks that
  // some other folder is returned.
  EXPECT_EQ(redirect_folder(), "/run/user/test-folder");
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);
  EXPECT_NE(redirect_folder(), "relative");
  // Puts the variable back so later tests see the environment they started with.
  if (runtime) {
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace quorvane::sync
