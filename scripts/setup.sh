# Shared set-up of run.sh, test.sh and bench.sh: the Debian packages, then the build.
# Sourced with the repository as the current directory; BUILD_DIR and BUILD_TYPE may be set.

packages=(cmake g++ make pkg-config qt6-base-dev libcanberra-dev libcanberra-pulse
          fonts-ipafont-gothic xvfb xauth xdotool imagemagick x11-utils desktop-file-utils
          appstream dpkg-dev file clang libclang-rt-14-dev dbus-daemon at-spi2-core python3-gi
          gir1.2-atspi-2.0 locales libpulse-dev pulseaudio pulseaudio-utils pipewire
          pipewire-pulse wireplumber qt6-svg-dev qt6-wayland weston
          # the benchmark's player, which plays the game through the X server: XTest and XDamage
          libx11-dev libxtst-dev libxdamage-dev
          ${EXTRA_PACKAGES:-})

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${missing[@]}"
    else
        echo "Some packages are missing. Install them with:" >&2
        echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The play folder: fresh sounds and help text from assets/, but the player's scores are kept.
mkdir -p "$BUILD_DIR/play"
cp assets/ガルトラン.txt assets/bakyun.wav assets/po.wav "$BUILD_DIR/play/"
[ -e "$BUILD_DIR/play/hyo.txt" ] || cp assets/hyo.txt "$BUILD_DIR/play/"
