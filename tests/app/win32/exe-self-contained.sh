#!/usr/bin/env bash
# Vesperon.exe is one self-contained GUI program: it imports only DLLs that
# come with Windows (no C++ runtime or threads library beside it).
#   exe-self-contained.sh VESPERON_EXE
set -euo pipefail
headers=$(x86_64-w64-mingw32-objdump -p "$1")
grep -q '^Subsystem[[:space:]]*00000002' <<<"$headers" || { echo "FAIL: not a GUI-subsystem program" >&2; exit 1; }
status=0
while read -r dll; do
    case ${dll,,} in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | shell32.dll | advapi32.dll | wtsapi32.dll | iphlpapi.dll | \
        msvcrt.dll)
        echo "imports $dll (system)" ;;
    *) echo "FAIL: imports $dll, which would have to lie beside it" >&2; status=1 ;;
    esac
done < <(sed -n 's/.*DLL Name: //p' <<<"$headers")
exit "$status"
