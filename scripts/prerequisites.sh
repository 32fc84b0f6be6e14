# The program, the tests and the screenshot need these Debian packages. The scripts run.sh,
# test.sh, scripts/screenshot-window.sh and scripts/start-in-x-server.sh source this file, and
# also use quietly.

program_packages=(cmake g++ make qt6-base-dev qt6-svg-dev libicu-dev libpq-dev)
test_packages=(ninja-build lld libgtest-dev libbenchmark-dev clang clang-format libclang-rt-14-dev fonts-dejavu-core locales xvfb
               openbox xdotool x11-utils desktop-file-utils appstream dpkg-dev file
               lintian trash-cli libglib2.0-bin gvfs dbus postgresql poppler-utils)
screenshot_packages=(xvfb openbox xdotool x11-utils imagemagick)

# Usage: install_prerequisites run|test|screenshot
install_prerequisites() {
  local wanted=("${program_packages[@]}")
  case $1 in
    test) wanted+=("${test_packages[@]}") ;;
    screenshot) wanted+=("${screenshot_packages[@]}") ;;
  esac
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  # The variable goes through env, because sudo drops variables set in front of it.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The function quietly COMMAND... runs the command without its output, which is shown only when it fails.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  [ $status -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return $status
}
