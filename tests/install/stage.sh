# Shared by the install tests (sourced): an installation of the build in a fresh prefix outside
# the build tree, and a way to run commands with the build and source trees out of the way.
#   stage_installation BUILD WORK   installs BUILD with DESTDIR into WORK/stage (prefix /usr),
#                                   then copies it to WORK/prefix, a prefix it was not made for;
#                                   sets $prefix (without symbolic links)
#   hidden BUILD SOURCE COMMAND...  runs COMMAND in a private mount namespace in which empty
#                                   folders cover BUILD and SOURCE, as if both had been moved
#                                   away; where no namespace can be made, runs it as it is and
#                                   says so (the path checks of the tests still hold then)

stage_installation() {
  local build=$1 work=$2
  DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log" >&2; return 1; }
  mkdir -p "$work/prefix"
  cp -a "$work/stage/usr/." "$work/prefix/"
  prefix=$(cd "$work/prefix" && pwd -P)
}

# The files of an installation, relative to its root, one per line, in byte order.
installed_files() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

# The manifest without its comments, in byte order.
expected_files() {
  grep -v '^#' "$1" | LC_ALL=C sort
}

hidden() {
  local build=$1 source=$2
  shift 2
  if unshare --mount --propagation private true 2>/dev/null; then
    unshare --mount --propagation private bash -c \
      'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && cd / && exec "$@"' \
      hidden "$build" "$source" "$@"
  else
    echo "install test: no mount namespace here; the build tree stays visible" >&2
    (cd / && "$@")
  fi
}
