#!/usr/bin/env bash
# Measures the web build in headless Chromium (bench/web/measure.cjs) against a local
# flarewisp-server; results in build/web-test/web-measurements.json. See bench/web/README.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash tests/web/run.sh bench/web/measure.cjs
