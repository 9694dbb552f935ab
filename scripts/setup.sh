# Shared set-up of run.sh, test.sh, bench.sh and package.sh: the Debian packages, then the build.
# Sourced with the repository as the current directory. SETUP_FOR (play, test, bench or package)
# says what to install and build beyond the game itself; BUILD_DIR, BUILD_TYPE and CMAKE_ARGS
# may be set.

# Building the game and playing it, sound included: all that ./run.sh installs. Qt's Linguist
# tools compile the translations into the program (lrelease, with its CMake rules).
play_packages=(cmake g++ make pkg-config qt6-base-dev fonts-ipafont-gothic
               qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
               libpipewire-0.3-dev libpulse-dev libasound2-dev libxcb1-dev libx11-dev
               libwayland-dev qt6-base-private-dev libfontconfig-dev)
# The tests: clang and its fuzzer runtime, an X server with input, screenshots and the
# accessibility bus for the end-to-end cases, a headless Wayland compositor with Qt's Wayland
# platform, private sound servers (PulseAudio and PipeWire) with a recorder built on libpulse,
# the checkers of the package and the licences (git tells reuse which files are the project's)
# with hardening-check from devscripts, and gdb and flock, which stop a second game inside its
# save and hold the folder's lock, strace, which kills a save at each of its system calls,
# GTK's platform theme with its dark and high-contrast themes, the desktops the game is played
# on (GNOME's mutter, KDE's KWin, openbox, each with Xwayland) with pytest, which drives them,
# the screen reader's case: Orca and speech-dispatcher with its Python client, with gsettings,
# GNOME's schemas and dconf to turn the desktop's screen reader setting on, and a FAT file
# system made with dosfstools and mounted through FUSE with fusefat, where the saves are killed.
test_packages=(clang libclang-rt-14-dev xvfb xauth xdotool imagemagick x11-utils
               dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 weston qt6-wayland
               libpulse-dev pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber
               desktop-file-utils appstream dpkg-dev file lintian devscripts reuse git
               libx11-dev libxtst-dev libxdamage-dev gdb util-linux strace
               qt6-gtk-platformtheme gnome-themes-extra
               mutter kwin-wayland xwayland openbox python3-pytest
               orca speech-dispatcher python3-speechd libglib2.0-bin gsettings-desktop-schemas
               dconf-gsettings-backend dosfstools fusefat)
# The benchmark watches the game's start on an X server of its own, clicks with xdotool, plays
# the game from outside with its player (XTest and XDamage), on X11 and as a Wayland client of
# weston's X11 back end (Qt's Wayland platform), and hears the sounds on a PulseAudio and a
# PipeWire of its own (in a D-Bus session of its own) beside paplay and pw-play, with the
# end-to-end tests' recorder. The suite builds the benchmark too, hence the X libraries above.
# The outside check in tools/outside-check loads every core with stress-ng.
bench_packages=(xvfb xdotool libx11-dev libxtst-dev libxdamage-dev weston qt6-wayland
                pulseaudio pulseaudio-utils libpulse-dev
                pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon stress-ng)
# CPack's DEB generator finds the libraries the program needs with dpkg-shlibdeps and file.
package_packages=(dpkg-dev file)

# The tests and the benchmark are configured only where they are built, so that a build of the
# game alone needs none of their packages. One build folder may serve several scripts in turn.
packages=("${play_packages[@]}")
case ${SETUP_FOR:-play} in
play)
    options=(-DBUILD_TESTING=OFF -DGARUTORAN_BENCH=OFF) ;;
test)
    packages+=("${test_packages[@]}")
    options=(-DBUILD_TESTING=ON -DGARUTORAN_BENCH=ON) ;;
bench)
    # The sound recorder is built with the tests.
    packages+=("${bench_packages[@]}")
    options=(-DBUILD_TESTING=ON -DGARUTORAN_BENCH=ON) ;;
package)
    packages+=("${package_packages[@]}")
    options=(-DBUILD_TESTING=OFF -DGARUTORAN_BENCH=OFF) ;;
*)
    echo "scripts/setup.sh: unknown SETUP_FOR '$SETUP_FOR'" >&2
    exit 2 ;;
esac
packages+=(${EXTRA_PACKAGES:-})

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

# The package is built as Debian builds its own, with its hardening flags: the stack protector,
# fortified C library calls, full RELRO and immediate binding (the compiler makes PIE itself).
if [ "${SETUP_FOR:-play}" = package ]; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    options+=("-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
              "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${options[@]}" \
    ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The play folder: fresh sounds and help text from assets/, but the player's scores are kept.
mkdir -p "$BUILD_DIR/play"
cp assets/ガルトラン.txt assets/Garutoran-en.txt assets/bakyun.wav assets/po.wav "$BUILD_DIR/play/"
[ -e "$BUILD_DIR/play/hyo.txt" ] || cp assets/hyo.txt "$BUILD_DIR/play/"
