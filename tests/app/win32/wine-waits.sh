# Sourced by the scripts of a start that waits (--after-exit, --after-quiet)
# after wine-session.sh: one start run to its end, its words read without
# Wine's CRs, and the status checked while the wait arms nothing.
fail() { echo "FAIL: $*" >&2; exit 1; }
text() { tr -d '\r' <"$session_tmp/$1"; }
now() { echo "$EPOCHREALTIME"; }
# One start to its end: sets code, out, err.
run() {
    code=0
    timeout 10 "$wine" "$exe" "$@" >"$session_tmp/run.out" 2>"$session_tmp/run.err" || code=$?
    out=$(text run.out)
    err=$(text run.err)
    echo "Vesperon.exe $*: exit $code${out:+, \"$out\"}${err:+, error \"$err\"}"
}
expect_not_active() {
    run --status
    [ "$code" = 1 ] && [ "$out" = "Not Active" ] || fail "--status while waiting: exit $code, '$out'"
}
