#!/usr/bin/env bash
# The commit-msg hook takes a subject of up to 72 bytes (a Chinese character counts
# three; comments and the body left out) and refuses a longer or an empty one.
# Usage: commit_msg_test.sh COMMIT-MSG
set -euo pipefail
hook=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

a72=$(printf 'a%.0s' {1..72})
zh24=$(printf '改%.0s' {1..24})
failed=0
check() {  # expected exit code, case name, message (printf format)
  local expected=$1 name=$2 code=0
  # shellcheck disable=SC2059
  printf "$3" >"$work/message"
  (cd "$work" && bash "$hook" message) >/dev/null 2>&1 || code=$?
  if [ "$code" -ne "$expected" ]; then
    echo "FAILED: $name: exit $code, expected $expected"
    failed=1
  fi
}
check 0 "72 characters, a body" "$a72\n\nThe body may be as long as it likes, well past seventy-two characters.\n"
check 1 "73 characters" "${a72}b\n"
check 0 "24 Chinese characters (72 bytes)" "$zh24\n"
check 1 "24 Chinese characters and one more byte" "${zh24}a\n"
check 1 "a subject of 63 characters in 75 bytes" "Window: 编辑 → 替换… (Ctrl+H), a replace dialog over MessageReplace\n"
check 1 "a first paragraph of two lines, 73 together" "${a72:0:40}\n${a72:0:32}\n\nbody\n"
check 0 "comment lines and blank lines before the subject" "# ${a72}${a72}\n\n$a72\n# $a72$a72\n"
check 0 "trailing blanks past 72" "$a72   \n"
check 0 "a fixup of a 72-character subject" "fixup! $a72\n"
check 1 "empty" ""
check 1 "only comments" "\n# Please enter the commit message.\n#\n"
check 1 "only what is below the scissors" "# ------------------------ >8 ------------------------\n$a72\n"
exit "$failed"
