# The body of Quorvane's self-contained installer. scripts/make-release puts a header of
# settings in front of it (VERSION, PAYLOAD_LINE, PAYLOAD_SHA256, RELAUNCH_ARGS,
# LIBRARY_PACKAGES, BUILT_ON) and the program after it, as a gzip'd tar from line PAYLOAD_LINE.
#
#   ./quorvane-VERSION-linux-x86_64.run [--prefix DIR]               install or upgrade, for you
#   ./quorvane-VERSION-linux-x86_64.run --uninstall [--prefix DIR]   remove what it installed
#   quorvane-installer --quiet --wait-pid PID --relaunch PATH         the updater's hand-over
#
# What it installs (the prefix is ~/.local unless given; the menu's data folder is
# $XDG_DATA_HOME, or PREFIX/share when a prefix is given):
#   PREFIX/lib/quorvane/quorvane                         the program
#   PREFIX/bin/quorvane                                  a link to it
#   DATA/applications/dev.quorvane.desktop.desktop       the menu's entry
#   DATA/icons/hicolor/NxN/apps/dev.quorvane.desktop.png its icons
# The vault and preferences (DATA/dev.quorvane.desktop/), the keyring item and the
# start-at-login entry belong to the person and are never touched.
set -u
umask 022

APP_ID=dev.quorvane.desktop
ICON_SIZES='16 24 32 48 64 128 256'

mode=person        # person, or update (started by the updater with --relaunch)
quiet=0
uninstall=0
prefix=''
wait_pid=''
relaunch=''
work=''
relaunch_at_exit=0 # set once the program has ended: whatever happens then, it is started again

say() { [ "$quiet" = 1 ] || printf '%s\n' "$*"; }
fail() {
  printf 'Quorvane installer: %s\n' "$*" >&2
  exit 1
}

usage() {
  cat <<EOF
Quorvane $VERSION installer for Linux (x86-64)

  $0 [--prefix DIR]              install Quorvane for you (or upgrade it in place)
  $0 --uninstall [--prefix DIR]  remove it again; your vault and settings stay

Without --prefix the program goes to ~/.local and the menu entry to your data folder
(\$XDG_DATA_HOME, or ~/.local/share).
EOF
}

# Whether process $1 runs (a zombie has ended).
running() {
  [ -r "/proc/$1/stat" ] || return 1
  read -r stat <"/proc/$1/stat" 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# The processes whose parent is $1 (the web engine's helpers of a running program).
children_of() {
  for file in /proc/[0-9]*/stat; do
    read -r stat <"$file" 2>/dev/null || continue
    stat=${stat##*) }
    stat=${stat#* }
    [ "${stat%% *}" = "$1" ] || continue
    file=${file#/proc/}
    printf '%s\n' "${file%/stat}"
  done
}

# Waits until process $1 has ended (a minute at most), then a little for its helpers.
wait_for_end() {
  helpers=$(children_of "$1")
  tries=0
  while running "$1"; do
    tries=$((tries + 1))
    [ "$tries" -le 600 ] || return 1
    sleep 0.1
  done
  for helper in $helpers; do
    tries=0
    while running "$helper" && [ "$tries" -lt 50 ]; do
      tries=$((tries + 1))
      sleep 0.1
    done
  done
  return 0
}

# Puts $1 at $2 with mode $3 in one step: a copy beside the target, flushed, then renamed over
# it. A failure at any point leaves the target as it was.
replace_file() {
  temporary=$(mktemp "$(dirname "$2")/.quorvane-new.XXXXXX" 2>/dev/null) || return 1
  if cp "$1" "$temporary" && chmod "$3" "$temporary" && sync "$temporary" && mv -f "$temporary" "$2"; then
    return 0
  fi
  rm -f "$temporary"
  return 1
}

# The Debian package that holds library $1, from the table made with the program.
package_of() {
  printf '%s\n' "$LIBRARY_PACKAGES" | awk -v soname="$1" '$1 == soname { print $2; exit }'
}

# Checks that this system has every library program $1 needs; says which packages to install
# when it has not.
check_libraries() {
  if ! command -v ldd >/dev/null 2>&1; then
    say "Note: ldd is missing, so the libraries Quorvane needs were not checked."
    return 0
  fi
  report=$(LC_ALL=C ldd "$1" 2>&1)
  missing=$(printf '%s\n' "$report" | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found.*/\1/p' | sort -u)
  too_old=$(printf '%s\n' "$report" | sed -n "s/.*version \`\\([^']*\\)' not found.*/\\1/p" | sort -u)
  [ -z "$missing$too_old" ] && return 0
  if [ -n "$missing" ]; then
    packages='' unknown=''
    for soname in $missing; do
      package=$(package_of "$soname")
      if [ -n "$package" ]; then packages="$packages $package"; else unknown="$unknown $soname"; fi
    done
    printf 'Quorvane installer: this system lacks libraries Quorvane needs: %s.\n' \
      "$(printf '%s' "$missing" | tr '\n' ' ' | sed 's/ $//; s/ /, /g')" >&2
    if [ -n "$packages" ]; then
      # shellcheck disable=SC2086 # one package name a word
      packages=$(printf '%s\n' $packages | sort -u | tr '\n' ' ')
      printf 'Install them with:\n  sudo apt-get install %s\nthen run this installer again.\n' \
        "${packages% }" >&2
    fi
    [ -z "$unknown" ] || printf 'No Debian package is known here for:%s.\n' "$unknown" >&2
  fi
  if [ -n "$too_old" ]; then
    printf 'Quorvane installer: this system'"'"'s libraries are older than Quorvane needs (%s); it was built on %s.\n' \
      "$(printf '%s' "$too_old" | tr '\n' ' ' | sed 's/ $//; s/ /, /g')" "$BUILT_ON" >&2
  fi
  return 1
}

# The Exec value for program path $1, quoted and escaped as desktop entries want.
exec_value() {
  value=$1
  case $value in
    *[!A-Za-z0-9/._+,:@=-]*) value="\"$(printf '%s' "$value" | sed 's/[\\"`$]/\\&/g')\"" ;;
  esac
  printf '%s' "$value" | sed -e 's/%/%%/g' -e 's/\\/\\\\/g'
}

# Writes the menu's entry and the icons into data folder $1 for program $2.
install_menu_entry() {
  for size in $ICON_SIZES; do
    folder="$1/icons/hicolor/${size}x${size}/apps"
    mkdir -p "$folder" && replace_file "$work/icons/${size}x${size}.png" "$folder/$APP_ID.png" 0644 ||
      return 1
  done
  mkdir -p "$1/applications" || return 1
  cat >"$work/entry" <<EOF
[Desktop Entry]
Type=Application
Version=1.4
Name=Quorvane
GenericName=Authenticator
Comment=Privacy-focused TOTP authenticator
Exec=$(exec_value "$2")
Icon=$APP_ID
Terminal=false
Categories=Utility;
Keywords=2FA;TOTP;OTP;two-factor;authenticator;codes;
StartupNotify=true
StartupWMClass=Quorvane
EOF
  replace_file "$work/entry" "$1/applications/$APP_ID.desktop" 0644 || return 1
  refresh_menu "$1"
}

# Lets the desktop see the change: the menu's cache where the tool exists, and the icon
# theme's folder time, which icon caches compare.
refresh_menu() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$1/applications" 2>/dev/null || true
  fi
  [ -d "$1/icons/hicolor" ] && touch "$1/icons/hicolor" 2>/dev/null
  return 0
}

# Sets prefix, data and program_dir for --prefix or the person's defaults.
locate() {
  if [ -n "$prefix" ]; then
    case $prefix in /*) ;; *) prefix="$(pwd)/$prefix" ;; esac
    data="$prefix/share"
  else
    [ -n "${HOME:-}" ] || fail "HOME is not set; give the folder with --prefix DIR"
    prefix="$HOME/.local"
    data=${XDG_DATA_HOME:-}
    case $data in /*) ;; *) data="$HOME/.local/share" ;; esac
  fi
  program_dir="$prefix/lib/quorvane"
  case $prefix$data in *'
'*) fail "the install folder's path holds a line break" ;; esac
}

unpack() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-install-XXXXXX") || fail "cannot make a temporary folder"
  tail -n +"$PAYLOAD_LINE" "$0" >"$work/payload" || fail "cannot read the installer"
  sum=$(sha256sum "$work/payload") || fail "cannot read the installer"
  [ "${sum%% *}" = "$PAYLOAD_SHA256" ] ||
    fail "this installer is damaged (its contents do not match); download it again"
  tar -xzf "$work/payload" -C "$work" --no-same-owner || fail "cannot unpack the installer"
  rm -f "$work/payload"
}

install_for_person() {
  locate
  say "Installing Quorvane $VERSION…"
  check_libraries "$work/quorvane" || exit 1
  mkdir -p "$program_dir" "$prefix/bin" || fail "cannot create $program_dir"
  replace_file "$work/quorvane" "$program_dir/quorvane" 0755 || fail "cannot write $program_dir/quorvane"
  if [ ! -e "$prefix/bin/quorvane" ] || [ -L "$prefix/bin/quorvane" ]; then
    ln -sfn ../lib/quorvane/quorvane "$prefix/bin/quorvane" || fail "cannot link $prefix/bin/quorvane"
  fi
  install_menu_entry "$data" "$program_dir/quorvane" || fail "cannot write the menu entry under $data"
  printf '%s\n' "$data" >"$work/data-folder"
  replace_file "$work/data-folder" "$program_dir/data-folder" 0644 || fail "cannot write $program_dir/data-folder"
  say "Quorvane $VERSION is installed: $program_dir/quorvane"
  say "Start it from your desktop's menu, or with $prefix/bin/quorvane."
}

uninstall_for_person() {
  locate
  if [ -r "$program_dir/data-folder" ]; then
    read -r recorded <"$program_dir/data-folder"
    case $recorded in /*) data=$recorded ;; esac
  fi
  [ -e "$program_dir/quorvane" ] || [ -e "$data/applications/$APP_ID.desktop" ] ||
    fail "Quorvane is not installed under $prefix"
  rm -f "$data/applications/$APP_ID.desktop" || fail "cannot remove the menu entry"
  for size in $ICON_SIZES; do rm -f "$data/icons/hicolor/${size}x${size}/apps/$APP_ID.png"; done
  if [ -L "$prefix/bin/quorvane" ] && [ "$(readlink "$prefix/bin/quorvane")" = ../lib/quorvane/quorvane ]; then
    rm -f "$prefix/bin/quorvane"
  fi
  rm -f "$program_dir/quorvane" "$program_dir/data-folder" || fail "cannot remove $program_dir/quorvane"
  rmdir "$program_dir" 2>/dev/null
  refresh_menu "$data"
  profile=${XDG_DATA_HOME:-${HOME:-~}/.local/share}/$APP_ID
  say "Quorvane is removed. Left in place: your vault and settings ($profile),"
  say "the keyring item \"Quorvane master key\" and, if you chose it, starting at login."
}

# Started by the updater: waits for the program to end, replaces it in one step and starts it
# again; on any failure the old program stays and is started again.
update() {
  case $wait_pid in '' | *[!0-9]*) fail "--wait-pid needs a process id" ;; esac
  case $relaunch in /*) ;; *) fail "--relaunch needs the program's absolute path" ;; esac
  [ -f "$relaunch" ] || fail "there is no program at $relaunch"
  wait_for_end "$wait_pid" || fail "Quorvane (process $wait_pid) did not end; nothing was changed"
  relaunch_at_exit=1
  unpack
  check_libraries "$work/quorvane" || fail "the update to $VERSION was not installed"
  replace_file "$work/quorvane" "$relaunch" 0755 ||
    fail "cannot replace $relaunch; the update to $VERSION was not installed"
  # The menu entry and icons too, where the person's installer put them.
  folder=$(dirname "$relaunch")
  if [ -r "$folder/data-folder" ]; then
    read -r data <"$folder/data-folder"
    case $data in /*) install_menu_entry "$data" "$relaunch" || true ;; esac
  fi
  say "Quorvane $VERSION is installed."
}

# Runs at every exit: starts the program again when the updater handed over, then removes the
# temporary files and, for the updater, the installer's own private folder.
# shellcheck disable=SC2317,SC2086 # run by the EXIT trap; RELAUNCH_ARGS is split on purpose
finish() {
  status=$?
  [ -n "$work" ] && rm -rf "$work"
  if [ "$relaunch_at_exit" = 1 ]; then
    # In a session of its own, so that it outlives this script. RELAUNCH_ARGS is empty, or
    # --automation in packages made for the tests.
    if command -v setsid >/dev/null 2>&1; then
      setsid -f "$relaunch" $RELAUNCH_ARGS </dev/null
    else
      "$relaunch" $RELAUNCH_ARGS </dev/null &
    fi
  fi
  if [ "$mode" = update ]; then
    own=$(dirname "$0")
    case $(basename "$own") in
      quorvane-update-*) rm -f "$0" && rmdir "$own" 2>/dev/null ;;
    esac
  fi
  exit "$status"
}

while [ $# -gt 0 ]; do
  case $1 in
    --quiet) quiet=1 ;;
    --passive) ;;
    --uninstall) uninstall=1 ;;
    --prefix=*) prefix=${1#--prefix=} ;;
    --prefix | --wait-pid | --relaunch)
      [ $# -ge 2 ] || fail "$1 needs a value"
      case $1 in
        --prefix) prefix=$2 ;;
        --wait-pid) wait_pid=$2 ;;
        --relaunch) relaunch=$2 mode=update ;;
      esac
      shift
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      usage >&2
      exit 2
      ;;
  esac
  shift
done

[ "$(uname -m)" = x86_64 ] || fail "this installer is for x86-64 computers, not $(uname -m)"
trap finish EXIT
trap 'exit 1' HUP INT TERM

if [ "$mode" = update ]; then
  update
elif [ "$uninstall" = 1 ]; then
  uninstall_for_person
else
  unpack
  install_for_person
fi
exit 0
