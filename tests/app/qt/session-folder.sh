# Sourced by desktop-session.sh and wayland-session.sh: the session's own
# folder. session_folder NAME makes it ($workdir, removed when the script
# exits, a signal ending the script with the usual code) with the session's
# XDG_RUNTIME_DIR in it.
session_folder() {
  workdir=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-$1.XXXXXX")
  trap 'rm -rf "$workdir"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mkdir -m 700 "$workdir/runtime"
  export XDG_RUNTIME_DIR="$workdir/runtime"
}
