#!/usr/bin/env bash
# Checks docs/document.schema.json against what the library writes and what it
# refuses: every document the unit tests, the demo, the example client and the
# document-exchange program write must match the schema, and the cases in
# scripts/check-documents.py must be judged alike by the schema and by
# `zucommon validate`.
#
# Usage: scripts/check-documents.sh [FOLDER]
#   FOLDER: documents the unit tests kept (run with ZU_TEST_DOCUMENT_DIR=FOLDER).
#   Without it, the debug suite runs once more to keep them.
# Needs the debug build (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh python3-jsonschema

build=build/debug
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

kept=${1:-}
if [ -z "$kept" ]; then
    kept=$work/tests
    ZU_TEST_DOCUMENT_DIR=$kept ctest --preset debug -j "$(nproc)" >/dev/null
fi

"$build/tools/zucommon" demo "$work/demo.json" >/dev/null
"$build/examples/consumer-cmake/zucommon_cmake_consumer" "$work/consumer-settings.json" >/dev/null
"$build/examples/component/exposure_filter_host" "$build/examples/component/libexposure_filter.so" \
    "$work/component-filter.json" >/dev/null
"$build/tests/zucommon_document_exchange" write "$work/exchange.json"

/usr/bin/python3 scripts/check-documents.py --tool "$build/tools/zucommon" \
    "$kept" "$work/demo.json" "$work/consumer-settings.json" "$work/component-filter.json" \
    "$work/exchange.json"
