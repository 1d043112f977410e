#include "src/framework/call.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvane::framework {
namespace {

using nlohmann::json;

void drain_main_context() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// When no thread runs the main loop (before it starts, or once it has ended), an answer given on
// a worker thread waits in the main context; it never reaches the page from the worker.
TEST(CallAnswer, FromAWorkerIsDeliveredOnTheMainThreadOnly) {
  drain_main_context();
  const auto main_thread = std::this_thread::get_id();
  std::thread::id delivered_on;
  int deliveries = 0;
  auto call =
      std::make_unique<Call>("x", json::object(), false, "main", [&](bool ok, const json& value) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(value, 7);
        delivered_on = std::this_thread::get_id();
        ++deliveries;
      });
  std::thread([&call] {
    call->resolve(7);
    call.reset();
  }).join();
  EXPECT_EQ(deliveries, 0);
  drain_main_context();
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(delivered_on, main_thread);
}

// What the responder holds (the page's reply and its script context, in the program) is let go
// on the main thread too, even when the task that answered drops its call after the delivery.
TEST(CallAnswer, TheResponderIsReleasedOnTheMainThread) {
  drain_main_context();
  ASSERT_TRUE(g_main_context_acquire(nullptr));  // as the running main loop holds it
  struct Held {
    std::thread::id* released_on;
    ~Held() { *released_on = std::this_thread::get_id(); }
  };
  std::thread::id released_on;
  bool delivered = false;
  auto call = std::make_unique<Call>("x", json::object(), false, "main",
                                     [held = std::make_shared<Held>(Held{&released_on}),
                                      &delivered](bool, const json&) { delivered = true; });
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false, may_drop = false;
  std::thread task([&] {
    call->resolve(nullptr);
    std::unique_lock lock(mutex);
    answered = true;
    changed.notify_all();
    changed.wait(lock, [&] { return may_drop; });
    call.reset();
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return answered; });
  }
  drain_main_context();
  EXPECT_TRUE(delivered);
  {
    std::lock_guard lock(mutex);
    may_drop = true;
    changed.notify_all();
  }
  task.join();
  g_main_context_release(nullptr);
  EXPECT_EQ(released_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace quorvane::framework
