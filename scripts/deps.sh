# Sourced by the scripts: installs the Debian packages the build needs when
# any is missing (one apt-get update, then one install).
VELTOR_PACKAGES=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
  libbenchmark-dev qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqwt-qt5-dev
  python3-numpy clang libclang-rt-dev xvfb xauth fonts-dejavu-core
  qt5-xdgdesktopportal-platformtheme poppler-utils)

veltor_install_deps() {
  local missing=()
  for pkg in "${VELTOR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

veltor_jobs() { nproc 2>/dev/null || echo 2; }
