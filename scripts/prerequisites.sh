# Debian packages the build, the program and the tests need; sourced by run.sh and test.sh.

build_packages=(cmake g++ make qt6-base-dev libgtest-dev libbenchmark-dev)
test_packages=(clang libclang-rt-14-dev fonts-dejavu-core locales xvfb openbox xdotool x11-utils
               desktop-file-utils appstream dpkg-dev file)

install_prerequisites() {
  local wanted=("${build_packages[@]}")
  [ "$1" = test ] && wanted+=("${test_packages[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
