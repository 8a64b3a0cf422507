#!/usr/bin/env bash
# replay_seeds.sh SEED_WRITER REPLAY_DIR: writes the seed corpus and runs every target's replay
# build over its seeds, so a target that no longer builds or crashes on a seed fails the tests.
set -eu
seeds=$(mktemp -d "${TMPDIR:-/tmp}/tw-seeds.XXXXXX")
trap 'rm -rf "$seeds"' EXIT
"$1" "$seeds" >/dev/null
status=0
for replay in "$2"/replay_*; do
  [ -f "$replay" ] && [ -x "$replay" ] || continue
  name=${replay##*/replay_}
  if [ ! -d "$seeds/corpus_$name" ]; then
    echo "no seeds for $name"
    status=1
    continue
  fi
  printf '%s: ' "$name"
  "$replay" "$seeds/corpus_$name" || status=1
done
exit $status
