#!/usr/bin/env bash
# Runs the Linux msgtool (build/release) and msgtool.exe under wine (build/windows)
# on the same inputs, in a folder and with file names made of Chinese characters:
# dump, extract, export (po, csv, json; to standard output and with -o) and import
# (po, csv, json). Each command runs in its own copy of the inputs; its exit code,
# standard output, standard error and every file it leaves must be byte-identical
# on both sides. The only lines allowed to differ are the PO header's two dates,
# which are the minute each export ran. Exits non-zero on the first difference.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux_tool="$root/build/release/src/msgtool/msgtool"
windows_tool="$root/build/windows/src/msgtool/msgtool.exe"
make_sample="$root/build/release/tools/make_sample"
for f in "$linux_tool" "$windows_tool" "$make_sample"; do
  [ -x "$f" ] || { echo "compare-windows: $f is missing (build the release and windows presets)" >&2; exit 1; }
done

work="$root/build/windows/compare"
rm -rf "$work"
inputs="$work/inputs"
folder="信息文件"
mkdir -p "$inputs/$folder"
"$make_sample" "$inputs/$folder/剧情对话.msg" --messages 40
"$make_sample" "$inputs/$folder/已存储.msg" --messages 40 --stored

# The texts to import: made by the Linux export, each text given a suffix.
"$linux_tool" export "$inputs/$folder/已存储.msg" --format json |
  python3 -c '
import json, sys
items = json.load(sys.stdin)[:12]
json.dump([{"id": m["id"], "text": m["text"] + "（改）"} for m in items], sys.stdout, ensure_ascii=False)
' > "$inputs/$folder/译文.json"
python3 - "$inputs/$folder" <<'PY'
import csv, json, sys
folder = sys.argv[1]
items = json.load(open(f"{folder}/译文.json", encoding="utf-8"))
with open(f"{folder}/译文.csv", "w", encoding="utf-8-sig", newline="") as f:
    w = csv.writer(f)
    w.writerow(["id", "text", "source"])
    for m in items:
        w.writerow([m["id"], m["text"], ""])
def q(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'
with open(f"{folder}/译文.po", "w", encoding="utf-8") as f:
    f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
    for m in items:
        f.write(f'msgctxt "{m["id"]}"\nmsgid "x"\nmsgstr {q(m["text"])}\n\n')
PY
# A text that GBK cannot hold: refused, naming the character.
printf '[{"id": 3, "text": "好\xf0\x9f\x98\x80"}]' >"$inputs/$folder/无法转换.json"
# The same PO with CR LF line ends, as a Windows editor may save it.
sed 's/$/\r/' "$inputs/$folder/译文.po" >"$inputs/$folder/译文-crlf.po"

run_case() {  # name, then msgtool's arguments (paths relative to the copy)
  local name=$1
  shift
  local side
  for side in linux windows; do
    local dir="$work/$name/$side"
    mkdir -p "$dir"
    cp -a "$inputs/." "$dir/"
    local code=0
    if [ "$side" = linux ]; then
      (cd "$dir" && "$linux_tool" "$@" >"$work/$name/$side.out" 2>"$work/$name/$side.err") || code=$?
    else
      (cd "$dir" && bash "$root/scripts/wine-run.sh" "$windows_tool" "$@" \
        >"$work/$name/$side.out" 2>"$work/$name/$side.err") || code=$?
    fi
    echo "$code" >"$work/$name/$side.code"
  done
  local masked
  for masked in "$work/$name"/linux.out "$work/$name"/windows.out \
    $(find "$work/$name/linux" "$work/$name/windows" -name '*.po' -newer "$inputs/$folder/译文.po"); do
    sed -i -E 's/^"(POT-Creation-Date|PO-Revision-Date): .*\\n"$/"\1: (time)\\n"/' "$masked"
  done
  if ! diff -r "$work/$name/linux" "$work/$name/windows" >/dev/null ||
    ! cmp -s "$work/$name/linux.out" "$work/$name/windows.out" ||
    ! cmp -s "$work/$name/linux.err" "$work/$name/windows.err" ||
    ! cmp -s "$work/$name/linux.code" "$work/$name/windows.code"; then
    echo "compare-windows: $name differs (msgtool $*); see $work/$name" >&2
    diff -r "$work/$name/linux" "$work/$name/windows" | head -n 20 >&2 || true
    exit 1
  fi
  echo "same: $name (exit $(cat "$work/$name/linux.code"), $(wc -c <"$work/$name/linux.out") bytes out)"
}

p="$folder/剧情对话.msg"
s="$folder/已存储.msg"
run_case dump dump "$s"
run_case dump-full dump --full "$s"
run_case dump-compressed dump "$p"
run_case extract extract "$p"
run_case extract-stored extract "$s"
for format in po csv json; do
  run_case "export-$format" export "$s" --format "$format"
  run_case "export-$format-file" export "$s" -o "$folder/导出.$format"
  run_case "import-$format" import "$s" "$folder/译文.$format"
done
run_case import-po-crlf import "$s" "$folder/译文-crlf.po"
run_case import-refused import "$s" "$folder/无法转换.json"
run_case import-compressed import "$p" "$folder/译文.json"
run_case missing dump "$folder/没有.msg"
echo "compare-windows: Linux and Windows agree"
