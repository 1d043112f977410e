/*
 * Two framework commands for the updater: update_check runs a check and resolves the call with the
 * staged version text or null, and update_install hands the staged installer to a detached process
 * and asks the app to exit. Both use the app's Waiting state; update_check reaches it through
 * check_for_update, while update_install holds its lock for the whole hand-over. Each failure
 * rejects the call with an error text.
 */
#include "src/update/commands.h"

#include <unistd.h>

#include <exception>

#include "src/update/check.h"
#include "src/update/installer.h"
#include "src/update/settings.h"
#include "src/update/waiting.h"

namespace quorvane::update {

void update_check(framework::App& app, framework::CallPtr call) {
  // Exceptions from settings, the check or allocation become rejections, so no exception leaves
  // the command.
  try {
    auto settings = updater_settings(app.config());
    if (!settings.ok()) return call->reject(settings.error());
    auto answer =
        check_for_update(settings.value(), app.config().identity.version, app.state<Waiting>());
    if (!answer.ok()) return call->reject(answer.error());
    // A staged version resolves with its text; no staged version resolves with null.
    if (answer.value()) return call->resolve(*answer.value());
    call->resolve(nullptr);
  } catch (const std::bad_alloc&) {
    call->reject("not enough memory for the update");
  } catch (const std::exception& error) {
    call->reject(error.what());
  } catch (...) {
    call->reject("the update check failed");
  }
}

void update_install(framework::App& app, framework::CallPtr call) {
  auto& waiting = app.state<Waiting>();
  // Held across the hand-over: a check that finishes meanwhile waits and never stores.
  std::lock_guard lock(waiting.lock);
  if (!waiting.staged_update) return call->reject("no update is waiting");
  // The kind comes from the installer's first bytes and picks its file name; unrecognized bytes
  // are refused before anything is written.
  auto kind = installer_kind(waiting.installer_bytes);
  if (!kind) return call->reject("invalid updater binary format");
  auto path = write_installer(waiting.installer_bytes, *kind, temporary_folder());
  if (!path.ok()) return call->reject(path.error());
  auto arguments =
      installer_arguments(waiting.staged_update->install_mode, getpid(), running_program());
  if (auto refused = start_detached(path.value(), arguments)) {
    // A failed start removes the written file and its folder, so nothing is left in the temporary
    // folder.
    remove_installer(path.value());
    return call->reject(*refused);
  }
  // The installer replaces the program and starts it again once this process has ended.
  call->resolve(nullptr);
  app.request_exit(0);
}

}  // namespace quorvane::update
