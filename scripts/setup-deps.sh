#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need (Debian 12). Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev
  # pymodbus's serial server imports serial and serial_asyncio, which apt
  # only recommends (and recommendations are not installed here).
  libmodbus-dev python3-pymodbus python3-serial python3-serial-asyncio socat
  clang libclang-rt-14-dev clang-format clang-tidy lld
  xvfb xauth
  # Publishing: the client library; the broker and its command-line clients for the tests.
  libmosquitto-dev mosquitto mosquitto-clients openssl
  # The date format tests read the United States forms from en_US.UTF-8.
  locales
)
locale=en_US.UTF-8

have_locale() { locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8'; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && have_locale; then
  echo "setup-deps: everything is installed"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "setup-deps: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! have_locale; then
  echo "setup-deps: generating the locale $locale"
  # Listed in locale.gen too, so that a later locale-gen keeps it.
  if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null 2>&1; then
    grep -qx "$locale UTF-8" /etc/locale.gen || $sudo sed -i "s/^# *\($locale UTF-8\)\$/\1/" /etc/locale.gen
    grep -qx "$locale UTF-8" /etc/locale.gen || echo "$locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen
  else
    $sudo localedef -i en_US -f UTF-8 "$locale"
  fi
fi
have_locale || { echo "setup-deps: the locale $locale is still missing" >&2; exit 1; }
