#!/usr/bin/env bash
# Fails when a source file differs from what clang-format makes of it (.clang-format at the root).
# With --fix, formats the files in place instead. The generated emoji tables are left as written.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run -Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
git ls-files -- '*.cpp' '*.h' \
  | grep -v -e '^wombat/emoji/emoji_glyph_table\.cpp$' -e '^wombat/emoji/emoji_shortcode_table\.cpp$' \
  | xargs -P "$(nproc)" -n 40 clang-format "${mode[@]}"
echo "format: every source matches .clang-format"
