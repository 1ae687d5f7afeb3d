#!/usr/bin/env bash
# Installs scripts/commit-msg as the repository's commit-msg hook, for contributors:
# the hook that goes in only runs the check of the work tree it commits in (git runs
# hooks from the work tree's top), so each branch checks by its own rules, and a
# branch without the check commits as before.
# Does nothing outside a git work tree, where git is missing, or where the repository
# already has a commit-msg hook of its own; never fails (scripts/test.sh runs it).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 0
command -v git >/dev/null 2>&1 || exit 0
[ "$(git rev-parse --is-inside-work-tree 2>/dev/null)" = true ] || exit 0
hook=$(git rev-parse --git-path hooks/commit-msg 2>/dev/null) || exit 0
marker="# msgedit: runs the work tree's scripts/commit-msg"
if [ -e "$hook" ]; then
  grep -qxF "$marker" "$hook" 2>/dev/null ||
    echo "install-hooks: $hook is a hook of your own; scripts/commit-msg is not installed"
  exit 0
fi
{
  mkdir -p "$(dirname "$hook")" &&
    printf '%s\n' '#!/bin/sh' "$marker" \
      '[ -f scripts/commit-msg ] || exit 0' \
      'exec bash scripts/commit-msg "$@"' >"$hook" &&
    chmod +x "$hook" &&
    echo "install-hooks: commit subjects are now checked (scripts/commit-msg)"
} 2>/dev/null || echo "install-hooks: could not write $hook; commit subjects go unchecked"
exit 0
