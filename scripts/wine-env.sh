# Sourced by scripts/test and scripts/demo: a private 32-bit Wine prefix inside the build folder,
# created once and reused, with the settings that keep unattended runs from hanging.
#   wine_env_init <build dir> [win32|win64]
#                               exports WINEPREFIX/WINEARCH/WINEDEBUG, creates the prefix if needed
#                               (32-bit unless told; the installer test also runs in a 64-bit one)
#   wine_server_start           starts the wineserver and one warm-up process, output to /dev/null
#   wine_server_stop            ends the wineserver and everything it runs, and removes the
#                               server's folder of this prefix from the temporary folder

wine_env_init() {
  export WINEPREFIX="$1/wineprefix"
  export WINEARCH=${2:-win32}
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko install prompts
  if [ ! -f "$WINEPREFIX/.kestrane-ready" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i >/dev/null 2>&1
    # A crash must end the process, not wait for someone to close a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # Without a window manager Wine waits for one each time a managed window is hidden.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.kestrane-ready"
  fi
}

wine_server_start() {
  # Started here, not by the first test, so the server does not inherit CTest's output.
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}

wine_server_stop() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wine_server_folder_remove
}

# The server keeps its socket in a folder named after the prefix's device and inode: Debian's Wine
# puts it in "$TMPDIR/<name kept in the prefix's file wineserver>", upstream Wine in /tmp/.wine-UID.
# Only this prefix's folder goes (and its parent once empty); another prefix's server is not touched.
wine_server_folder_remove() {
  [ -d "$WINEPREFIX" ] || return 0
  local dev ino server name parent parents=("/tmp/.wine-$(id -u)")
  dev=$(stat -c %D "$WINEPREFIX") || return 0
  ino=$(stat -c %i "$WINEPREFIX") || return 0
  server=$(printf 'server-%x-%x' "0x$dev" "$ino")
  name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || true
  [ -n "$name" ] && parents+=("${TMPDIR:-/tmp}/$name")
  for parent in "${parents[@]}"; do
    [ -d "$parent/$server" ] || continue
    rm -rf "${parent:?}/$server"
    rmdir "$parent" 2>/dev/null || true
  done
}
