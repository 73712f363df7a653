#!/usr/bin/env bash
# Installs the Debian 12 packages Corvane builds and runs with. Safe to run twice.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "run as root (it installs packages)" >&2; exit 1; }

packages=(
    build-essential cmake pkg-config ccache clang
    libssl-dev libpam0g-dev unixodbc-dev unixodbc libsqliteodbc odbc-postgresql
    libtomlplusplus-dev
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
    qt6-qpa-plugins libgl-dev
    libre2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-}" = "--test" ]; then
    packages+=(
        clang-format postgresql sqlite3 python3 python3-aiosmtpd openssl rsyslog rsyslog-openssl rsyslog-relp
        xvfb xauth imagemagick xdotool xclip libcap2-bin passwd procps iproute2 locales
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
