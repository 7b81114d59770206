# The Debian packages that building and testing Chronak need, and which of them are missing.
# Sourced by tools/install-deps.sh, which installs them, and by tools/run.sh and tools/test.sh,
# which call it only when something is missing.

# What configuring the default build, building it and starting the program need.
chronak_build_packages=(
    g++ cmake make            # toolchain
    libgtest-dev libgmock-dev # tests (configuring the default build looks for them)
    qt6-base-dev              # the interface
    qt6-translations-l10n     # German texts of the toolkit's own dialogs and buttons
    xdg-utils                 # xdg-open: links and the help page
    libexiv2-dev              # Aufnahmedatum: the photo's recorded date, read through Exiv2
    nlohmann-json3-dev        # Google Takeout's sidecars, read as JSON (header-only, for Windows too)
)

# Everything, for every test of every preset.
chronak_packages=(
    "${chronak_build_packages[@]}"
    util-linux                # setpriv: tests run once more as an unprivileged user
    fonts-dejavu-core         # text in windows drawn without a desktop (tests, screenshots)
    xvfb x11-utils xdotool    # the real program in real windows on a virtual display: icon, window
                              # functions, key strokes
    openbox imagemagick       # the Windows program's dialog under Wine: focus as a desktop gives
                              # it, and its screenshot
    locales                   # de_DE.UTF-8, without which Wine's own dialogs speak English
    samba smbclient           # the real Samba peer for creation times seen by Windows clients
    clang libclang-rt-14-dev  # the fuzzers: clang with libFuzzer and the sanitizers
    g++-mingw-w64-x86-64-posix  # the core headers checked beside <windows.h>; the Windows program
    libz-mingw-w64-dev        # zlib for the Windows build of Exiv2 (PNG's compressed text chunks)
    wine wine64               # the Windows program's tests, run through Wine
    nsis                      # the Windows installer, built with makensis
    dpkg-dev                  # the Debian package: dpkg-shlibdeps finds its library dependencies
    lintian                   # the Debian package held to Debian's policy
    man-db                    # the manual pages opened by name and rendered with groff's warnings
    dosfstools fusefat xfsprogs e2fsprogs  # stamping on FAT (through FUSE), full xfs and ext4
    btrfs-progs               # times before 1970 and after 2038 on btrfs
    exfatprogs exfat-fuse     # stamping on exFAT through FUSE (with fuse's fusermount or fuse3's)
    strace                    # system calls per file in the walk benchmark
    libfuse3-dev              # delay_fs: a folder behind a round trip, for tests and benchmarks
    desktop-file-utils        # desktop-file-validate: the desktop entry as the desktops read it;
                              # update-desktop-database: the caches that choose default programs
    libxml2-utils             # xmllint: Thunar's custom action as XML
    libglib2.0-bin            # gio: file URIs as GLib, and so Nemo, writes them
    exiv2                     # the photo tests write their photos' dates with the exiv2 program
    libheif-examples          # heif-enc: the photo tests' HEIC and AVIF files
    ffmpeg                    # the video tests make their MP4, MOV, 3GP and M4V files with ffmpeg
)

# Prints the packages named that are not installed, one a line: one query for all of them.
chronak_missing_packages() {
    local -A installed=()
    local status package
    while read -r status package; do
        [ "$status" = ii ] && installed[$package]=1
    done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2>/dev/null)
    for package in "$@"; do
        [ -n "${installed[$package]:-}" ] || echo "$package"
    done
}

# Whether apt knows where Exiv2's source package lies: the Windows build compiles Exiv2 from it.
chronak_has_exiv2_source() {
    apt-cache showsrc exiv2 2>/dev/null | grep -q '^Package: exiv2$'
}

# The German locale the Windows program's tests under Wine need.
chronak_has_german_locale() {
    locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'
}
