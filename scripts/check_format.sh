#!/usr/bin/env bash
# Every C++ file is as .clang-format lays it out (clang-format 14).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format-14 --dry-run --Werror
