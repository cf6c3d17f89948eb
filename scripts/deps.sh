# Sourced by the scripts: installs the Debian packages the build and the
# whole suite need when any is missing (one apt-get update, then one
# install), and the German locale the locale test runs under. Works as root
# and, through sudo, as another user.
VELTOR_PACKAGES=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
  libbenchmark-dev qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqwt-qt5-dev
  python3-numpy python3-scipy octave clang libclang-rt-dev xvfb xauth fonts-dejavu-core locales
  qt5-xdgdesktopportal-platformtheme poppler-utils libxcb1-dev)
VELTOR_LOCALE=de_DE.UTF-8

# Prints the command prefix that runs a command as root: nothing for root,
# "sudo" for another user who has it; fails with a message otherwise.
veltor_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    return 0
  fi
  if command -v sudo >/dev/null 2>&1; then
    echo sudo
    return 0
  fi
  echo "scripts/deps.sh: installing $1 needs root; run as root or install sudo" >&2
  return 1
}

veltor_has_locale() { locale -a 2>/dev/null | grep -qix "${VELTOR_LOCALE/UTF-8/utf8}"; }

veltor_install_deps() {
  local missing=() root
  for pkg in "${VELTOR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    root=$(veltor_as_root "${missing[*]}") || return 1
    $root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $root apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
  if ! veltor_has_locale; then
    echo "Generating the locale $VELTOR_LOCALE"
    root=$(veltor_as_root "the locale $VELTOR_LOCALE") || return 1
    if [ -f /etc/locale.gen ]; then
      $root sed -i "s/^# *\(${VELTOR_LOCALE} UTF-8\)/\1/" /etc/locale.gen
      grep -q "^${VELTOR_LOCALE} UTF-8" /etc/locale.gen || echo "${VELTOR_LOCALE} UTF-8" | $root tee -a /etc/locale.gen >/dev/null
      $root locale-gen >/dev/null
    else
      $root localedef -i "${VELTOR_LOCALE%%.*}" -f UTF-8 "$VELTOR_LOCALE"
    fi
    veltor_has_locale || { echo "scripts/deps.sh: the locale $VELTOR_LOCALE could not be made" >&2; return 1; }
  fi
}

veltor_jobs() { nproc 2>/dev/null || echo 2; }
